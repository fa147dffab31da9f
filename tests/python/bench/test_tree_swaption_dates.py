"""bench/tree_swaption_dates.py: its NumPy Hull-White references agree with one another and with the Jamshidian
engine, and the tree swaption engine prices an exercise a few days before a reset as on the swap moved onto the
exercise date, by the figures the engine's docstring and docs/options-and-volatility.md give."""
import math
import re

import numpy as np
import pytest

from bench_modules import ROOT, load

bench = load("tree_swaption_dates")


@pytest.fixture(scope="module")
def market():
    return bench.Market()


def test_the_reference_discounts_on_the_library_curve(market):
    for days in (0, 1, 200, 366, 800, 2600, 4000, 9000):
        date = market.today + days
        assert market.reference.discount(market.years(date)) == pytest.approx(market.curve.discount_date(date),
                                                                               rel=1e-14, abs=0.0)


@pytest.mark.parametrize("t, pay", [(1.0, 1.5), (1.0, 6.0), (5.0, 12.0), (5.0, 16.0)])
def test_the_reference_bonds_average_back_to_todays_discount_factors(market, t, pay):
    # under the forward measure of the bond paying at `end`, each bond in its units is a martingale
    model, end = market.reference, 16.0
    x = bench.grid(model, t, end, 0.01, None)
    ratio = model.bond(t, pay, x) / model.bond(t, end, x)
    mean = np.array([-model.drift(0.0, t, end)])
    averaged = bench.expectation(ratio, x, mean, math.sqrt(model.variance(0.0, t)))[0]
    assert averaged == pytest.approx(model.discount(pay) / model.discount(end), rel=1e-12)


@pytest.mark.parametrize("expiry, length", [(1, 5), (5, 10)], ids=["1Yx5Y", "5Yx10Y"])
@pytest.mark.parametrize("lag", [0, 2, 4])
def test_the_grid_the_closed_form_and_the_jamshidian_engine_agree_on_a_european(market, expiry, length, lag):
    dates = bench.SwapDates(market, expiry, length)
    exercise = market.before(dates.fixed[0], lag)
    t, bonds = market.years(exercise), dates.bonds(exercise)
    exact = bench.european_closed_form(market.reference, bonds, t)
    assert bench.bermudan_on_grid(market.reference, [t], lambda k: bonds) == pytest.approx(exact, rel=1e-9)
    option = dates.swaption([exercise])
    option.set_jamshidian_engine(market.model)
    assert option.npv() == pytest.approx(exact, rel=1e-9)


def test_the_bermudan_grid_has_converged(market):
    dates = bench.SwapDates(market, 1, 5)
    resets = dates.fixed[:-1]
    times = [market.years(market.before(d, 2)) for d in resets]
    values = [bench.bermudan_on_grid(market.reference, times, lambda k: dates.bonds(resets[k]), spacing)
              for spacing in (0.04, 0.02)]
    assert values[0] == pytest.approx(values[1], rel=1e-8)
    european = bench.european_closed_form(market.reference, dates.bonds(resets[0]), times[0])
    assert values[1] > 1.5 * european


# (row, expiry, swap years, what the moves make of the reference at the usual two-day lag)
MOVED = [(bench.european_row, 1, 5, -9.17e-4), (bench.european_row, 5, 10, 7.32e-4),
         (bench.bermudan_row, 1, 5, 1.96e-3)]


@pytest.mark.parametrize("row, expiry, length, moved", MOVED, ids=["european-1Yx5Y", "european-5Yx10Y",
                                                                   "bermudan-1Yx5Y"])
def test_the_tree_converges_to_the_swap_moved_onto_the_exercise_dates(market, row, expiry, length, moved):
    usual = row(market, expiry, length, 2, [4000])
    on_the_reset = row(market, expiry, length, 0, [4000])
    assert usual[4] == pytest.approx(moved, abs=5e-6)
    assert on_the_reset[4] == 0.0
    # the tree's own error at 4000 steps (up to 2.4e-4 here) cancels between the two lags; the moves' does not
    assert usual[3][-1] - on_the_reset[3][-1] == pytest.approx(moved, abs=5e-5)


@pytest.mark.parametrize("expiry, length, count, over", [(1, 5, 1, 0.702), (5, 10, 1, 0.179), (1, 5, 5, 0.381)],
                         ids=["european-1Yx5Y", "european-5Yx10Y", "bermudan-1Yx5Y"])
def test_an_exercise_after_a_reset_enters_each_leg_from_its_next_period(market, expiry, length, count, over):
    # exercised three days or more after each reset: the tree converges to the swap without the period begun there,
    # far from the swap starting on the exercise date (the figures docs/options-and-volatility.md gives)
    exercise, start, entered, errors, shift = bench.after_reset_row(market, expiry, length, count, [1000],
                                                                    4 * bench.GRID_SPACING)
    assert 3 <= exercise - start <= 5
    assert errors[-1] == pytest.approx(0.0, abs=1e-3)
    assert shift == pytest.approx(over, abs=5e-4)
    if (expiry, count) == (1, 1):
        assert entered == pytest.approx(0.030927, abs=5e-7)


