"""Overnight futures whose last forecast rate runs past their maturity: the curve reaches the day it reads, and every
bootstrap reprices them or refuses."""
import pytest

import orvane
from orvane.indexes import Sofr
from orvane.quotes import SimpleQuote
from orvane.termstructures import (
    OISRateHelper,
    OvernightIndexFutureRateHelper,
    PiecewiseConvexMonotoneForward,
    PiecewiseCubicZero,
    PiecewiseFlatForward,
    PiecewiseLinearForward,
    PiecewiseLinearZero,
    PiecewiseYieldCurve,
    Pillar,
    RateAveraging,
    SofrFutureRateHelper,
)
from orvane.time import BusinessDayConvention, Date, DayCounter, Frequency, Period

A365 = DayCounter.actual365_fixed()
BOUND = 3e-7  # the repricing bound the docs promise


def market(today, fixing=0.02):
    """Settings on `today`, with a SOFR fixing of `fixing` stored for every business day of the month before."""
    settings = orvane.Settings()
    settings.set_evaluation_date(today)
    sofr = Sofr(None, settings)
    for back in range(45, 0, -1):
        try:
            sofr.add_fixing(today - back, fixing)
        except orvane.OrvaneError:  # not a SOFR business day
            pass
    return settings, sofr


def ois(years, rate, sofr, settings):
    return OISRateHelper(2, Period(years, "Years"), SimpleQuote(rate), sofr, 2, BusinessDayConvention.Following,
                         Frequency.Annual, Period(0, "Days"), settings)


def monthly(price, month, year, settings):
    return SofrFutureRateHelper(SimpleQuote(price), month, year, Frequency.Monthly, settings)


def curves(today, helpers):
    return {
        "iterative LogLinear": PiecewiseYieldCurve(today, helpers, A365),
        "iterative Linear": PiecewiseLinearZero(today, helpers, A365),
        "iterative convex-monotone": PiecewiseConvexMonotoneForward(today, helpers, A365),
        "global": PiecewiseYieldCurve(today, helpers, A365, "LogLinear", "global"),
        "local": PiecewiseConvexMonotoneForward(today, helpers, A365, "local"),
    }


def worst_miss(curve, helpers):
    curve.discount(0.5)
    return max(abs(h.quote_error()) for h in helpers)


def sofr_strip_5_feb_2024():
    today = Date(5, 2, 2024)
    settings, sofr = market(today)
    futures = [monthly(98.0 - 0.02 * k, 2 + k, 2024, settings) for k in range(7)]
    swaps = [ois(y, r, sofr, settings) for y, r in ((2, 0.023), (3, 0.024), (5, 0.026), (10, 0.031))]
    return today, futures + swaps, settings


BOOTSTRAPS = ["iterative LogLinear", "iterative Linear", "iterative convex-monotone", "global", "local"]


@pytest.mark.parametrize("name", BOOTSTRAPS)
def test_monthly_sofr_futures_then_ois_reprice_on_every_bootstrap(name):
    today, helpers, settings = sofr_strip_5_feb_2024()
    curve = curves(today, helpers)[name]
    assert worst_miss(curve, helpers) <= BOUND


def test_a_month_ending_on_a_weekend_reads_to_the_monday_and_keeps_its_pillar():
    settings, _ = market(Date(5, 2, 2024))
    may = monthly(97.94, 5, 2024, settings)  # May 2024 ends on Friday 31 May: its last rate runs to Monday 3 June
    assert (may.maturity_date(), may.pillar_date()) == (Date(1, 6, 2024), Date(1, 6, 2024))
    assert may.latest_relevant_date() == Date(3, 6, 2024)
    assert may.latest_date() == Date(3, 6, 2024)
    march = monthly(97.98, 3, 2024, settings)  # ends on Monday 1 April, a business day: nothing past it
    assert march.latest_relevant_date() == march.maturity_date() == Date(1, 4, 2024)
    pinned = SofrFutureRateHelper(SimpleQuote(97.94), 5, 2024, Frequency.Monthly, settings,
                                  pillar=Pillar.MaturityDate)
    assert (pinned.pillar_date(), pinned.latest_relevant_date()) == (Date(1, 6, 2024), Date(3, 6, 2024))


@pytest.mark.parametrize("end, relevant", [
    (Date(19, 1, 2026), Date(20, 1, 2026)),  # a US holiday
    (Date(17, 1, 2026), Date(20, 1, 2026)),  # a Saturday before it
    (Date(16, 1, 2026), Date(16, 1, 2026)),  # a Friday
], ids=["holiday", "saturday", "friday"])
def test_an_averaged_future_ending_on_a_non_business_day_reprices(end, relevant):
    today = Date(29, 2, 2024)
    settings, sofr = market(today)
    future = OvernightIndexFutureRateHelper(SimpleQuote(96.2), Date(17, 10, 2025), end, sofr,
                                            averaging_method=RateAveraging.Simple)
    assert (future.pillar_date(), future.latest_relevant_date()) == (end, relevant)
    helpers = [ois(1, 0.045, sofr, settings), future, ois(5, 0.039, sofr, settings)]
    for name, curve in curves(today, helpers).items():
        assert worst_miss(curve, helpers) <= BOUND, name


def test_futures_ending_the_strip_past_a_weekend_build_on_every_bootstrap():
    today = Date(15, 1, 2025)
    settings, _ = market(today)
    helpers = [monthly(95.7, m, 2025, settings) for m in (10, 11, 12)]  # December's last rate runs to 2 January
    assert helpers[-1].latest_relevant_date() == Date(2, 1, 2026)
    for name, curve in curves(today, helpers).items():
        assert curve.max_date() == Date(2, 1, 2026), name
        assert worst_miss(curve, helpers) <= BOUND, name


