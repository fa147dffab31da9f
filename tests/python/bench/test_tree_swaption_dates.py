"""bench/tree_swaption_dates.py: its NumPy Hull-White references agree with one another and with the Jamshidian
engine, and the tree swaption engine prices an exercise a few days before a reset as on the swap moved onto the
exercise date, by the figures the engine's docstring and docs/options-and-volatility.md give."""
import math

import numpy as np
import pytest

from bench_modules import load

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
