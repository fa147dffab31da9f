"""Inflation indexes: names, history in the Settings, forecasts off a linked curve, the ratio form."""
import inspect
import math
import sys

import pytest

import orvane
from orvane import Settings
from orvane.indexes import CpiInterpolationType, YoYInflationIndex, ZeroInflationIndex
from orvane.termstructures import InterpolatedYoYInflationCurve, InterpolatedZeroInflationCurve
from orvane.time import Date, DayCounter, Frequency, Period

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
ACT365 = DayCounter.actual365_fixed()


def evaluated(date):
    s = Settings()
    s.set_evaluation_date(date)
    return s


def quoted_yoy(settings):
    return YoYInflationIndex("YY_HICP", "EU", "EU", False, Frequency.Monthly, Period(1, "Months"),
                             "European Euro", "EUR", 978, "", "", 100, settings)


def flat_zero_curve(rate, base=Date(1, 1, 2023), reference=Date(15, 2, 2024)):
    return InterpolatedZeroInflationCurve(reference, [base, Date(1, 1, 2030)], [rate, rate], Frequency.Monthly, ACT365)


@pytest.mark.parametrize("make, name", [
    (ZeroInflationIndex.uk_rpi, "UK RPI"),
    (ZeroInflationIndex.uk_hicp, "UK HICP"),
    (ZeroInflationIndex.eu_hicp, "EU HICP"),
], ids=["uk_rpi", "uk_hicp", "eu_hicp"])
def test_ready_made_indexes_carry_their_names(make, name):
    index = make(Settings())
    assert index.name() == name
    assert repr(index) == f"ZeroInflationIndex({name})"


def test_ratio_form_keeps_the_very_underlying_object():
    rpi = ZeroInflationIndex.uk_rpi(Settings())
    ratio = YoYInflationIndex.from_underlying(rpi)
    assert ratio.name() == "UK YYR_RPI"
    assert repr(ratio) == "YoYInflationIndex(UK YYR_RPI)"
    assert ratio.ratio() is True
    assert ratio.underlying_index() is rpi
    quoted = quoted_yoy(Settings())
    assert quoted.name() == "EU YY_HICP"
    assert quoted.ratio() is False
    assert quoted.underlying_index() is None


def test_zero_index_is_built_only_by_its_static_methods():
    with pytest.raises(TypeError):
        ZeroInflationIndex()


def test_a_fixing_is_stored_for_its_whole_period():
    rpi = ZeroInflationIndex.uk_rpi(evaluated(Date(15, 5, 2024)))
    rpi.add_fixing(Date(15, 3, 2024), 350.0)
    assert all(rpi.fixing(Date(day, 3, 2024)) == 350.0 for day in range(1, 32))
    assert rpi.fixing(Date(31, 3, 2024), True) == 350.0
    assert rpi.last_fixing_date() == Date(1, 3, 2024)
    rpi.add_fixing(Date(2, 3, 2024), 350.0)  # the same figure again is accepted
    with pytest.raises(orvane.OrvaneError,
                       match=LOCATED + r"duplicated fixing 351 on .+ while 350 is already present$"):
        rpi.add_fixing(Date(20, 3, 2024), 351.0)
    assert rpi.fixing(Date(20, 3, 2024)) == 350.0
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"Missing UK RPI fixing for 2024-02-01$"):
        rpi.fixing(Date(10, 2, 2024))


def test_history_is_shared_by_name_within_one_settings():
    s = evaluated(Date(15, 5, 2024))
    ZeroInflationIndex.uk_rpi(s).add_fixing(Date(1, 3, 2024), 350.0)
    assert ZeroInflationIndex.uk_rpi(s).fixing(Date(9, 3, 2024)) == 350.0
    with pytest.raises(orvane.OrvaneError, match="no fixings stored for UK RPI$"):
        ZeroInflationIndex.uk_rpi(Settings()).last_fixing_date()
    with pytest.raises(orvane.OrvaneError, match="no fixings stored for UK HICP$"):
        ZeroInflationIndex.uk_hicp(s).last_fixing_date()