def test_a_compounded_future_reads_past_its_holiday_end_only_near_it():
    # 19 June 2024 is a US holiday: the quarterly contract's forecast runs past it only from the last fixing on
    settings, sofr = market(Date(5, 2, 2024))
    quarterly = SofrFutureRateHelper(SimpleQuote(97.0), 3, 2024, Frequency.Quarterly, settings)
    assert quarterly.latest_relevant_date() == quarterly.maturity_date() == Date(19, 6, 2024)
    settings.set_evaluation_date(Date(18, 6, 2024))
    assert quarterly.latest_relevant_date() == Date(20, 6, 2024)
    assert quarterly.pillar_date() == Date(19, 6, 2024)


def test_an_averaged_month_whose_last_fixing_is_known_reads_nothing_past_it():
    settings, sofr = market(Date(5, 2, 2024))
    may = monthly(97.94, 5, 2024, settings)
    settings.set_evaluation_date(Date(31, 5, 2024))
    assert may.latest_relevant_date() == Date(3, 6, 2024)  # the last fixing is forecast, or stored, that day
    settings.set_evaluation_date(Date(1, 6, 2024))
    assert may.latest_relevant_date() == Date(1, 6, 2024)


def test_a_month_already_fixed_keeps_its_node_through_the_passes():
    # 31 May 2021 is a US holiday: May's last fixing (28 May) is stored, so its price reads no curve at all and
    # its node is free; the passes keep it where the first one put it
    today = Date(31, 5, 2021)
    settings, _ = market(today)
    helpers = [monthly(98.0 - 0.02 * k, 5 + k, 2021, settings) for k in range(7)]
    assert helpers[2].latest_relevant_date() == Date(2, 8, 2021)  # July ends on a Sunday
    for name, curve in curves(today, helpers).items():
        assert worst_miss(curve, helpers) <= BOUND, name


def test_an_overnight_swap_already_fixed_builds_on_a_local_interpolation():
    # settlement 0 with today's fixing stored: the overnight swap's quote does not depend on its node, no root
    # brackets, and it reprices at the guess
    from orvane.indexes import Estr
    today = Date(6, 3, 2025)
    settings = orvane.Settings()
    settings.set_evaluation_date(today)
    estr = Estr(None, settings)
    estr.add_fixing(today, 0.0265)
    overnight = OISRateHelper(0, Period(1, "Days"), SimpleQuote(0.0265), estr, 0, BusinessDayConvention.Following,
                              Frequency.Annual, Period(0, "Days"), settings)
    helpers = [overnight] + [OISRateHelper(2, Period(n, unit), SimpleQuote(r), estr, 2, BusinessDayConvention.Following,
                                           Frequency.Annual, Period(0, "Days"), settings)
                             for n, unit, r in ((1, "Weeks", 0.0262), (1, "Months", 0.026), (1, "Years", 0.024))]
    for curve in (PiecewiseYieldCurve(today, helpers, A365), PiecewiseLinearZero(today, helpers, A365)):
        assert worst_miss(curve, helpers) <= BOUND


def test_an_ois_ending_on_the_day_a_future_reads_builds_where_a_curve_carries_both():
    # 30 April 2025: the August contract ends on Monday 1 September, Labor Day, and reads its last forecast up to
    # Tuesday 2 September, where the 4M OIS (settlement 0, payment lag 1) has its pillar. Both read that date; the
    # convex-monotone and cubic-zero curves reprice both.
    settings, sofr = market(Date(30, 4, 2025), 0.040896046096059825)
    prices = (95.78856346372261, 95.47542455894732, 95.18419931637973, 94.90930826779568, 94.65853492400042,
              94.42640335140112, 94.21173594152644)
    helpers = [monthly(p, 5 + k, 2025, settings) for k, p in enumerate(prices)]
    helpers += [OISRateHelper(0, Period(n, unit), SimpleQuote(rate), sofr, 1, BusinessDayConvention.Following,
                              Frequency.Annual, Period(0, "Days"), settings)
                for n, unit, rate in ((4, "Months", 0.04686420290938708), (9, "Months", 0.053774149717074136),
                                      (2, "Years", 0.06570052459235544), (3, "Years", 0.06961789217687235),
                                      (5, "Years", 0.07078669726197212))]
    assert helpers[3].latest_relevant_date() == Date(2, 9, 2025) == helpers[7].pillar_date()
    for curve in (PiecewiseConvexMonotoneForward(Date(30, 4, 2025), helpers, A365),
                  PiecewiseCubicZero(Date(30, 4, 2025), helpers, A365)):
        assert worst_miss(curve, helpers) < BOUND


@pytest.mark.parametrize("curve_class", [PiecewiseFlatForward, PiecewiseLinearForward, PiecewiseLinearZero])
def test_zero_rate_futures_build_when_their_reads_make_the_passes_run(curve_class):
    # Futures at 100 (zero rates) after negative fixings, 29 June 2023: the September and December contracts end on
    # weekends and read past their maturities, so the passes run; their bracket, spanning the nodes near zero, holds
    # no root, and the node is found on the first pass's bracket instead.
    settings, _ = market(Date(29, 6, 2023), -0.00250001)
    helpers = [monthly(100.0, 1 + (6 + k) % 12, 2023 + (6 + k) // 12, settings) for k in range(8)]
    assert worst_miss(curve_class(Date(29, 6, 2023), helpers, A365), helpers) < BOUND
