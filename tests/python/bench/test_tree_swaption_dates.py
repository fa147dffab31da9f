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


# (expiry, swap years, resets exercised after, moved, over start): the figures docs/options-and-volatility.md gives
AFTER = [(1, 5, 1, 0.0, 0.702), (5, 10, 1, 0.0, 0.179), (1, 5, 5, 4.8e-3, 0.374), (5, 10, 10, 3.5e-3, 0.165)]


@pytest.mark.parametrize("expiry, length, count, moved, over", AFTER,
                         ids=["european-1Yx5Y", "european-5Yx10Y", "bermudan-1Yx5Y", "bermudan-5Yx10Y"])
def test_an_exercise_after_a_reset_enters_the_coupons_starting_after_it(market, expiry, length, count, moved, over):
    # exercised three days or more after each reset, the engine enters each leg from its next period: against the
    # option on the coupons starting on or after each exercise date, a European is exact (nothing else moves) and a
    # Bermudan carries the later resets' moves; far from the swap starting on the exercise date
    exercise, start, exact, errors, shift, shift_over = bench.after_reset_row(market, expiry, length, count, [1000],
                                                                              4 * bench.GRID_SPACING)
    assert 3 <= exercise - start <= 5
    if count == 1:
        assert shift == 0.0
    else:
        assert shift == pytest.approx(moved, abs=5e-5)
    assert errors[-1] - shift == pytest.approx(0.0, abs=5e-4)
    assert shift_over == pytest.approx(over, abs=5e-4)
    if (expiry, count) == (1, 1):
        assert exact == pytest.approx(0.030927, abs=5e-7)


@pytest.mark.parametrize("days", range(1, bench.MOVE_WINDOW))
@pytest.mark.parametrize("expiry, length", [(1, 5), (5, 10)], ids=["1Yx5Y", "5Yx10Y"])
def test_a_european_exercised_after_its_start_moves_only_the_period_it_leaves_out(market, expiry, length, days):
    # on every calendar distance the engine moves: the reference on the moved dates is the reference itself
    assert bench.grid_cell(market, "European", "after", expiry, length, 0.0, days, []) == (0.0, None)


# ---- the bias grid: bench/tree_swaption_dates.py --grid, its output committed beside it ---------------------------

GRID_FILE = ROOT / "bench" / "tree_swaption_dates_grid.txt"
GRID_ROW = re.compile(r"^(steep|flat 3%)\s+(European|Bermudan)\s+(payer|receiver)\s+(before|after|mixed)\s+(\S.*?)\s+"
                      r"([+-]\d+)bp((?:\s+[+-]\d+\.\d\d%){7})\s+([+-]\d\.\de[+-]\d\d)$")
DAYS = bench.GRID_DAYS["after"]
KINDS = [(kind, side) for kind, side, _ in bench.GRID_SWAPTIONS]
# each kind and side for payers, receivers and both, then the whole grid (None: any)
GROUPS = [(kind, side, t) for kind, side in KINDS + [(None, None)] for t in bench.TYPES + (None,)]
PAST = "Past the grid"
# the rows past the grid in the two sets the page gives apart: 300bp from par on the grid's swaptions, and the
# Bermudans on a semiannual fixed leg at the grid's strikes
PAST_SETS = {"300bp": lambda row: abs(row[5]) == 0.03, "semiannual": lambda row: row[4].endswith("semiannual")}


def group_name(group):
    kind, side, swap_type = group
    return (f"{kind} {side}" if kind else "all") + (f", {swap_type}s" if swap_type else "")


def grid_rows(past=False):
    """(curve, kind, type, side, swaption, offset, [moved at 1 to 7 days], tree less moved) of each row of the
    committed grid (or, with `past`, of its rows past the grid)."""
    text = GRID_FILE.read_text(encoding="utf-8")
    grid, beyond = text.split(f"\n{PAST}")
    rows = []
    for line in (beyond if past else grid).splitlines():
        match = GRID_ROW.match(line)
        if match:
            curve, kind, swap_type, side, label, offset, moves, tree = match.groups()
            rows.append((curve, kind, swap_type, side, label, int(offset) / 1e4,
                         [float(m[:-1]) / 100 for m in moves.split()], float(tree)))
    return rows


def span(values):
    return f"{min(values):+.2%} to {max(values):+.2%}"


def in_group(row, group):
    kind, side, swap_type = group
    return kind in (None, row[1]) and side in (None, row[3]) and swap_type in (None, row[2])


def cells(group, days=DAYS, past=False):
    """(row, days) of every cell of the grid in `group` at `days` (past it with `past`: True for every row there, or
    the name of one of PAST_SETS)."""
    rows = grid_rows(past)
    if past in PAST_SETS:
        rows = [row for row in rows if PAST_SETS[past](row)]
    return [(row, d) for row in rows if in_group(row, group) for d in days]


def moved(cell):
    row, days = cell
    return row[6][days - 1]


def stated(group, days=DAYS, past=False):
    return span([moved(cell) for cell in cells(group, days, past)])


