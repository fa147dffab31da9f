"""Optionlet volatility structures: the shared base, ConstantOptionletVolatility and OptionletSmileSection."""
import inspect

import pytest

import orvane
from orvane import OrvaneError, Settings
from orvane.quotes import SimpleQuote
from orvane.termstructures import (
    ConstantOptionletVolatility,
    OptionletSmileSection,
    OptionletVolatilityStructure,
    VolatilityType,
)
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Period

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
DC = DayCounter.actual365_fixed()
D0 = Date(12, 1, 2024)  # a Friday
TARGET = Calendar.target()
BDC = BusinessDayConvention.Following
LN = VolatilityType.ShiftedLognormal
NORMAL = VolatilityType.Normal


def settings_at(d=D0):
    s = Settings()
    s.set_evaluation_date(d)
    return s


def flat(vol=0.2, **kw):
    return ConstantOptionletVolatility(D0, TARGET, BDC, vol, DC, LN, **kw)


def test_classes_are_registered_in_order_and_the_base_cannot_be_built():
    names = orvane.termstructures.__all__
    at = names.index("SabrSmileSection")
    assert names[at + 1:at + 9] == [
        "OptionletVolatilityStructure", "ConstantOptionletVolatility", "CapFloorTermVolSurface",
        "OptionletStripper1", "OptionletStripper2", "OptionletSmileSection", "CapFloorTermVolCurve",
        "StrippedOptionletAdapter",
    ]
    for cls in (OptionletVolatilityStructure, ConstantOptionletVolatility, OptionletSmileSection):
        assert cls.__module__ == "orvane.termstructures"
    with pytest.raises(TypeError):
        OptionletVolatilityStructure()
    with pytest.raises(TypeError):
        OptionletSmileSection()
    assert isinstance(flat(), OptionletVolatilityStructure)
    assert str(inspect.signature(ConstantOptionletVolatility)) == (
        "(reference_date, calendar, business_day_convention, volatility, day_counter, volatility_type, "
        "displacement=0.0)")
    assert ConstantOptionletVolatility.__doc__.startswith(
        "A single caplet volatility with no option-time or strike dependence.")
    assert OptionletSmileSection.__doc__ == "A snapshot of one optionlet expiry's volatility smile."


@pytest.mark.parametrize("n, unit, strike", [(1, "Years", 0.03), (6, "Months", -0.5), (30, "Years", 1e6)],
                         ids=["1y", "negative-strike", "far"])
def test_flat_surface_answers_its_volatility_everywhere(n, unit, strike):
    s = flat()
    tenor = Period(n, unit)
    assert s.volatility(tenor, strike) == 0.2
    assert s.displacement() == 0.0
    assert s.reference_date() == D0
    t = DC.year_fraction(D0, TARGET.advance(D0, n, unit, BDC, False))
    assert s.black_variance(tenor, strike) == pytest.approx(0.04 * t, rel=1e-15)


def test_fixed_reference_ignores_the_evaluation_date_and_keeps_the_displacement():
    s = flat(displacement=0.01)
    assert s.displacement() == 0.01
    assert s.reference_date() == D0


def test_dates_up_to_2199_are_answered_and_later_ones_need_extrapolation():
    s = flat()
    assert s.volatility_date(Date(31, 12, 2199), 0.03) == 0.2
    with pytest.raises(OrvaneError, match=LOCATED + r"time \(200\) is past max curve time"):
        s.smile_section(200.0)
    assert s.smile_section(200.0, True).volatility(0.03) == 0.2
    # A tenor rolled past 2199 cannot even be resolved.
    with pytest.raises(OrvaneError, match="out of bounds"):
        s.volatility(Period(177, "Years"), 0.03)
    with pytest.raises(OrvaneError, match=LOCATED + r"date \(2024-01-11\) before reference date \(2024-01-12\)$"):
        s.volatility_date(Date(11, 1, 2024), 0.03)
    with pytest.raises(OrvaneError, match=LOCATED + r"strike \(NaN\) must be finite$"):
        s.volatility_date(Date(11, 1, 2025), float("nan"))


