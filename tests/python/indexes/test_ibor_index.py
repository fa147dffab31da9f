"""The IBOR index family: base class, families, fixings and dates."""
import inspect

import pytest

import orvane
from orvane import Settings
from orvane.indexes import (
    Currency,
    CustomIborIndex,
    EurLibor,
    Euribor,
    GbpLibor,
    IborIndex,
    JpyLibor,
    OvernightIndex,
    UsdLibor,
)
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Period

LOCATED = r"^core/[\w/]+\.cpp:\d+: "


def general(settings, curve=None, calendar=None, name="Test"):
    return IborIndex(name, Period(3, "Months"), 2, Currency.eur(), calendar or Calendar.target(),
                     BusinessDayConvention.ModifiedFollowing, True, DayCounter.actual360(), curve, settings)


def test_every_family_is_an_ibor_index(settings, curve):
    made = [
        general(settings),
        CustomIborIndex("C", Period(3, "Months"), 2, Currency.usd(), Calendar.target(), Calendar.target(),
                        Calendar.target(), BusinessDayConvention.Following, False, DayCounter.actual360(), None,
                        settings),
        Euribor(Period(6, "Months"), curve, settings),
        EurLibor(Period(3, "Months"), None, settings),
        GbpLibor(Period(3, "Months"), None, settings),
        JpyLibor(Period(3, "Months"), None, settings),
        UsdLibor(Period(3, "Months"), None, settings),
        Euribor.six_months(curve, settings),
        Euribor.three_months(curve, settings),
    ]
    for index in made:
        assert isinstance(index, IborIndex) and not isinstance(index, OvernightIndex)
        assert index.tenor() in (Period(3, "Months"), Period(6, "Months"))
    assert type(made[-1]) is Euribor
    for cls in (Euribor, EurLibor, GbpLibor, JpyLibor, UsdLibor, CustomIborIndex):
        assert cls.__module__ == "orvane.indexes"
        with pytest.raises(TypeError):
            type("Sub", (cls,), {})


def test_euribor_six_months(settings, curve):
    e = Euribor.six_months(curve, settings)
    assert e.name() == "Euribor6M Actual/360"
    assert e.tenor() == Period(6, "Months")
    assert e.currency().code() == Currency.eur().code()
    assert e.business_day_convention() is BusinessDayConvention.ModifiedFollowing and e.end_of_month()
    with pytest.raises(TypeError):
        Euribor.six_months(None, settings)


def test_family_tenor_rules(settings):
    weeks = Euribor(Period(2, "Weeks"), None, settings)
    assert weeks.business_day_convention() is BusinessDayConvention.Following and not weeks.end_of_month()
    for cls in (Euribor, GbpLibor, UsdLibor):
        with pytest.raises(orvane.OrvaneError, match=LOCATED + r"for daily tenors \(1D\) dedicated DailyTenor"):
            cls(Period(1, "Days"), None, settings)


def test_signatures_and_docs():
    assert str(inspect.signature(Euribor)) == "(tenor, curve, settings)"
    assert str(inspect.signature(IborIndex.fixing)) == "(self, /, fixing_date, forecast_todays_fixing)"
    assert str(inspect.signature(IborIndex)).startswith("(family_name, tenor, settlement_days, currency,")
    assert IborIndex.__doc__.startswith("A general Inter-Bank-Offered-Rate index, spelling out every convention.")
    assert Euribor.__doc__.startswith("The Euribor IBOR index family.")
    assert Euribor.six_months.__doc__.startswith("Return the 6-month Euribor index forwarding off curve.")


def test_fixing_requires_both_arguments(settings, curve):
    for index in (general(settings), Euribor.six_months(curve, settings)):
        with pytest.raises(TypeError):
            index.fixing(Date(13, 3, 2024))


def test_fixings_are_shared_by_name_on_one_settings_only(settings):
    a, b = general(settings), general(settings)
    other = general(Settings())
    a.add_fixing(Date(13, 3, 2024), 0.031)
    assert b.fixing(Date(13, 3, 2024), False) == 0.031
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "no evaluation date set"):
        other.fixing(Date(13, 3, 2024), False)
    other_settings = Settings()
    other_settings.set_evaluation_date(Date(15, 3, 2024))
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "Missing Test3M Actual/360 fixing for "):
        general(other_settings).fixing(Date(13, 3, 2024), False)


