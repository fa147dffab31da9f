"""BMASwap: an Ibor fraction against averaged BMA coupons, valued on an attached discounting engine."""
import inspect

import pytest

import orvane
from orvane.indexes import BMAIndex, UsdLibor
from orvane.instruments import BMASwap, SwapType
from orvane.termstructures import FlatForward
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Frequency, Period, Schedule

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
TODAY = Date(10, 1, 2024)
A365 = DayCounter.actual365_fixed()
START, END = Date(12, 1, 2024), Date(12, 1, 2026)


@pytest.fixture
def settings():
    s = orvane.Settings()
    s.set_evaluation_date(TODAY)
    return s


@pytest.fixture
def libor_curve():
    return FlatForward(TODAY, 0.04, A365)


@pytest.fixture
def indexes(settings, libor_curve):
    return UsdLibor(Period(3, "Months"), libor_curve, settings), BMAIndex(FlatForward(TODAY, 0.03, A365), settings)


def make(indexes, settings, swap_type=SwapType.Payer, fraction=0.7, spread=0.0):
    libor, bma = indexes
    calendar = Calendar.united_states("GovernmentBond")
    libor_schedule = Schedule(START, END, Frequency.Quarterly, calendar, BusinessDayConvention.ModifiedFollowing)
    bma_schedule = Schedule(START, END, Frequency.Monthly, calendar, BusinessDayConvention.ModifiedFollowing)
    return BMASwap(swap_type, 100.0, libor_schedule, fraction, spread, libor, DayCounter.actual360(), bma_schedule,
                   bma, DayCounter.actual_actual_isda(), settings)


def test_valuation(indexes, settings, libor_curve):
    swap = make(indexes, settings)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "null pricing engine$"):
        swap.npv()
    assert not swap.is_calculated()
    swap.set_engine(libor_curve, settings)
    # the payer receives the Ibor leg and pays the BMA leg
    assert swap.leg_npv(0) > 0.0 > swap.leg_npv(1)
    assert swap.npv() == pytest.approx(swap.leg_npv(0) + swap.leg_npv(1), abs=1e-12)
    assert swap.is_calculated()
    assert swap.leg_bps(0) > 0.0 > swap.leg_bps(1)
    receiver = make(indexes, settings, SwapType.Receiver)
    receiver.set_engine(libor_curve, settings)
    assert receiver.npv() == pytest.approx(-swap.npv(), abs=1e-12)


def test_fair_fraction_and_spread_zero_the_value(indexes, settings, libor_curve):
    swap = make(indexes, settings)
    swap.set_engine(libor_curve, settings)
    fraction, spread = swap.fair_libor_fraction(), swap.fair_libor_spread()
    assert 0.6 < fraction < 0.85
    at_fraction = make(indexes, settings, fraction=fraction)
    at_fraction.set_engine(libor_curve, settings)
    assert at_fraction.npv() == pytest.approx(0.0, abs=1e-10)
    at_spread = make(indexes, settings, spread=spread)
    at_spread.set_engine(libor_curve, settings)
    assert at_spread.npv() == pytest.approx(0.0, abs=1e-10)


def test_leg_arguments(indexes, settings, libor_curve):
    swap = make(indexes, settings)
    swap.set_engine(libor_curve, settings)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "leg #2 doesn't exist!$"):
        swap.leg_npv(2)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "leg #5 doesn't exist!$"):
        swap.leg_bps(5)
    with pytest.raises(OverflowError):
        swap.leg_npv(-1)


def test_construction_refusals(indexes, settings):
    libor, _ = indexes
    foreign = BMAIndex(None, orvane.Settings())
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "BMA swap indexes must share settings$"):
        make((libor, foreign), settings)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "BMA swap inputs must be finite$"):
        make(indexes, settings, fraction=float("nan"))
    with pytest.raises(TypeError, match="swap_type"):
        make(indexes, settings, swap_type=1)
    assert str(inspect.signature(BMASwap)) == (
        "(swap_type, nominal, libor_schedule, libor_fraction, libor_spread, libor_index, libor_day_counter, "
        "bma_schedule, bma_index, bma_day_counter, settings)")
