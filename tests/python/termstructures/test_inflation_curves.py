"""Interpolated zero-coupon and year-on-year inflation curves and their shared bases."""
import inspect
import math

import pytest

import orvane
from orvane.termstructures import (
    InterpolatedYoYInflationCurve,
    InterpolatedZeroInflationCurve,
    YoYInflationTermStructure,
    ZeroInflationTermStructure,
)
from orvane.time import Date, DayCounter, Frequency

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
ACT365 = DayCounter.actual365_fixed()
REFERENCE = Date(1, 2, 2023)
DATES = [Date(1, 1, 2023), Date(1, 1, 2024), Date(1, 1, 2025)]
RATES = [0.01, 0.02, 0.025]

CURVES = {
    "zero": (InterpolatedZeroInflationCurve, "zero inflation data < -100 %",
             lambda c, *a: c.zero_rate(*a), lambda c, *a: c.zero_rate_date(*a)),
    "yoy": (InterpolatedYoYInflationCurve, "year-on-year inflation data < -100 %",
            lambda c, *a: c.yoy_rate(*a), lambda c, *a: c.yoy_rate_date(*a)),
}


@pytest.fixture(params=sorted(CURVES))
def family(request):
    return CURVES[request.param]


def t(date):
    return ACT365.year_fraction(REFERENCE, date)


def test_bases_and_registration():
    curve = InterpolatedZeroInflationCurve(REFERENCE, DATES, RATES, Frequency.Monthly, ACT365)
    assert isinstance(curve, ZeroInflationTermStructure)
    assert isinstance(InterpolatedYoYInflationCurve(REFERENCE, DATES, RATES, Frequency.Monthly, ACT365),
                      YoYInflationTermStructure)
    for base in (ZeroInflationTermStructure, YoYInflationTermStructure):
        with pytest.raises(TypeError):
            base()
    names = orvane.termstructures.__all__
    position = names.index("PiecewiseDefaultCurve")
    assert names[position + 1:position + 3] == ["ZeroInflationTermStructure", "InterpolatedZeroInflationCurve"]
    assert names.index("KerkhofSeasonality") + 1 == names.index("YoYInflationTermStructure")
    assert names.index("YoYInflationTermStructure") + 1 == names.index("InterpolatedYoYInflationCurve")
    assert str(inspect.signature(InterpolatedYoYInflationCurve)) == (
        "(reference_date, dates, rates, frequency, day_counter)")


@pytest.mark.parametrize("dates, rates, message", [
    ([Date(1, 1, 2023)], [0.01], r"too few dates: 1$"),
    (DATES[:2], [0.01, 0.02, 0.03], r"indices/dates count mismatch: 3 vs 2$"),
    ([Date(1, 1, 2024), Date(1, 1, 2023)], [0.01, 0.02], r"dates not sorted: 2023-01-01 passed after 2024-01-01$"),
    ([Date(1, 1, 2023), Date(1, 1, 2023)], [0.01, 0.02], r"dates not sorted: 2023-01-01 passed after 2023-01-01$"),
], ids=["too_few", "count_mismatch", "unsorted", "equal"])
def test_construction_errors(family, dates, rates, message):
    cls = family[0]
    with pytest.raises(orvane.OrvaneError, match=LOCATED + message):
        cls(REFERENCE, dates, rates, Frequency.Monthly, ACT365)


@pytest.mark.parametrize("bad", [-1.5, -1.0, math.nan], ids=["-1.5", "-1", "nan"])
def test_only_the_first_rate_may_be_minus_100_percent_or_below(family, bad):
    cls, message = family[0], family[1]
    if not math.isnan(bad):  # a NaN first node is no rate the interpolation can use
        assert cls(REFERENCE, DATES[:2], [bad, 0.01], Frequency.Monthly, ACT365).nodes()[0][1] == bad
    with pytest.raises(orvane.OrvaneError, match=LOCATED + message + "$"):
        cls(REFERENCE, DATES[:2], [0.01, bad], Frequency.Monthly, ACT365)


def test_argument_types_are_checked(family):
    cls = family[0]
    with pytest.raises(TypeError, match="dates"):
        cls(REFERENCE, "2023", RATES, Frequency.Monthly, ACT365)
    with pytest.raises(TypeError, match="rates"):
        cls(REFERENCE, DATES, [0.01, "x", 0.02], Frequency.Monthly, ACT365)
    with pytest.raises(TypeError, match="frequency"):
        cls(REFERENCE, DATES, RATES, 3, ACT365)