def test_ratio_fixing_reads_the_underlying_a_year_apart():
    s = evaluated(Date(15, 5, 2024))
    rpi = ZeroInflationIndex.uk_rpi(s)
    rpi.add_fixing(Date(1, 3, 2023), 100.0)
    rpi.add_fixing(Date(1, 3, 2024), 105.0)
    ratio = YoYInflationIndex.from_underlying(rpi)
    assert ratio.fixing(Date(15, 3, 2024)) == pytest.approx(0.05, rel=1e-14)
    ratio.add_fixing(Date(15, 3, 2024), 0.9)  # stored under "UK YYR_RPI", never read
    assert ratio.fixing(Date(15, 3, 2024)) == pytest.approx(0.05, rel=1e-14)
    assert ratio.last_fixing_date() == Date(1, 3, 2024)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"Missing UK RPI fixing for 2024-02-01$"):
        ratio.fixing(Date(1, 2, 2024))


def test_quoted_yoy_index_keeps_its_own_history():
    index = quoted_yoy(evaluated(Date(15, 5, 2024)))
    index.add_fixing(Date(10, 3, 2024), 0.024)
    assert index.fixing(Date(25, 3, 2024)) == 0.024
    assert index.last_fixing_date() == Date(1, 3, 2024)


@pytest.mark.parametrize("call", [
    lambda i: i.fixing(Date(15, 3, 2024)),
    lambda i: i.needs_forecast(Date(15, 3, 2024)),
], ids=["fixing", "needs_forecast"])
@pytest.mark.parametrize("make", [ZeroInflationIndex.uk_rpi, quoted_yoy,
                                  lambda s: YoYInflationIndex.from_underlying(ZeroInflationIndex.uk_rpi(s))],
                         ids=["zero", "quoted", "ratio"])
def test_reads_need_an_evaluation_date(make, call):
    with pytest.raises(orvane.OrvaneError,
                       match=LOCATED + "no evaluation date set: an index fixing needs a reference date$"):
        call(make(Settings()))


def test_needs_forecast_turns_false_once_the_latest_period_is_stored():
    rpi = ZeroInflationIndex.uk_rpi(evaluated(Date(15, 4, 2024)))  # latest publishable period: March 2024
    assert rpi.needs_forecast(Date(28, 2, 2024)) is False
    assert rpi.needs_forecast(Date(1, 4, 2024)) is True
    assert rpi.needs_forecast(Date(15, 3, 2024)) is True
    rpi.add_fixing(Date(1, 3, 2024), 350.0)
    assert rpi.needs_forecast(Date(15, 3, 2024)) is False
    assert YoYInflationIndex.from_underlying(rpi).needs_forecast(Date(15, 3, 2024)) is False


def test_forecast_compounds_the_base_fixing_at_the_curve_zero_rate():
    rpi = ZeroInflationIndex.uk_rpi(evaluated(Date(15, 2, 2024)))
    rpi.add_fixing(Date(1, 1, 2023), 100.0)
    rpi.link_to(flat_zero_curve(0.02))
    # one Actual/365 year from 1 January 2023 to 1 January 2024 at 2%
    assert rpi.fixing(Date(15, 1, 2024)) == pytest.approx(102.0, rel=1e-14)
    assert rpi.fixing(Date(15, 1, 2024), True) == rpi.fixing(Date(15, 1, 2024))


def test_forecast_follows_link_to():
    rpi = ZeroInflationIndex.uk_rpi(evaluated(Date(15, 2, 2024)))
    rpi.add_fixing(Date(1, 1, 2023), 100.0)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "empty Handle cannot be dereferenced$"):
        rpi.fixing(Date(15, 1, 2024))
    first = flat_zero_curve(0.02)
    rpi.link_to(first)
    assert rpi.fixing(Date(15, 1, 2024)) == pytest.approx(102.0, rel=1e-14)
    rpi.link_to(flat_zero_curve(0.03))
    assert rpi.fixing(Date(15, 1, 2024)) == pytest.approx(103.0, rel=1e-14)
    del first  # the index keeps what it is linked to, not its caller's object
    assert rpi.fixing(Date(15, 1, 2024)) == pytest.approx(103.0, rel=1e-14)


