"""The Jamshidian engine where a negative fixed coupon is paid after the floating leg's last accrual end: the coupon
bond then crosses the nominal twice, and the price leaves out the payer's value below the lower crossing (and gives
the receiver its negative part there), or valuing fails where both crossings lie within the solve's range. Held
against the payoff integrated over the Hull-White factor between both roots, and that value below the lower root
integrated and in closed form (hull_white_reference)."""
import itertools
import math
from dataclasses import dataclass

import pytest

from hull_white_reference import Reference
from orvane import OrvaneError, Settings
from orvane.indexes import Euribor
from orvane.instruments import EuropeanExercise, SettlementMethod, SettlementType, SwapType, Swaption, VanillaSwap
from orvane.models import HullWhite
from orvane.termstructures import FlatForward, ZeroCurve
from orvane.time import BusinessDayConvention, Calendar, Date, DateGeneration, DayCounter, Frequency, Period, Schedule

A365, A360, BOND_BASIS = DayCounter.actual365_fixed(), DayCounter.actual360(), DayCounter.thirty360_bond_basis()
TARGET, LONDON = Calendar.target(), Calendar.united_kingdom()
MF, UNADJUSTED = BusinessDayConvention.ModifiedFollowing, BusinessDayConvention.Unadjusted
SEARCH_RANGE = (-10.0, 10.0)  # the engine's bracket for the critical short rate


@dataclass
class Priced:
    """A European swaption: its payer and receiver by the engine (or the error raised), its flows for the reference."""

    ref: Reference
    exercise: Date
    start: Date
    end: Date
    flows: list
    prices: dict  # payer (True) and receiver (False)

    @property
    def swap(self):
        return self.exercise, self.start, self.end, self.flows, 1.0


def priced(today, curve, a, sigma, exercise, fixed, floating, rate, fixed_day_count):
    settings = Settings()
    settings.set_evaluation_date(today)
    index = Euribor(Period(6, "Months"), curve, settings)
    model = HullWhite(curve, a, sigma)
    prices = {}
    for payer, swap_type in ((True, SwapType.Payer), (False, SwapType.Receiver)):
        swap = VanillaSwap(swap_type, 1.0, fixed, rate, fixed_day_count, floating, index, 0.0, A360, settings)
        option = Swaption(swap, EuropeanExercise(exercise), SettlementType.Physical, SettlementMethod.PhysicalOTC,
                          settings)
        option.set_jamshidian_engine(model)
        try:
            prices[payer] = option.npv()
        except OrvaneError as error:
            prices[payer] = error
    dates = list(fixed.dates())
    flows = [(pay, rate * fixed_day_count.year_fraction(begin, pay)) for begin, pay in zip(dates, dates[1:])]
    floating_dates = list(floating.dates())
    return Priced(Reference(curve, today, a, sigma), exercise, floating_dates[0], floating_dates[-1], flows, prices)


def eur_payer_ending_two_days_apart():
    # A 1Y x 10Y EUR swaption at -0.5% on a flat -0.5% curve (a = 0.03, sigma = 0.005): the annual 30/360 fixed leg
    # on London's calendar, 6M Euribor on TARGET, both rolled modified following from Christmas Day 2028 to Christmas
    # Day 2038, a Saturday. London's Christmas holidays end the fixed leg on Wednesday 29 December 2038, TARGET's end
    # the floating leg on Monday 27 December.
    fixed = Schedule(Date(25, 12, 2028), Date(25, 12, 2038), Frequency.Annual, LONDON, MF, DateGeneration.Backward)
    floating = Schedule(Date(25, 12, 2028), Date(25, 12, 2038), Frequency.Semiannual, TARGET, MF,
                        DateGeneration.Backward)
    today = Date(21, 12, 2027)
    return priced(today, FlatForward(today, -0.005, A365), 0.03, 0.005, Date(21, 12, 2028), fixed, floating, -0.005,
                  BOND_BASIS)