@pytest.mark.parametrize("past", [False, True], ids=["grid", "past-the-grid"])
def test_the_committed_grid_is_whole_and_its_ranges_are_its_rows(past):
    rows = grid_rows(past)
    tasks = bench.grid_tasks([bench.GRID_STEPS], beyond=past)
    assert [(r[0], r[1], r[3], r[4], r[5], r[2]) for r in rows] == [
        (t[0], t[1], t[2], t[3], t[7], t[8]) for t in tasks]
    text = GRID_FILE.read_text(encoding="utf-8").split(f"\n{PAST}")[1 if past else 0]
    for group in GROUPS:
        if not cells(group, past=past):
            continue
        line = f"{group_name(group):<30}" + "".join(f"{stated(group, (d,), past):>18}" for d in DAYS) + \
            f"{stated(group, past=past):>18}"
        assert line in text.splitlines()
    worst = max((row[7] for row in rows), key=abs)
    assert f"largest in size {'past' if past else 'over'} the grid (0 to 7 days): {worst:+.1e}" in text


def recomputed(cell, past=False):
    """The moves' bias of one grid cell, as the command computes it (references only, no tree; the Bermudan's grid
    twice as coarse, the bias a ratio of two values on the same grid)."""
    (curve, kind, swap_type, side, label, offset, _, _), days = cell
    market = bench.curve_market(curve)
    groups = bench.BEYOND_SWAPTIONS if past else bench.GRID_SWAPTIONS
    swaptions = [s if len(s) == 4 else (*s, 12) for k, sd, group in groups if k == kind and sd == side for s in group]
    (_, expiry, length, months), = [s for s in swaptions if s[0] == label]
    return bench.grid_cell(market, kind, side, expiry, length, offset, days, [], 4 * bench.GRID_SPACING,
                           receiver=swap_type == "receiver", fixed_months=months)[0]


# the ranges the docs state: each kind and side over 1 to 7 days, payers and receivers together, and the swaptions
# exercised before their resets at two calendar days (the usual lag midweek); past the grid, over 1 to 7 days, for
# each of its two sets
STATED = [((kind, side, None), DAYS) for kind, side in KINDS] + [((kind, side, None), (2,)) for kind, side in KINDS[:2]]
STATED_PAST = [((kind, side, None), DAYS, name) for name in PAST_SETS for kind, side in KINDS
               if cells((kind, side, None), DAYS, name)]


@pytest.mark.parametrize("group, days, past", [(g, d, False) for g, d in STATED] + STATED_PAST,
                         ids=lambda v: "-".join(map(str, v)) if isinstance(v, tuple) else str(v))
@pytest.mark.parametrize("pick", [min, max], ids=["least", "most"])
def test_the_grids_extremes_recompute(group, days, past, pick):
    # the cells that set the ranges the docs state, recomputed from the references
    cell = pick(cells(group, days, past), key=moved)
    assert recomputed(cell, past) == pytest.approx(moved(cell), abs=5.1e-5)


def tree_doc():
    """The engine's docstring as its source gives it, whitespace folded."""
    source = (ROOT / "py" / "pricingengines" / "swaption_engines.cpp").read_text(encoding="utf-8")
    return " ".join(source.split('TREE_DOC = R"(')[1].split(')";')[0].split())


def test_the_docs_state_the_grids_ranges():
    page = (ROOT / "docs" / "options-and-volatility.md").read_text(encoding="utf-8")
    docstring = tree_doc()
    unsigned = lambda text: " ".join(text.replace("+", "").split())  # noqa: E731
    for group, days in STATED:
        for text in (page, docstring):
            assert unsigned(stated(group, days)) in unsigned(text), (group, days)
    for group, days, name in STATED_PAST:
        assert unsigned(stated(group, days, name)) in unsigned(page), (group, name)
    # the README's one sentence: the widest figure of the grid
    readme = " ".join((ROOT / "README.md").read_text(encoding="utf-8").split())
    widest = max((moved(cell) for cell in cells((None, None, None))), key=abs)
    assert f"{widest:+.2%}".replace("+", "") in unsigned(readme)
    # the page quotes the grid: every line of its excerpt is a line of the committed output
    excerpt = page.split("```text\ncurve    kind")[1].split("```")[0]
    lines = set(GRID_FILE.read_text(encoding="utf-8").splitlines())
    assert all(line in lines for line in ("curve    kind" + excerpt).splitlines() if line.strip())