def test_moving_surface_needs_an_evaluation_date_then_follows_it():
    s = Settings()
    for v in (ConstantOptionletVolatility.moving(2, TARGET, BDC, 0.2, DC, LN, s),
              ConstantOptionletVolatility.moving_with_quote(2, TARGET, BDC, SimpleQuote(0.2), DC, LN, s)):
        with pytest.raises(OrvaneError,
                           match=LOCATED + "no evaluation date set: a moving term structure needs one$"):
            v.reference_date()
    s.set_evaluation_date(D0)
    assert v.reference_date() == Date(16, 1, 2024)  # two TARGET business days after Friday
    s.set_evaluation_date(Date(15, 1, 2024))
    assert v.reference_date() == Date(17, 1, 2024)


def test_settlement_days_must_fit_an_unsigned_32_bit_integer():
    with pytest.raises(OverflowError):
        ConstantOptionletVolatility.moving(-1, TARGET, BDC, 0.2, DC, LN, Settings())
    with pytest.raises(OverflowError):
        ConstantOptionletVolatility.moving(2**32, TARGET, BDC, 0.2, DC, LN, Settings())


def test_a_moving_surface_rolled_past_the_calendar_years_is_an_error():
    s = settings_at(Date(20, 12, 2027))
    hk = Calendar.hong_kong()  # holidays tabulated through 2027
    v = ConstantOptionletVolatility.moving(10, hk, BDC, 0.2, DC, LN, s)
    with pytest.raises(OrvaneError, match=r"tabulated only through 2027$"):
        v.reference_date()


def test_a_quote_surface_follows_its_quote_while_a_smile_section_keeps_its_snapshot():
    q = SimpleQuote(0.2)
    v = ConstantOptionletVolatility.with_quote(D0, TARGET, BDC, q, DC, LN)
    section = v.smile_section(1.0)
    q.set_value(0.3)
    assert v.volatility_date(Date(12, 1, 2026), 0.02) == 0.3
    assert section.volatility(0.02) == 0.2
    assert v.smile_section(1.0).volatility(0.02) == 0.3


def test_smile_sections_by_time_date_and_tenor():
    v = flat()
    section = v.smile_section(1.0)
    assert section.volatility(0.5) == 0.2
    assert section.variance(0.01) == pytest.approx(0.04, rel=1e-15)
    assert section.exercise_time() == 1.0
    assert v.smile_section_date(Date(12, 1, 2025)).exercise_time() == pytest.approx(366 / 365, rel=1e-15)
    assert v.smile_section_tenor(Period(6, "Months")).exercise_time() == pytest.approx(182 / 365, rel=1e-15)
    with pytest.raises(OrvaneError, match=LOCATED + r"negative time \(-1\) given$"):
        v.smile_section(-1.0)


def test_the_extrapolation_switch_is_shared_by_the_surface():
    v = flat()
    assert v.allows_extrapolation() is False
    v.enable_extrapolation()
    assert v.allows_extrapolation() is True
    assert v.smile_section(200.0).exercise_time() == 200.0
    v.disable_extrapolation()
    assert v.allows_extrapolation() is False


def test_argument_types_are_checked():
    with pytest.raises(TypeError, match="volatility_type"):
        ConstantOptionletVolatility(D0, TARGET, BDC, 0.2, DC, 0)
    with pytest.raises(TypeError, match="volatility"):
        ConstantOptionletVolatility.with_quote(D0, TARGET, BDC, 0.2, DC, LN)


def test_nothing_is_validated_at_construction():
    v = ConstantOptionletVolatility(D0, TARGET, BDC, -0.1, DC, NORMAL, displacement=float("nan"))
    assert v.volatility(Period(1, "Years"), 0.0) == -0.1