def test_a_eur_payer_whose_fixed_leg_ends_two_days_after_its_floating_leg():
    case = eur_payer_ending_two_days_apart()
    assert (case.start, case.end, case.flows[0][0], case.flows[-1][0]) == (
        Date(27, 12, 2028), Date(27, 12, 2038), Date(27, 12, 2029), Date(29, 12, 2038))
    ref = case.ref
    roots = ref.critical_factors(*case.swap)
    assert len(roots) == ref.sign_changes(*case.swap) == 2  # so no other root exists
    mean, std = ref.factor_law(case.exercise)
    # what the docs state: the lower crossing's short rate, how far below the factor's mean it lies and the value
    # below it, in closed form: a bound on its size, the value itself underflowing to nothing
    assert f"{ref.short_rate(case.exercise, roots[0]):.1f}" == "-1306.2"
    assert f"{(mean - roots[0]) / std:,.0f}" == "264,816"
    value, log10_bound = ref.below_second_root_closed_form(*case.swap)
    assert value == 0.0 and log10_bound < -1e10
    # the exact payer and receiver: the payoff integrated split at r*, the lower root lying far outside the
    # integral's 12 standard deviations, and nothing below it that a double can hold
    bound = ref.solve_bound(*case.swap)
    for payer in (True, False):
        assert case.prices[payer] == pytest.approx(ref.swaption(*case.swap, payer), abs=bound)
    assert case.prices[True] - case.prices[False] == pytest.approx(ref.swap_value(*case.swap[1:]), abs=bound)
    assert (f"{case.prices[True]:.10f}", f"{bound:.1e}") == ("0.0175194782", "9.4e-08")


TODAY = Date(15, 1, 2024)


def one_year_floating_two_years_fixed(sigma, rate, curve=None):
    # the 6M floating leg ends on 17 January 2026, the annual fixed leg a year later: its second coupon is paid a year
    # after the floating leg's end (unadjusted dates, Actual/365 Fixed), with a = 0.05 on a flat 3% curve by default
    fixed = Schedule(Date(17, 1, 2025), Date(17, 1, 2027), Frequency.Annual, TARGET, UNADJUSTED,
                     DateGeneration.Backward)
    floating = Schedule(Date(17, 1, 2025), Date(17, 1, 2026), Frequency.Semiannual, TARGET, UNADJUSTED,
                        DateGeneration.Backward)
    curve = curve if curve is not None else FlatForward(TODAY, 0.03, A365)
    return priced(TODAY, curve, 0.05, sigma, Date(15, 1, 2025), fixed, floating, rate, A365)


# (sigma, fixed rate): the lower root's short rate, the value left out, the receiver's price, as the docs state them
LEFT_OUT = {"sigma-2-at-minus-1%": ((2.0, -0.01), "-10.47", "2.0e-04", "0.598914"),
            "sigma-3-at-minus-50%": ((3.0, -0.5), "-12.40", "3.8e-01", "-0.087412")}


@pytest.mark.parametrize("name", list(LEFT_OUT))
def test_the_price_leaves_out_the_value_below_the_lower_root(name):
    (sigma, rate), lower_rate, left_out, receiver = LEFT_OUT[name]
    case = one_year_floating_two_years_fixed(sigma, rate)
    ref = case.ref
    roots = ref.critical_factors(*case.swap)
    assert len(roots) == ref.sign_changes(*case.swap) == 2
    lower, upper = (ref.short_rate(case.exercise, x) for x in roots)
    # the lower root below the engine's search range, the engine's r* inside it
    assert lower < SEARCH_RANGE[0] < upper < SEARCH_RANGE[1]
    tail = ref.below_second_root(*case.swap)
    assert tail == pytest.approx(ref.below_second_root_closed_form(*case.swap)[0], rel=1e-9)
    bound = ref.solve_bound(*case.swap)
    # the payer misses its value there, the receiver is given its negative part there: both by the same amount
    for payer in (True, False):
        assert case.prices[payer] - ref.swaption(*case.swap, payer) == pytest.approx(-tail, abs=bound)
    assert (f"{lower:.2f}", f"{tail:.1e}", f"{case.prices[False]:.6f}") == (lower_rate, left_out, receiver)