def test_linked_curve_is_kept_alive_by_the_index():
    rpi = ZeroInflationIndex.uk_rpi(evaluated(Date(15, 2, 2024)))
    rpi.add_fixing(Date(1, 1, 2023), 100.0)
    rpi.link_to(flat_zero_curve(0.02))  # the temporary curve object is gone at once
    assert rpi.fixing(Date(15, 1, 2025)) == pytest.approx(100.0 * 1.02 ** (731 / 365), rel=1e-14)


def test_base_date_in_the_forecast_region_is_refused():
    rpi = ZeroInflationIndex.uk_rpi(evaluated(Date(15, 2, 2024)))
    rpi.link_to(flat_zero_curve(0.02, base=Date(1, 3, 2024), reference=Date(15, 3, 2024)))
    with pytest.raises(orvane.OrvaneError,
                       match=LOCATED + r"UK RPI index fixing at base date 2024-03-01 is not available$"):
        rpi.fixing(Date(1, 6, 2024))


def test_yoy_forecast_reads_the_linked_curve_at_the_period_start():
    index = quoted_yoy(evaluated(Date(15, 2, 2024)))
    curve = InterpolatedYoYInflationCurve(Date(15, 2, 2024), [Date(1, 1, 2024), Date(1, 1, 2026)], [0.02, 0.04],
                                          Frequency.Monthly, ACT365)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "empty Handle cannot be dereferenced$"):
        index.fixing(Date(20, 1, 2025))
    index.link_to(curve)
    assert index.fixing(Date(20, 1, 2025)) == pytest.approx(curve.yoy_rate_date(Date(1, 1, 2025)), rel=1e-15)
    assert index.fixing(Date(20, 1, 2025)) == pytest.approx(0.02 + 0.02 * 366 / 731, rel=1e-14)


@pytest.mark.parametrize("wrong", [
    lambda: InterpolatedYoYInflationCurve(Date(15, 2, 2024), [Date(1, 1, 2024), Date(1, 1, 2026)], [0.02, 0.04],
                                          Frequency.Monthly, ACT365),
    lambda: None,
], ids=["yoy_curve", "none"])
def test_zero_index_links_only_to_zero_curves(wrong):
    with pytest.raises(TypeError):
        ZeroInflationIndex.uk_rpi(Settings()).link_to(wrong())


def test_yoy_index_links_only_to_yoy_curves():
    with pytest.raises(TypeError):
        quoted_yoy(Settings()).link_to(flat_zero_curve(0.02))


# A stored NaN would poison every later fixing or forecast through it and could
# never be replaced: add_fixing refuses non-finite values and stores nothing.
@pytest.mark.parametrize("value", [math.nan, math.inf, -math.inf], ids=["nan", "inf", "-inf"])
@pytest.mark.parametrize("make", [ZeroInflationIndex.uk_rpi, quoted_yoy], ids=["zero", "yoy"])
def test_non_finite_fixing_is_refused_and_nothing_stored(make, value):
    index = make(evaluated(Date(15, 5, 2024)))
    with pytest.raises(orvane.OrvaneError, match="^fixing must be finite$"):
        index.add_fixing(Date(15, 3, 2024), value)
    with pytest.raises(orvane.OrvaneError, match="no fixings stored for"):
        index.last_fixing_date()
    index.add_fixing(Date(15, 3, 2024), 1.5)
    assert index.fixing(Date(15, 3, 2024)) == 1.5


def test_yoy_constructor_checks_its_argument_types():
    s = Settings()
    with pytest.raises(OverflowError):
        YoYInflationIndex("YY", "EU", "EU", False, Frequency.Monthly, Period(1, "Months"),
                          "European Euro", "EUR", 2 ** 31, "", "", 100, s)
    with pytest.raises(TypeError, match="revised"):
        YoYInflationIndex("YY", "EU", "EU", 0, Frequency.Monthly, Period(1, "Months"),
                          "European Euro", "EUR", 978, "", "", 100, s)
    with pytest.raises(TypeError, match="forecast_todays_fixing"):
        ZeroInflationIndex.uk_rpi(s).fixing(Date(1, 1, 2024), 1)


