"""BMAIndex: weekly fixing dates, history kept in the Settings, forecasts off its curve."""
import inspect
import math

import pytest

import orvane
from orvane.indexes import BMAIndex
from orvane.time import Calendar, Date

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
PAST_WEDNESDAY, NEXT_WEDNESDAY = Date(13, 3, 2024), Date(20, 3, 2024)  # around Friday 15 March 2024


def test_forecast_needs_a_curve_history_does_not(settings, curve):
    bare = BMAIndex(None, settings)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "BMA forecasting curve is empty$"):
        bare.fixing(NEXT_WEDNESDAY)
    bare.add_fixing(PAST_WEDNESDAY, 0.031)
    assert bare.past_fixing(PAST_WEDNESDAY) == 0.031
    assert bare.fixing(PAST_WEDNESDAY) == 0.031
    # a flat 3% continuous curve forecasts the weekly simple rate, Actual/Actual
    forecast = BMAIndex(curve, settings).fixing(NEXT_WEDNESDAY)
    assert forecast == pytest.approx((math.exp(0.03 * 7 / 365) - 1.0) * 366 / 7, rel=1e-12)
    assert BMAIndex(curve, settings).fixing(NEXT_WEDNESDAY, True) == forecast


def test_history_is_shared_through_settings_and_cleared(settings):
    index = BMAIndex(None, settings)
    other = BMAIndex(None, settings)
    index.add_fixing(PAST_WEDNESDAY, 0.031)
    assert other.has_historical_fixing(PAST_WEDNESDAY)
    assert not BMAIndex(None, orvane.Settings()).has_historical_fixing(PAST_WEDNESDAY)
    assert not index.has_historical_fixing(Date(14, 3, 2024))  # no validity check, just absent
    other.clear_fixings()
    assert index.past_fixing(PAST_WEDNESDAY) is None
    assert not index.has_historical_fixing(PAST_WEDNESDAY)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "Missing .* fixing for"):
        index.fixing(PAST_WEDNESDAY)


@pytest.mark.parametrize("value", [math.nan, math.inf, -math.inf])
def test_non_finite_fixing_is_refused_before_the_history(settings, value):
    index = BMAIndex(None, settings)
    with pytest.raises(orvane.OrvaneError, match="^fixing must be finite$"):
        index.add_fixing(PAST_WEDNESDAY, value)
    assert index.past_fixing(PAST_WEDNESDAY) is None


def test_fixing_dates(settings):
    index = BMAIndex(None, settings)
    assert index.is_valid_fixing_date(PAST_WEDNESDAY)
    assert not index.is_valid_fixing_date(Date(14, 3, 2024))
    # Christmas 2024 is a Wednesday: the week's fixing moves to Thursday
    assert not index.is_valid_fixing_date(Date(25, 12, 2024))
    assert index.is_valid_fixing_date(Date(26, 12, 2024))
    assert index.value_date(PAST_WEDNESDAY) == Date(14, 3, 2024)
    assert index.maturity_date(Date(14, 3, 2024)) == Date(21, 3, 2024)
    with pytest.raises(orvane.OrvaneError, match=r"Date\(14, 3, 2024\)|2024-03-14|is not a valid fixing date"):
        index.value_date(Date(14, 3, 2024))
    with pytest.raises(orvane.OrvaneError, match="is not a valid fixing date$"):
        index.add_fixing(Date(14, 3, 2024), 0.03)
    with pytest.raises(orvane.OrvaneError, match="is not a valid fixing date$"):
        index.past_fixing(Date(14, 3, 2024))
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "Fixing date .* is not valid$"):
        index.fixing(Date(14, 3, 2024))


def test_fixing_schedule_and_calendar(settings):
    index = BMAIndex(None, settings)
    schedule = index.fixing_schedule(Date(15, 3, 2024), Date(29, 3, 2024))
    assert schedule == [Date(13, 3, 2024), Date(20, 3, 2024), Date(27, 3, 2024), Date(3, 4, 2024)]
    assert schedule is not index.fixing_schedule(Date(15, 3, 2024), Date(29, 3, 2024))
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "fixing schedule start is after end$"):
        index.fixing_schedule(Date(29, 3, 2024), Date(15, 3, 2024))
    calendar = index.fixing_calendar()
    assert isinstance(calendar, Calendar)
    assert calendar.is_holiday(Date(4, 7, 2024))
    assert not calendar.is_business_day(Date(25, 12, 2024))


def test_signatures():
    assert str(inspect.signature(BMAIndex)) == "(forwarding, settings)"
    assert str(inspect.signature(BMAIndex.fixing)) == "(self, /, date, forecast_todays_fixing=False)"
    assert BMAIndex.__module__ == "orvane.indexes"
    with pytest.raises(TypeError, match="settings"):
        BMAIndex(None, None)
