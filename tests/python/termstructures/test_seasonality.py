"""Seasonality corrections: factors read from an anchor, and their installation on inflation curves."""
import math

import pytest

import orvane
from orvane.indexes import ZeroInflationIndex
from orvane.termstructures import (
    InterpolatedYoYInflationCurve,
    InterpolatedZeroInflationCurve,
    KerkhofSeasonality,
    MultiplicativePriceSeasonality,
)
from orvane.time import Date, DayCounter, Frequency

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
ACT365 = DayCounter.actual365_fixed()
BASE, REFERENCE = Date(1, 1, 2023), Date(1, 2, 2023)
FACTORS = [1.0 + 0.01 * k * (-1) ** k for k in range(12)]  # twelve distinct factors


def zero_curve(rate=0.02):
    return InterpolatedZeroInflationCurve(REFERENCE, [BASE, Date(1, 1, 2030)], [rate, rate], Frequency.Monthly, ACT365)


def yoy_curve(rate=0.02):
    return InterpolatedYoYInflationCurve(REFERENCE, [BASE, Date(1, 1, 2030)], [rate, rate], Frequency.Monthly, ACT365)


@pytest.mark.parametrize("build, message", [
    (lambda: MultiplicativePriceSeasonality(BASE, Frequency.Annual, [1.0]),
     r"bad frequency specified: Annual, only semi-annual through daily permitted\.$"),
    (lambda: MultiplicativePriceSeasonality(BASE, Frequency.Monthly, [1.0] * 13),
     r"For frequency Monthly require multiple of 12 factors 13 were given\.$"),
    (lambda: MultiplicativePriceSeasonality(BASE, Frequency.Quarterly, [1.0] * 6),
     r"For frequency Quarterly require multiple of 4 factors 6 were given\.$"),
    (lambda: MultiplicativePriceSeasonality(BASE, Frequency.Monthly, []), r"no seasonality factors given$"),
    (lambda: KerkhofSeasonality(BASE, [1.0] * 11), r"12 monthly seasonal factors needed for Kerkhof Seasonality: got 11$"),
    (lambda: KerkhofSeasonality(BASE, [1.0] * 24), r"12 monthly seasonal factors needed for Kerkhof Seasonality: got 24$"),
], ids=["annual", "monthly_13", "quarterly_6", "empty", "kerkhof_11", "kerkhof_24"])
def test_construction_errors(build, message):
    with pytest.raises(orvane.OrvaneError, match=LOCATED + message):
        build()


@pytest.mark.parametrize("frequency, factors, to, expected", [
    (Frequency.Monthly, FACTORS, Date(1, 1, 2024), 0),
    (Frequency.Monthly, FACTORS, Date(15, 3, 2024), 2),
    (Frequency.Monthly, FACTORS, Date(15, 3, 2025), 2),
    (Frequency.Monthly, FACTORS, Date(15, 12, 2023), 11),
    (Frequency.Monthly, FACTORS, Date(31, 12, 2031), 11),
    (Frequency.Monthly, FACTORS + [2.0 + k for k in range(12)], Date(1, 2, 2025), 13),
    (Frequency.Monthly, FACTORS + [2.0 + k for k in range(12)], Date(15, 12, 2023), 23),
    (Frequency.Quarterly, FACTORS[:4], Date(15, 5, 2024), 1),
    (Frequency.Quarterly, FACTORS[:8], Date(15, 5, 2025), 5),
    (Frequency.Quarterly, FACTORS[:4], Date(15, 11, 2023), 3),
    (Frequency.Semiannual, FACTORS[:2], Date(1, 8, 2024), 1),
], ids=["anchor", "march", "march_next_year", "december_before", "december_2031", "month_13_of_24",
        "wrap_back_24", "quarter_2", "quarter_6_of_8", "quarter_before", "second_half"])
def test_multiplicative_factor_counts_periods_from_the_anchor(frequency, factors, to, expected):
    seasonality = MultiplicativePriceSeasonality(Date(1, 1, 2024), frequency, factors)
    assert seasonality.seasonality_factor(to) == factors[expected]


def test_accessors_copy_what_was_given():
    seasonality = MultiplicativePriceSeasonality(Date(1, 1, 2024), Frequency.Quarterly, FACTORS[:8])
    assert seasonality.seasonality_base_date() == Date(1, 1, 2024)
    assert seasonality.frequency() == Frequency.Quarterly
    assert seasonality.seasonality_factors() == FACTORS[:8]
    kerkhof = KerkhofSeasonality(Date(10, 3, 2024), FACTORS)
    assert isinstance(kerkhof, MultiplicativePriceSeasonality)
    assert (kerkhof.seasonality_base_date(), kerkhof.frequency()) == (Date(10, 3, 2024), Frequency.Monthly)
    assert kerkhof.seasonality_factors() == FACTORS
    assert KerkhofSeasonality.__doc__.splitlines()[0] == (
        "Monthly cumulative Kerkhof correction for zero inflation; YoY curves reject it.")