# the rows the page names past the grid, each the most off of its group at 7 days (least: the most negative), beside
# the row it is compared with on the grid: (set, kind, side, type, least or most, curve, swaption, offset, figure;
# the grid's row as curve, swaption, offset, figure, or None)
PAST_ROWS = [
    ("300bp", "European", "before", "receiver", max, "steep", "1Y x 5Y", -0.03, "+3.60%",
     ("steep", "1Y x 5Y", -0.02, "+2.65%")),
    ("300bp", "Bermudan", "before", "receiver", max, "steep", "1Y x 5Y annual", -0.03, "+1.83%",
     ("steep", "1Y x 5Y annual", -0.02, "+1.51%")),
    ("300bp", "Bermudan", "mixed", "payer", min, "flat 3%", "1Y x 5Y annual", 0.03, "-5.31%",
     ("flat 3%", "1Y x 5Y annual", 0.02, "-3.57%")),
    ("300bp", "European", "before", "payer", max, "flat 3%", "1Y x 5Y", 0.03, "+1.58%",
     ("flat 3%", "1Y x 5Y", 0.02, "+1.05%")),
    ("semiannual", "Bermudan", "before", "receiver", max, "steep", "1Y x 5Y semiannual", -0.02, "+1.53%",
     ("steep", "1Y x 5Y annual", -0.02, "+1.51%")),
    ("semiannual", "Bermudan", "mixed", "receiver", max, "steep", "1Y x 5Y semiannual", -0.02, "+1.53%",
     ("steep", "1Y x 5Y annual", -0.02, "+1.55%")),
    ("semiannual", "Bermudan", "mixed", "payer", max, "flat 3%", "1Y x 5Y semiannual", 0.02, "+1.15%", None),
]


def row_at(rows, curve, kind, swap_type, side, label, offset):
    row, = [r for r in rows if r[:5] == (curve, kind, swap_type, side, label) and r[5] == pytest.approx(offset)]
    return row


def test_the_page_names_the_rows_past_the_grid_and_what_each_passes():
    paragraph = " ".join((ROOT / "docs" / "options-and-volatility.md").read_text(encoding="utf-8").split(
        "The command also prints cases past the grid")[1].split("Past the grid the tree")[0].split())
    for name, kind, side, swap_type, pick, curve, label, offset, figure, on_grid in PAST_ROWS:
        row = row_at(grid_rows(past=True), curve, kind, swap_type, side, label, offset)
        group = [moved(cell) for cell in cells((kind, side, swap_type), past=name)]
        assert f"{row[6][-1]:+.2%}" == figure and row[6][-1] == pick(group), (name, label, figure)
        assert figure in paragraph
        if on_grid is not None:
            grid_row = row_at(grid_rows(), on_grid[0], kind, swap_type, side, on_grid[1], on_grid[2])
            assert f"{grid_row[6][-1]:+.2%}" == on_grid[3] and on_grid[3] in paragraph
    # 300bp from par the bias passes the grid's ranges but after the resets; the semiannual leg's passes only the
    # range before them, by one row at 7 days
    for name, passing in (("300bp", {"European before", "Bermudan before", "Bermudan mixed"}),
                          ("semiannual", {"Bermudan before"})):
        for kind, side in KINDS:
            group = (kind, side, None)
            if not cells(group, past=name):
                continue
            beyond, within = ([moved(c) for c in cells(group, past=p)] for p in (name, False))
            passes = min(beyond) < min(within) or max(beyond) > max(within)
            assert passes == (f"{kind} {side}" in passing), (name, kind, side)
    before = ("Bermudan", "before", None)
    top = max(moved(cell) for cell in cells(before))
    beyond = [(cell[0][:6], cell[1]) for cell in cells(before, past="semiannual") if moved(cell) > top]
    assert beyond == [(("steep", "Bermudan", "receiver", "before", "1Y x 5Y semiannual", -0.02), 7)]


# past the grid, the tree at 4000 steps less "moved" (both relative to the value on the true dates) of a European
# receiver exercised 7 calendar days before its start on the steep curve, as the page gives it (--case):
# (expiry, swap years, strike less par, figure)
TREE_PAST_THE_GRID = [(2, 10, -0.02, "+1.7e-03"), (1, 5, -0.03, "-2.1e-03")]


@pytest.mark.parametrize("expiry, length, offset, figure", TREE_PAST_THE_GRID, ids=["2Yx10Y-200bp", "1Yx5Y-300bp"])
def test_the_tree_s_own_error_past_the_grid(expiry, length, offset, figure):
    moved, tree = bench.grid_cell(bench.curve_market("steep"), "European", "before", expiry, length, offset, 7,
                                  [bench.GRID_STEPS], receiver=True)
    assert f"{tree - moved:+.1e}" == figure
    page = " ".join((ROOT / "docs" / "options-and-volatility.md").read_text(encoding="utf-8").split())
    assert figure.replace("e-03", "e-3").lstrip("+-") in page


def test_the_grids_bias_grows_with_the_days_moved_and_out_of_the_money():
    # what the page says of the grid beyond its ranges
    rows = grid_rows()
    for row in rows:
        assert all(abs(a) <= abs(b) for a, b in zip(row[6], row[6][1:])), row[:6]

    def largest_at(row):
        group = [other for other in rows if other[:5] == row[:5]]
        return max(group, key=lambda other: max(map(abs, other[6])))[5]

    for row in rows:
        if row[3] != "after":
            # out of the money: above par for a payer, below for a receiver
            assert largest_at(row) == (max if row[2] == "payer" else min)(bench.OFFSETS), row[:5]
    most = max(rows, key=lambda row: max(map(abs, row[6])))
    assert most[:6] == ("flat 3%", "Bermudan", "payer", "mixed", "1Y x 5Y annual", max(bench.OFFSETS))
    assert abs(most[6][-1]) == max(map(abs, most[6]))
