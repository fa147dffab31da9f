"""Position and ForwardRateAgreement: engine-free valuation, dates kept, expiry on the value date."""
import inspect
import math

import pytest

import orvane
from orvane.indexes import Euribor
from orvane.instruments import ForwardRateAgreement, Position
from orvane.termstructures import FlatForward
from orvane.time import Calendar, Date, DayCounter, Period

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
TODAY = Date(15, 1, 2024)
A365 = DayCounter.actual365_fixed()
VALUE = Date(15, 4, 2024)  # a Monday


@pytest.fixture
def curve():
    return FlatForward(TODAY, 0.03, A365)


@pytest.fixture
def index(curve, settings):
    return Euribor(Period(3, "Months"), curve, settings)


def test_position():
    assert repr(Position.Short) == "Position.Short" and repr(Position.Long) == "Position.Long"
    assert Position.Long == 0 and Position.Short == 1 and Position.Long != Position.Short
    with pytest.raises(TypeError):
        Position(0)
    with pytest.raises(TypeError):
        Position.Long < Position.Short


def test_none_discount_is_the_forwarding_curve(index, curve):
    implicit = ForwardRateAgreement(index, VALUE, Position.Long, 0.03, 1e6, None)
    explicit = ForwardRateAgreement(index, VALUE, Position.Long, 0.03, 1e6, curve)
    assert implicit.npv() == explicit.npv()
    other = ForwardRateAgreement(index, VALUE, Position.Long, 0.03, 1e6, FlatForward(TODAY, 0.08, A365))
    assert other.npv() != explicit.npv()


def test_forward_amount_and_npv(index, curve):
    fra = ForwardRateAgreement(index, VALUE, Position.Long, 0.02, 1e6, None)
    maturity = fra.maturity_date()
    assert maturity == index.maturity_date(VALUE)
    assert fra.value_date() == VALUE
    # the simple forward of a flat continuous 3% curve over the window, Actual/360
    t365 = (maturity - VALUE) / 365.0
    tau = (maturity - VALUE) / 360.0
    forward = (math.exp(0.03 * t365) - 1.0) / tau
    assert fra.forward_rate() == pytest.approx(forward, rel=1e-12)
    # settlement on the value date: the discounted difference, and its discounting to today
    amount = 1e6 * (forward - 0.02) * tau / (1.0 + forward * tau)
    assert fra.amount() == pytest.approx(amount, rel=1e-10)
    t_value = (VALUE - TODAY) / 365.0
    assert fra.npv() == pytest.approx(amount * math.exp(-0.03 * t_value), rel=1e-10)


def test_long_and_short_have_opposite_signs(index):
    long = ForwardRateAgreement(index, VALUE, Position.Long, 0.02, 1e6, None)
    short = ForwardRateAgreement(index, VALUE, Position.Short, 0.02, 1e6, None)
    assert long.amount() > 0.0
    assert short.amount() == pytest.approx(-long.amount(), rel=1e-15)
    assert short.npv() == pytest.approx(-long.npv(), rel=1e-15)


def test_with_maturity(index):
    # Saturday 13 July 2024 moves to Monday 15 July under ModifiedFollowing
    fra = ForwardRateAgreement.with_maturity(index, VALUE, Date(13, 7, 2024), Position.Long, 0.03, 1e6, None)
    assert fra.maturity_date() == Date(15, 7, 2024)
    assert fra.value_date() == VALUE
    assert math.isfinite(fra.npv())
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "valueDate must be earlier than maturityDate$"):
        ForwardRateAgreement.with_maturity(index, VALUE, VALUE, Position.Long, 0.03, 1e6, None)


@pytest.mark.parametrize("notional", [0.0, -1.0, math.nan])
def test_notional_must_be_positive(index, notional):
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "notionalAmount must be positive$"):
        ForwardRateAgreement(index, VALUE, Position.Long, 0.03, notional, None)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "notionalAmount must be positive$"):
        ForwardRateAgreement.with_maturity(index, VALUE, Date(15, 7, 2024), Position.Long, 0.03, notional, None)


def test_expires_on_its_value_date(index, settings):
    valued = ForwardRateAgreement(index, VALUE, Position.Long, 0.02, 1e6, None)
    amount = valued.amount()
    never_valued = ForwardRateAgreement(index, VALUE, Position.Long, 0.02, 1e6, None)
    settings.set_evaluation_date(Date(16, 4, 2024))
    assert valued.npv() == 0.0
    assert valued.amount() == amount  # kept once expired
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "amount not provided$"):
        never_valued.amount()
    assert never_valued.npv() == 0.0


def test_errors_and_signature(index, settings):
    unset = orvane.Settings()
    fra = ForwardRateAgreement(Euribor(Period(3, "Months"), None, unset), VALUE, Position.Long, 0.03, 1e6, None)
    with pytest.raises(orvane.OrvaneError, match="no evaluation date set"):
        fra.npv()
    with pytest.raises(TypeError, match="fra_type"):
        ForwardRateAgreement(index, VALUE, 0, 0.03, 1e6, None)
    with pytest.raises(TypeError):
        ForwardRateAgreement(index, VALUE, Position.Long, 0.03, 1e6)
    assert str(inspect.signature(ForwardRateAgreement)) == (
        "(index, value_date, fra_type, strike_forward_rate, notional_amount, discount_curve)")
    assert ForwardRateAgreement.__doc__.startswith("A forward rate agreement over an Ibor index.")