@pytest.mark.parametrize("anchor, to, expected", [
    (Date(1, 1, 2024), Date(31, 1, 2030), 1.0),
    (Date(1, 1, 2024), Date(15, 3, 2024), FACTORS[1] * FACTORS[2]),
    (Date(1, 1, 2024), Date(15, 3, 2031), FACTORS[1] * FACTORS[2]),
    (Date(10, 3, 2024), Date(15, 1, 2024), 1.0 / (FACTORS[1] * FACTORS[2])),
    (Date(10, 3, 2024), Date(15, 1, 2019), 1.0 / (FACTORS[1] * FACTORS[2])),
], ids=["anchor_month", "march", "march_other_year", "january_before_march_anchor", "year_plays_no_part"])
def test_kerkhof_factor_accumulates_months_from_the_anchor(anchor, to, expected):
    assert KerkhofSeasonality(anchor, FACTORS).seasonality_factor(to) == pytest.approx(expected, rel=1e-15)


def test_multiplicative_correction_changes_date_reads_only():
    curve = zero_curve()
    plain = curve.zero_rate_date(Date(15, 3, 2024))
    t = ACT365.year_fraction(REFERENCE, Date(1, 3, 2024))
    curve.set_seasonality(MultiplicativePriceSeasonality(BASE, Frequency.Monthly, FACTORS))
    assert curve.has_seasonality() is True
    # (1 + r) (f(March) / f(January))^(1/T) - 1, T the years from the base date
    years = ACT365.year_fraction(BASE, Date(1, 3, 2024))
    expected = 1.02 * (FACTORS[2] / FACTORS[0]) ** (1.0 / years) - 1.0
    assert curve.zero_rate_date(Date(15, 3, 2024)) == pytest.approx(expected, rel=1e-14)
    assert curve.zero_rate(t) == plain
    curve.set_seasonality(None)
    assert curve.has_seasonality() is False
    assert curve.zero_rate_date(Date(15, 3, 2024)) == plain


QUARTERS = [1.0, 0.99, 1.02, 0.97]


def rpi_forecasts(seasonality):
    """UK RPI fixings of 2024 and 2025 forecast off a flat 2% monthly curve based 1 February 2023."""
    settings = orvane.Settings()
    settings.set_evaluation_date(Date(15, 3, 2023))
    rpi = ZeroInflationIndex.uk_rpi(settings)
    rpi.add_fixing(Date(1, 2, 2023), 100.0)
    curve = InterpolatedZeroInflationCurve(Date(15, 3, 2023), [Date(1, 2, 2023), Date(1, 1, 2030)], [0.02, 0.02],
                                           Frequency.Monthly, ACT365)
    if seasonality is not None:
        curve.set_seasonality(seasonality)
    rpi.link_to(curve)
    return [rpi.fixing(Date(15, m, y)) for y in (2024, 2025) for m in range(1, 13)]