# ---- the bias grid: bench/tree_swaption_dates.py --grid, its output committed beside it ---------------------------

GRID_FILE = ROOT / "bench" / "tree_swaption_dates_grid.txt"
GRID_ROW = re.compile(r"^(steep|flat 3%)\s+(European|Bermudan)\s+(\S.*?)\s+([+-]\d+)bp((?:\s+[+-]\d+\.\d\d%){4})"
                      r"\s+([+-]\d\.\de[+-]\d\d)$")


def grid_rows():
    """(curve, kind, swaption, offset, [moved at lags 1 to 4], tree less moved) of each row of the committed grid."""
    rows = []
    for line in GRID_FILE.read_text(encoding="utf-8").splitlines():
        match = GRID_ROW.match(line)
        if match:
            curve, kind, label, offset, moves, tree = match.groups()
            rows.append((curve, kind, label, int(offset) / 1e4, [float(m[:-1]) / 100 for m in moves.split()],
                         float(tree)))
    return rows


def span(values):
    return f"{min(values):+.2%} to {max(values):+.2%}"


def stated_ranges():
    """The ranges every text that gives the bias's size states: at two calendar days (lag 2) and at lags 1 to 4."""
    rows = grid_rows()
    return span([moves[1] for *_, moves, _ in rows]), span([m for *_, moves, _ in rows for m in moves])


def test_the_committed_grid_is_whole_and_its_ranges_are_its_rows():
    rows = grid_rows()
    assert len(rows) == len(bench.CURVES) * 2 * 2 * len(bench.OFFSETS)
    text = GRID_FILE.read_text(encoding="utf-8")
    usual, every = stated_ranges()
    assert f"all       moved at the usual lag (2 days): {usual}; at lags 1 to 4: {every}" in text
    worst = max((tree for *_, tree in rows), key=abs)
    assert f"largest in size over the grid (lags 0 to 4): {worst:+.1e}" in text


def recomputed(curve, kind, label, offset, lag):
    """The moves' bias of one grid row at one lag, as the command computes it (references only, no tree; the
    Bermudan's grid twice as coarse, the bias a ratio of two values on the same grid)."""
    market = bench.Market(nodes=dict(bench.CURVES)[curve])
    if kind == "European":
        (_, expiry, length), = [s for s in bench.EUROPEANS if s[0] == label]
        return bench.european_row(market, expiry, length, lag, [], offset)[4]
    (_, expiry, length), = [s for s in bench.BERMUDANS if s[0] == label]
    return bench.bermudan_row(market, expiry, length, lag, [], offset, 4 * bench.GRID_SPACING)[4]


@pytest.mark.parametrize("lags", [(2,), (1, 2, 3, 4)], ids=["two-days", "lags-1-to-4"])
@pytest.mark.parametrize("pick", [min, max], ids=["least", "most"])
def test_the_grids_extremes_recompute(lags, pick):
    # the rows that set the ranges the docs state, recomputed from the references
    row, lag = pick(((row, lag) for row in grid_rows() for lag in lags), key=lambda cell: cell[0][4][cell[1] - 1])
    curve, kind, label, offset, moves, _ = row
    assert recomputed(curve, kind, label, offset, lag) == pytest.approx(moves[lag - 1], abs=5.1e-5)


def test_the_docs_state_the_grids_ranges():
    from orvane.pricingengines import TreeSwaptionEngine

    usual, every = stated_ranges()
    page = (ROOT / "docs" / "options-and-volatility.md").read_text(encoding="utf-8")
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    docstring = " ".join(TreeSwaptionEngine.__doc__.split())
    for text in (page, " ".join(readme.split()), docstring):
        assert every.replace("+", "") in text.replace("+", "")
    for text in (page, docstring):
        assert usual.replace("+", "") in text.replace("+", "")
    # the page quotes the grid: every line of its excerpt is a line of the committed output
    excerpt = page.split("```text\ncurve    kind")[1].split("```")[0]
    lines = set(GRID_FILE.read_text(encoding="utf-8").splitlines())
    assert all(line in lines for line in ("curve    kind" + excerpt).splitlines() if line.strip())


def test_the_grids_bias_grows_with_the_days_moved_and_out_of_the_money():
    # what the page says of the grid beyond its ranges
    rows = grid_rows()
    for curve, kind, label, offset, moves, _ in rows:
        assert all(abs(a) <= abs(b) for a, b in zip(moves, moves[1:])), (curve, kind, label, offset)
    for curve, kind, label, offset, moves, _ in rows:
        group = [r[4] for r in rows if r[:3] == (curve, kind, label)]
        if offset == max(bench.OFFSETS):
            assert all(abs(moves[lag]) >= abs(other[lag]) for other in group for lag in range(4)), (curve, kind, label)
    most = max(rows, key=lambda row: max(map(abs, row[4])))
    assert most[:4] == ("flat 3%", "Bermudan", "1Y x 5Y annual", max(bench.OFFSETS))