def test_a_lower_root_within_the_search_range_fails_the_valuation():
    # at -2% the lower root rises into [-10, 10]: the coupon bond less the nominal has one sign at both ends
    case = one_year_floating_two_years_fixed(2.0, -0.02)
    roots = case.ref.critical_factors(*case.swap)
    assert len(roots) == 2
    assert SEARCH_RANGE[0] < case.ref.short_rate(case.exercise, roots[0]) < SEARCH_RANGE[1]
    for price in case.prices.values():
        assert isinstance(price, OrvaneError) and "root not bracketed: f[-10, 10]" in str(price)


def test_with_the_upper_root_above_the_search_range_the_solve_takes_the_lower():
    # a zero curve whose forward is 1200% from 5 to 25 January 2025, around the exercise, and 0 after it; sigma = 1
    spike_start, spike_end = Date(5, 1, 2025), Date(25, 1, 2025)
    integral = 12.0 * (spike_end - spike_start) / 365.0  # the zero rate times the time, past the spike
    dates = [TODAY, spike_start, spike_end, Date(15, 1, 2030), Date(15, 1, 2040)]
    curve = ZeroCurve(dates, [0.0, 0.0] + [integral / ((d - TODAY) / 365.0) for d in dates[2:]], A365, "Linear")
    case = one_year_floating_two_years_fixed(1.0, -0.05, curve)
    ref = case.ref
    roots = ref.critical_factors(*case.swap)
    assert len(roots) == ref.sign_changes(*case.swap) == 2
    lower, upper = (ref.short_rate(case.exercise, x) for x in roots)
    assert SEARCH_RANGE[0] < lower < SEARCH_RANGE[1] < upper
    # the coupons being negative, r* < f(0, T) - ln(P(0, s) / P(0, e)) / (B(T, e) - B(T, s)): r* above 10 takes a
    # forward at the exercise over 1000% above the floating leg's
    t, a = ref.t(case.exercise), ref.a
    forward = ref.short_rate(case.exercise, 0.0) - 0.5 * (ref.sigma / a) ** 2 * (1.0 - math.exp(-a * t)) ** 2
    leg = (math.log(ref.discount(case.start) / ref.discount(case.end))
           / (ref.b(t, ref.t(case.end)) - ref.b(t, ref.t(case.start))))
    assert upper < forward - leg
    # the payer counts its swap's value above r2, negative up to r*; the receiver only its negative value below r2
    swap = ref.forward_swap(*case.swap)
    above = ref.discount(case.exercise) * ref.expectation(case.exercise, lambda x: swap(x) * (x > roots[0]), roots,
                                                          reach=ref.reach(case.exercise, case.flows, case.end))
    bound = ref.solve_bound(*case.swap, x=roots[0])
    assert case.prices[True] == pytest.approx(above, abs=bound)
    assert case.prices[False] == pytest.approx(-ref.below_second_root(*case.swap), abs=bound)
    # against the option's values: 0.411 and 0.043
    assert case.prices[True] < ref.swaption(*case.swap, True) - 0.04
    assert case.prices[False] < 0.0 < ref.swaption(*case.swap, False) - 0.04


# at a market's volatility (sigma = 0.01) the swap above is refused: both roots lie within [-10, 10]. By fixed rate:
# the lower root's short rate and the payer's exact value, as the docs state them
REFUSED = {-0.01: ("-4.95", "0.04723"), -0.005: ("-5.70", "0.03795"), -0.002: ("-6.70", "0.03238")}


@pytest.mark.parametrize("rate", list(REFUSED))
def test_a_coupon_paid_a_year_after_the_floating_leg_s_end_is_refused_at_a_market_s_volatility(rate):
    case = one_year_floating_two_years_fixed(0.01, rate)
    ref = case.ref
    roots = ref.critical_factors(*case.swap)
    assert len(roots) == ref.sign_changes(*case.swap) == 2
    lower, upper = (ref.short_rate(case.exercise, x) for x in roots)
    assert SEARCH_RANGE[0] < lower < upper < SEARCH_RANGE[1]
    for price in case.prices.values():
        assert isinstance(price, OrvaneError) and "root not bracketed: f[-10, 10]" in str(price)
    assert (f"{lower:.2f}", f"{ref.swaption(*case.swap, True):.5f}") == REFUSED[rate]


