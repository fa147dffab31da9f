"""Overnight indexes: the OvernightIndex base, Estr, Eonia and Sofr."""
import pytest

import orvane
from orvane import Settings
from orvane.indexes import Currency, Eonia, Estr, IborIndex, OvernightIndex, Sofr
from orvane.time import Calendar, Date, DayCounter

LOCATED = r"^core/[\w/]+\.cpp:\d+: "


def test_base_has_no_constructor_and_families_are_overnight_indexes(settings, curve):
    with pytest.raises(TypeError):
        OvernightIndex()
    for index in (Estr(curve, settings), Eonia(None, settings), Sofr(None, settings)):
        assert isinstance(index, OvernightIndex) and not isinstance(index, IborIndex)


def test_estr_fixing_has_no_default_eonia_has_one(settings, curve):
    d = Date(14, 3, 2024)
    with pytest.raises(TypeError):
        Estr(curve, settings).fixing(d)
    eonia = Eonia(curve, settings)
    eonia.add_fixing(d, 0.039)
    assert eonia.fixing(d) == 0.039
    assert OvernightIndex.fixing(eonia, d) == 0.039


def test_forecast_needs_a_curve(settings, curve):
    future = Date(20, 3, 2024)
    with pytest.raises(orvane.OrvaneError, match=LOCATED):
        Estr(None, settings).fixing(future, False)
    assert 0.02 < Estr(curve, settings).fixing(future, False) < 0.04


@pytest.mark.parametrize("value", [float("nan"), float("inf")])
def test_non_finite_fixing_is_a_value_error(settings, value):
    with pytest.raises(ValueError, match=r"^fixing must be finite$"):
        Sofr(None, settings).add_fixing(Date(14, 3, 2024), value)


def test_weekend_fixing_date_is_refused(settings):
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"Date \{ serial_number: 45367 \} is not a valid fixing date$"):
        Estr(None, settings).add_fixing(Date(16, 3, 2024), 0.03)


def test_fixings_shared_by_name_on_one_settings_only(settings):
    d = Date(14, 3, 2024)
    Estr(None, settings).add_fixing(d, 0.0391)
    assert Estr(None, settings).fixing(d, False) == 0.0391
    other = Settings()
    other.set_evaluation_date(Date(15, 3, 2024))
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "Missing"):
        Estr(None, other).fixing(d, False)


def test_eonia_accessors(settings):
    e = Eonia(None, settings)
    assert e.fixing_days() == 0
    assert e.currency().code() == Currency.eur().code()
    assert e.fixing_calendar() == Calendar.target()
    assert repr(e.day_counter()) == repr(DayCounter.actual360())