@pytest.mark.parametrize("frequency, factors, by_month", [
    (Frequency.Quarterly, QUARTERS, [QUARTERS[m // 3] for m in range(12)]),
    (Frequency.Monthly, [f for f in QUARTERS for _ in range(3)], [QUARTERS[m // 3] for m in range(12)]),
    (Frequency.Semiannual, [1.01, 0.99], [1.0] * 6 + [0.99 / 1.01] * 6),
], ids=["quarterly", "monthly", "semiannual"])
def test_multiplicative_factor_moves_each_fixing_by_its_period_factor(frequency, factors, by_month):
    plain = rpi_forecasts(None)
    seasonal = rpi_forecasts(MultiplicativePriceSeasonality(Date(1, 1, 2023), frequency, factors))
    ratios = [s / p for s, p in zip(seasonal, plain)]
    assert ratios == pytest.approx(by_month * 2, rel=1e-12)


def test_monthly_factors_on_a_monthly_curve_keep_their_fixings():
    fixings = rpi_forecasts(MultiplicativePriceSeasonality(Date(1, 1, 2023), Frequency.Monthly,
                                                           [f for f in QUARTERS for _ in range(3)]))
    assert (fixings[6], fixings[22]) == (104.89582977959076, 102.43021802891832)


def test_kerkhof_correction_changes_date_reads_only():
    curve = zero_curve()
    plain = curve.zero_rate_date(Date(15, 3, 2024))
    t = ACT365.year_fraction(REFERENCE, Date(1, 3, 2024))
    curve.set_seasonality(KerkhofSeasonality(BASE, FACTORS))
    # (1 + r) K^(1/T) - 1, K the February and March factors, T from the base month's first day
    years = ACT365.year_fraction(BASE, Date(1, 3, 2024))
    expected = 1.02 * (FACTORS[1] * FACTORS[2]) ** (1.0 / years) - 1.0
    assert curve.zero_rate_date(Date(15, 3, 2024)) == pytest.approx(expected, rel=1e-14)
    assert curve.zero_rate_date(Date(15, 3, 2024)) != plain
    assert curve.zero_rate(t) == plain


def test_a_refused_set_leaves_the_curve_as_it_was():
    # 24 factors whose second year differs at the end of the base period
    inconsistent = MultiplicativePriceSeasonality(BASE, Frequency.Monthly, [1.0] * 12 + [1.1] + [1.0] * 11)
    message = (r"seasonality is inconsistent with inflation term structure, factors 1 and later factor 1\.1, "
               r"1 years later from inflation curve with base date at 2023-01-31$")
    curve = zero_curve()
    plain = curve.zero_rate_date(Date(15, 3, 2024))
    with pytest.raises(orvane.OrvaneError, match=LOCATED + message):
        curve.set_seasonality(inconsistent)
    assert curve.has_seasonality() is False
    assert curve.zero_rate_date(Date(15, 3, 2024)) == plain
    curve.set_seasonality(MultiplicativePriceSeasonality(BASE, Frequency.Monthly, FACTORS))
    corrected = curve.zero_rate_date(Date(15, 3, 2024))
    with pytest.raises(orvane.OrvaneError, match=LOCATED + message):
        curve.set_seasonality(inconsistent)
    assert curve.has_seasonality() is True
    assert curve.zero_rate_date(Date(15, 3, 2024)) == corrected


def test_consistent_multi_year_set_is_accepted():
    curve = zero_curve()
    curve.set_seasonality(MultiplicativePriceSeasonality(BASE, Frequency.Monthly, FACTORS + FACTORS))
    assert curve.has_seasonality() is True


def test_kerkhof_on_a_yoy_curve_fails_date_reads_until_cleared():
    curve = yoy_curve()
    t = ACT365.year_fraction(REFERENCE, Date(1, 3, 2024))
    plain = curve.yoy_rate_date(Date(15, 3, 2024))
    curve.set_seasonality(KerkhofSeasonality(BASE, FACTORS))
    assert curve.has_seasonality() is True
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "Seasonal Kerkhof model is not defined on YoY rates$"):
        curve.yoy_rate_date(Date(15, 3, 2024))
    assert curve.yoy_rate(t) == plain
    curve.set_seasonality(None)
    assert curve.yoy_rate_date(Date(15, 3, 2024)) == plain


def test_yearly_factors_leave_yoy_rates_unchanged():
    curve = yoy_curve()
    plain = curve.yoy_rate_date(Date(15, 3, 2024))
    curve.set_seasonality(MultiplicativePriceSeasonality(BASE, Frequency.Monthly, FACTORS))
    assert curve.yoy_rate_date(Date(15, 3, 2024)) == pytest.approx(plain, rel=1e-15)


def test_set_seasonality_checks_its_argument():
    curve = zero_curve()
    curve.set_seasonality(None)
    assert curve.has_seasonality() is False
    with pytest.raises(TypeError, match="seasonality"):
        curve.set_seasonality(FACTORS)
    with pytest.raises(TypeError):
        curve.set_seasonality()


def test_null_date_is_refused(testing):
    d = testing.DateCopy
    multiplicative = testing.MultiplicativePriceSeasonalityCopy(d(1, 1, 2024), testing.FrequencyCopy.Monthly, FACTORS)
    kerkhof = testing.KerkhofSeasonalityCopy(d(1, 1, 2024), FACTORS)
    for seasonality in (multiplicative, kerkhof):
        with pytest.raises(orvane.OrvaneError):
            seasonality.seasonality_factor(testing.null_date())
    curve = testing.InterpolatedZeroInflationCurveCopy(
        d(1, 2, 2023), [d(1, 1, 2023), d(1, 1, 2030)], [0.02, 0.02], testing.FrequencyCopy.Monthly,
        testing.DayCounterCopy.actual365_fixed())
    curve.set_seasonality(multiplicative)
    with pytest.raises(orvane.OrvaneError):
        curve.zero_rate_date(testing.null_date())