def legs_ending_apart(level, a, sigma, rate, days, expiry=1, years=1):
    # 6M Euribor over `years` from two days after the exercise, `expiry` years from today, against an annual
    # Actual/365 Fixed leg from the same start ending `days` after it, its periods generated back from its end (a
    # whole year's coupon paid last); unadjusted dates, a flat curve at `level`
    start, end = Date(17, 1, 2024 + expiry), Date(17, 1, 2024 + expiry + years)
    fixed = Schedule(start, end + days, Frequency.Annual, TARGET, UNADJUSTED, DateGeneration.Backward)
    floating = Schedule(start, end, Frequency.Semiannual, TARGET, UNADJUSTED, DateGeneration.Backward)
    return priced(TODAY, FlatForward(TODAY, level, A365), a, sigma, Date(15, 1, 2024 + expiry), fixed, floating, rate,
                  A365)


def refused_exactly_where_both_roots_lie_in_the_search_range(case):
    """Whether the engine refused the swaption; it refuses exactly where both roots lie within [-10, 10], and prices
    every other one within its solve's bound."""
    ref = case.ref
    roots = ref.critical_factors(*case.swap)
    assert len(roots) == ref.sign_changes(*case.swap)
    rates = [ref.short_rate(case.exercise, x) for x in roots]
    both_in = len(rates) == 2 and SEARCH_RANGE[0] < rates[0] < rates[1] < SEARCH_RANGE[1]
    refused = [isinstance(price, OrvaneError) for price in case.prices.values()]
    assert refused == [both_in, both_in]
    if both_in:
        assert all("root not bracketed: f[-10, 10]" in str(price) for price in case.prices.values())
    else:
        bound = ref.solve_bound(*case.swap)
        for payer in (True, False):
            assert case.prices[payer] == pytest.approx(ref.swaption(*case.swap, payer), abs=bound)
    return both_in


# (fixed rate, a): the fewest days after the floating leg's end at which a year's coupon at that rate brings the lower
# root within [-10, 10] on a flat 3% curve with sigma = 0.01, as the docs state them
REFUSED_FROM = {"minus-1%-a-0.001": (-0.01, 0.001, 169), "minus-1%-a-0.05": (-0.01, 0.05, 179),
                "minus-0.1%-a-0.001": (-0.001, 0.001, 253), "minus-0.1%-a-0.05": (-0.001, 0.05, 271)}


@pytest.mark.parametrize("name", list(REFUSED_FROM))
def test_how_long_after_the_floating_leg_s_end_a_coupon_is_refused(name):
    rate, a, days = REFUSED_FROM[name]
    for paid, refused in ((days - 1, False), (days, True)):
        assert refused_exactly_where_both_roots_lie_in_the_search_range(
            legs_ending_apart(0.03, a, sigma=0.01, rate=rate, days=paid)) == refused


def test_at_a_market_s_parameters_a_swaption_is_priced_within_its_bound_or_refused():
    # flat curves at -1% and 15%, a = 0.001 and 0.3, sigma = 0.005 and 0.05, fixed rates of -1% and -0.1%, the fixed
    # leg ending 2 days to 5 years after the floating leg's end, on a 1Y x 1Y and a 10Y x 5Y swaption: none ending
    # less than 169 days after it is refused, and some ending a year or five after it are
    refused = set()
    for level, a, sigma, rate, days, (expiry, years) in itertools.product(
            (-0.01, 0.15), (0.001, 0.3), (0.005, 0.05), (-0.01, -0.001), (2, 168, 365, 1826), ((1, 1), (10, 5))):
        if refused_exactly_where_both_roots_lie_in_the_search_range(
                legs_ending_apart(level, a, sigma, rate, days, expiry, years)):
            refused.add(days)
    assert refused == {365, 1826}