def test_family_fixing_reads_the_same_index_as_the_base(settings, curve):
    e = Euribor.six_months(curve, settings)
    e.add_fixing(Date(13, 3, 2024), 0.04)
    assert e.fixing(Date(13, 3, 2024), False) == IborIndex.fixing(e, Date(13, 3, 2024), False) == 0.04
    forecast = e.fixing(Date(19, 3, 2024), False)
    assert forecast == IborIndex.fixing(e, Date(19, 3, 2024), False)
    assert 0.02 < forecast < 0.04


def test_forecast_and_empty_handle(settings, curve):
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "null term structure set to this instance of"):
        general(settings).fixing(Date(20, 3, 2024), False)
    index = general(settings, curve)
    start = index.value_date(Date(20, 3, 2024))
    end = index.maturity_date(start)
    tau = DayCounter.actual360().year_fraction(start, end)
    expected = (curve.discount_date(start) / curve.discount_date(end) - 1) / tau
    assert index.fixing(Date(20, 3, 2024), False) == pytest.approx(expected, rel=1e-12)


@pytest.mark.parametrize("value", [float("nan"), float("inf"), -float("inf")])
def test_non_finite_fixing_is_refused(settings, value):
    index = general(settings)
    with pytest.raises(orvane.OrvaneError) as info:
        index.add_fixing(Date(13, 3, 2024), value)
    assert str(info.value) == "fixing must be finite"
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "Missing"):
        index.fixing(Date(13, 3, 2024), False)


def test_fixing_date_checks(settings):
    index = general(settings)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"Date \{ serial_number: 45367 \} is not a valid fixing date$"):
        index.add_fixing(Date(16, 3, 2024), 0.03)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"Date \{ serial_number: 45367 \} is not a valid fixing date$"):
        index.value_date(Date(16, 3, 2024))
    index.add_fixing(Date(13, 3, 2024), 0.03)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "duplicated fixing"):
        index.add_fixing(Date(13, 3, 2024), 0.05)


def test_value_and_fixing_dates_are_inverse(settings):
    index = general(settings)
    for d in (Date(13, 3, 2024), Date(28, 3, 2024), Date(2, 1, 2025)):
        v = index.value_date(d)
        assert v != d and index.fixing_date(v) == d
    assert index.value_date(Date(15, 3, 2024)) == Date(19, 3, 2024)
    assert index.maturity_date(Date(19, 3, 2024)) == Date(19, 6, 2024)


def test_retained_calendars_keep_their_guard(settings):
    china = Calendar.china()
    index = general(settings, calendar=china)
    assert index.fixing_calendar() == china
    with pytest.raises(orvane.OrvaneError, match=r"^cannot .* tabulated only through"):
        index.fixing_calendar().is_business_day(Date(1, 6, 2190))
    # the core index rolls on the guarded calendar: a year past its tables is a clean error
    with pytest.raises(orvane.OrvaneError, match=r"tabulated only through"):
        index.value_date(Date(1, 6, 2190))
    e = Euribor(Period(3, "Months"), None, settings)
    assert e.fixing_calendar() == Calendar.target()
    assert e.fixing_calendar().is_business_day(Date(2, 6, 2190))


def test_settlement_days_is_unsigned(settings):
    with pytest.raises(OverflowError):
        IborIndex("X", Period(3, "Months"), -1, Currency.eur(), Calendar.target(),
                  BusinessDayConvention.Following, False, DayCounter.actual360(), None, settings)
    with pytest.raises(TypeError, match="convention"):
        IborIndex("X", Period(3, "Months"), 2, Currency.eur(), Calendar.target(), 1, False,
                  DayCounter.actual360(), None, settings)


def test_curve_argument_accepts_any_curve_or_none(settings):
    with pytest.raises(TypeError, match="curve"):
        Euribor(Period(3, "Months"), 0.03, settings)


def test_a_python_subclass_of_ibor_index_is_built_and_accepted(settings):
    from orvane.termstructures import DepositRateHelper

    class MyIndex(IborIndex):
        def label(self):
            return "my " + self.name()

    index = MyIndex("Mine", Period(3, "Months"), 2, Currency.eur(), Calendar.target(),
                    BusinessDayConvention.ModifiedFollowing, True, DayCounter.actual360(), None, settings)
    assert type(index) is MyIndex and index.label() == "my Mine3M Actual/360"
    assert DepositRateHelper.from_rate(0.03, index).maturity_date() == Date(19, 6, 2024)