@pytest.mark.parametrize("call", [
    lambda i, d: i.fixing(d),
    lambda i, d: i.needs_forecast(d),
    lambda i, d: i.add_fixing(d, 1.0),
], ids=["fixing", "needs_forecast", "add_fixing"])
@pytest.mark.parametrize("form", ["zero", "quoted", "ratio"])
def test_null_date_is_refused(testing, form, call):
    # Only a binding can hand out a null Date: the test module's copies of
    # the index classes take the one its hook makes.
    s = testing.SettingsCopy()
    s.set_evaluation_date(testing.DateCopy(15, 5, 2024))
    rpi = testing.ZeroInflationIndexCopy.uk_rpi(s)
    index = {
        "zero": lambda: rpi,
        "quoted": lambda: testing.YoYInflationIndexCopy(
            "YY_HICP", "EU", "EU", False, testing.FrequencyCopy.Monthly, testing.PeriodCopy(1, "Months"),
            "European Euro", "EUR", 978, "", "", 100, s),
        "ratio": lambda: testing.YoYInflationIndexCopy.from_underlying(rpi),
    }[form]()
    with pytest.raises(orvane.OrvaneError):
        call(index, testing.null_date())
    with pytest.raises(orvane.OrvaneError, match="no fixings stored for"):
        index.last_fixing_date()


def ratio_over_stored(index, date):
    index.add_fixing(date, 100.0)  # so that the read reaches the year step
    return YoYInflationIndex.from_underlying(index).fixing(date)


@pytest.mark.parametrize("evaluation, date, call", [
    # the evaluation date less the availability lag leaves 1901
    (Date(10, 1, 1901), Date(15, 1, 1901), lambda i, d: i.needs_forecast(d)),
    (Date(10, 1, 1901), Date(15, 1, 1901), lambda i, d: i.fixing(d)),
    # the ratio form's one-year step back leaves 1901
    (Date(15, 5, 2024), Date(15, 6, 1901), ratio_over_stored),
], ids=["needs_forecast_lag", "fixing_lag", "ratio_year_step"])
def test_date_steps_out_of_range_are_refused(evaluation, date, call):
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"Date's serial number \(\d+\) outside allowed range"):
        call(ZeroInflationIndex.uk_rpi(evaluated(evaluation)), date)


def test_cpi_interpolation_type_members():
    flat, linear = CpiInterpolationType.Flat, CpiInterpolationType.Linear
    assert CpiInterpolationType.Linear is linear  # one cached member
    assert (int(flat), int(linear)) == (0, 1)
    assert (repr(flat), str(linear)) == ("CpiInterpolationType.Flat", "CpiInterpolationType.Linear")
    assert flat == 0 and linear == 1 and linear != flat
    assert not (linear == 257)
    assert linear != "Linear"
    with pytest.raises(TypeError):
        flat < linear
    with pytest.raises(TypeError):
        hash(flat)
    with pytest.raises(TypeError):
        CpiInterpolationType()


def test_signatures_and_docstrings():
    assert ZeroInflationIndex.uk_rpi.__doc__.splitlines()[0] == (
        "Return the UK Retail Price Index: monthly, one-month availability lag.")
    assert ZeroInflationIndex.fixing.__text_signature__ == "($self, fixing_date, forecast_todays_fixing=False)"
    assert list(inspect.signature(YoYInflationIndex).parameters) == [
        "family_name", "region_name", "region_code", "revised", "frequency", "availability_lag", "currency_name",
        "currency_code", "currency_numeric_code", "currency_symbol", "currency_fraction_symbol",
        "currency_fractions_per_unit", "settings"]
    assert ZeroInflationIndex.__module__ == "orvane.indexes"
    names = orvane.indexes.__all__
    assert names[names.index("SwapIndex") + 1:][:3] == ["CpiInterpolationType", "ZeroInflationIndex",
                                                        "YoYInflationIndex"]


def test_ratio_index_releases_its_underlying():
    rpi = ZeroInflationIndex.uk_rpi(Settings())
    before = sys.getrefcount(rpi)
    ratio = YoYInflationIndex.from_underlying(rpi)
    assert sys.getrefcount(rpi) == before + 1
    del ratio
    assert sys.getrefcount(rpi) == before