def test_nodes_are_returned_as_given(family):
    curve = family[0](REFERENCE, DATES, RATES, Frequency.Quarterly, ACT365)
    assert curve.dates() == DATES
    assert curve.nodes() == list(zip(DATES, RATES))
    assert curve.times() == pytest.approx([-31 / 365, 334 / 365, 700 / 365], rel=1e-15)
    assert curve.times()[0] < 0  # the base date precedes the reference date
    assert curve.base_date() == DATES[0]
    assert curve.frequency() == Frequency.Quarterly
    assert curve.has_seasonality() is False


def test_yoy_base_rate_is_the_first_rate():
    assert InterpolatedYoYInflationCurve(REFERENCE, DATES, RATES, Frequency.Monthly, ACT365).base_rate() == 0.01
    assert not hasattr(InterpolatedZeroInflationCurve, "base_rate")


def test_rates_interpolate_linearly_and_extrapolate_on_the_last_slope(family):
    cls, _, rate, rate_date = family
    curve = cls(REFERENCE, DATES, RATES, Frequency.Monthly, ACT365)
    mid = 0.5 * (t(DATES[1]) + t(DATES[2]))
    assert rate(curve, mid) == pytest.approx(0.0225, rel=1e-14)
    slope = (RATES[2] - RATES[1]) / (t(DATES[2]) - t(DATES[1]))
    later = t(DATES[2]) + 1.0
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"time \(.+\) is past max curve time \(.+\)$"):
        rate(curve, later)
    assert rate(curve, later, True) == pytest.approx(RATES[2] + slope, rel=1e-14)
    with pytest.raises(orvane.OrvaneError,
                       match=LOCATED + r"date \(2026-01-01\) is past max curve date \(2025-01-01\)$"):
        rate_date(curve, Date(20, 1, 2026))
    assert rate_date(curve, Date(20, 1, 2026), True) == pytest.approx(
        RATES[2] + slope * (t(Date(1, 1, 2026)) - t(DATES[2])), rel=1e-14)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"time \(NaN\) is before base date$"):
        rate(curve, math.nan)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"time \(.+\) is before base date$"):
        rate(curve, t(DATES[0]) - 0.01)


def test_date_reads_give_one_value_per_period(family):
    cls, _, rate, rate_date = family
    curve = cls(REFERENCE, DATES, RATES, Frequency.Monthly, ACT365)
    march = [rate_date(curve, Date(day, 3, 2024)) for day in range(1, 32)]
    assert march == [rate(curve, t(Date(1, 3, 2024)))] * 31
    quarterly = cls(REFERENCE, DATES, RATES, Frequency.Quarterly, ACT365)
    assert rate_date(quarterly, Date(30, 6, 2024)) == rate(quarterly, t(Date(1, 4, 2024)))


def test_a_period_starting_before_the_base_date_is_refused(family):
    cls, _, _, rate_date = family
    curve = cls(REFERENCE, [Date(15, 1, 2023), Date(1, 1, 2025)], [0.01, 0.02], Frequency.Monthly, ACT365)
    with pytest.raises(orvane.OrvaneError,
                       match=LOCATED + r"date \(2023-01-01\) is before base date \(2023-01-15\)$"):
        rate_date(curve, Date(20, 1, 2023))
    assert rate_date(curve, Date(20, 2, 2023)) > 0.01


def test_null_date_is_refused_by_the_date_reads(testing):
    d = testing.DateCopy
    dc = testing.DayCounterCopy.actual365_fixed()
    monthly = testing.FrequencyCopy.Monthly
    dates = [d(1, 1, 2023), d(1, 1, 2025)]
    zero = testing.InterpolatedZeroInflationCurveCopy(d(1, 2, 2023), dates, [0.01, 0.02], monthly, dc)
    yoy = testing.InterpolatedYoYInflationCurveCopy(d(1, 2, 2023), dates, [0.01, 0.02], monthly, dc)
    for read in (lambda: zero.zero_rate_date(testing.null_date()), lambda: yoy.yoy_rate_date(testing.null_date()),
                 lambda: zero.zero_rate_date(testing.null_date(), True)):
        with pytest.raises(orvane.OrvaneError):
            read()
