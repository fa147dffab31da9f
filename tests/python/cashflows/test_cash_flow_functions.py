"""The leg functions npv, npv_at_z_spread and z_spread."""
import math

import pytest

import orvane
from orvane import OrvaneError, Settings
from orvane.cashflows import npv, npv_at_z_spread, z_spread
from orvane.instruments import FixedRateBond, ZeroCouponBond
from orvane.termstructures import FlatForward
from orvane.time import BusinessDayConvention, Calendar, Compounding, Date, DayCounter, Frequency, Schedule

TODAY = Date(15, 1, 2024)
DC = DayCounter.actual365_fixed()
CONT = (Compounding.Continuous, Frequency.Annual)
NO_EVALUATION_DATE = r"no evaluation date set: an event needs a reference date$"


@pytest.fixture
def settings():
    s = Settings()
    s.set_evaluation_date(TODAY)
    return s


@pytest.fixture
def curve():
    return FlatForward(TODAY, 0.05, DC)


def fixed_leg(settings):
    """Two annual 4% coupons and the redemption: Jan 2025 and Jan 2026."""
    schedule = Schedule(TODAY, Date(15, 1, 2026), Frequency.Annual, Calendar.target(), BusinessDayConvention.Following)
    return FixedRateBond(0, 100.0, schedule, [0.04], DC, settings).cashflows()


def by_hand(leg, rate, settlement=TODAY, spread=0.0):
    return sum(f.amount() * math.exp(-(rate + spread) * (f.date() - TODAY) / 365) for f in leg if f.date() - settlement > 0
               ) / math.exp(-(rate + spread) * (settlement - TODAY) / 365)


def test_registration_order():
    names = orvane.cashflows.__all__
    assert names[-3:] == ["npv", "npv_at_z_spread", "z_spread"]
    assert names.index("BlackIborCouponPricer") < names.index("npv")
    assert npv.__module__ == "orvane.cashflows"


def test_npv_discounts_every_surviving_flow(settings, curve):
    leg = fixed_leg(settings)
    assert npv(leg, curve, settings) == pytest.approx(by_hand(leg, 0.05), rel=1e-13)
    s = Date(20, 6, 2024)
    assert npv(leg, curve, settings, settlement_date=s) == pytest.approx(by_hand(leg, 0.05, s), rel=1e-13)
    # Discounting to another date scales the sum by the discount factor between them.
    moved = npv(leg, curve, settings, npv_date=Date(15, 1, 2025))
    assert moved == pytest.approx(npv(leg, curve, settings) * math.exp(0.05 * 366 / 365), rel=1e-13)


def test_npv_at_a_spread_shifts_the_zero_rates(settings, curve):
    leg = fixed_leg(settings)
    assert npv_at_z_spread(leg, curve, 0.01, *CONT, settings) == pytest.approx(by_hand(leg, 0.05, spread=0.01),
                                                                              rel=1e-12)
    assert npv_at_z_spread(leg, curve, 0.0, *CONT, settings) == pytest.approx(npv(leg, curve, settings), rel=1e-13)


def test_z_spread_recovers_the_spread_of_its_target(settings, curve):
    leg = fixed_leg(settings)
    for compounding, frequency in (CONT, (Compounding.Compounded, Frequency.Quarterly)):
        target = npv_at_z_spread(leg, curve, -0.02, compounding, frequency, settings)
        assert z_spread(leg, target, curve, compounding, frequency, settings) == pytest.approx(-0.02, abs=1e-9)
        assert z_spread(leg, target, curve, compounding, frequency, settings, guess=0.3,
                        accuracy=1e-12) == pytest.approx(-0.02, abs=1e-11)


def test_a_flow_on_the_settlement_date_counts_only_when_included(settings, curve):
    leg = ZeroCouponBond(0, Calendar.target(), 100.0, Date(15, 1, 2025), settings).cashflows()
    paid = Date(15, 1, 2025)
    assert settings.include_todays_cash_flows() is None
    assert npv(leg, curve, settings, include_settlement_date_flows=True, settlement_date=paid) == pytest.approx(
        100.0, rel=1e-15)
    assert npv(leg, curve, settings, include_settlement_date_flows=False, settlement_date=paid) == 0.0
    assert npv(leg, curve, settings, settlement_date=paid) == 0.0  # the settings' default drops it
    assert npv_at_z_spread(leg, curve, 0.01, *CONT, settings, include_settlement_date_flows=True,
                           settlement_date=paid) == pytest.approx(100.0, rel=1e-15)
    assert npv_at_z_spread(leg, curve, 0.01, *CONT, settings, include_settlement_date_flows=False,
                           settlement_date=paid) == 0.0


def test_without_evaluation_date_a_settlement_date_is_needed(curve):
    s = Settings()
    leg = fixed_leg(s)
    with pytest.raises(OrvaneError, match=NO_EVALUATION_DATE):
        npv(leg, curve, s)
    with pytest.raises(OrvaneError, match=NO_EVALUATION_DATE):
        npv_at_z_spread(leg, curve, 0.01, *CONT, s)
    with pytest.raises(OrvaneError, match=NO_EVALUATION_DATE):
        z_spread(leg, 100.0, curve, *CONT, s)
    assert npv(leg, curve, s, settlement_date=TODAY) == pytest.approx(by_hand(leg, 0.05), rel=1e-13)


@pytest.mark.parametrize(
    "kw, message",
    [
        (dict(accuracy=0.0), "accuracy and maximum evaluations must be positive"),
        (dict(max_evaluations=0), "accuracy and maximum evaluations must be positive"),
        (dict(accuracy=math.inf), "bond amount must be finite"),
        (dict(guess=math.nan), "bond amount must be finite"),
    ],
)
def test_z_spread_solver_settings(settings, curve, kw, message):
    with pytest.raises(OrvaneError, match=f"^{message}$"):
        z_spread(fixed_leg(settings), 100.0, curve, *CONT, settings, **kw)


def test_non_finite_inputs_fail_first(curve):
    s = Settings()  # no evaluation date: the value checks come before it
    leg = fixed_leg(s)
    with pytest.raises(OrvaneError, match="^bond amount must be finite$"):
        npv_at_z_spread(leg, curve, math.nan, *CONT, s)
    with pytest.raises(OrvaneError, match="^bond amount must be finite$"):
        z_spread(leg, math.inf, curve, *CONT, s, accuracy=0.0)


def test_a_solver_failure_is_the_core_error(settings, curve):
    with pytest.raises(OrvaneError, match=r"^core/"):
        z_spread(fixed_leg(settings), -50.0, curve, *CONT, settings, max_evaluations=5)


def test_argument_conversion(settings, curve):
    leg = fixed_leg(settings)
    with pytest.raises(TypeError, match="discount_curve"):
        npv(leg, None, settings)
    with pytest.raises(TypeError, match="leg"):
        npv([1.0], curve, settings)
    with pytest.raises(OverflowError):
        z_spread(leg, 100.0, curve, *CONT, settings, max_evaluations=-1)
    with pytest.raises(TypeError):
        npv_at_z_spread(leg, curve, 0.01, *CONT, settings, None)  # the options are keyword-only


# ---- what only the test hooks can build: an empty leg, an empty curve ----------------


def test_an_empty_leg_is_worth_exactly_zero_even_without_evaluation_date(testing):
    leg = testing.empty_leg()
    assert len(leg) == 0 and list(leg) == []
    curve = testing.flat_curve(testing.DateCopy(15, 1, 2024), 0.05)
    cont = (testing.CompoundingCopy.Continuous, testing.FrequencyCopy.Annual)
    dated = testing.SettingsCopy()
    dated.set_evaluation_date(testing.DateCopy(15, 1, 2024))
    for s in (testing.SettingsCopy(), dated):
        assert testing.npv(leg, curve, s) == 0.0
        assert testing.npv_at_z_spread(leg, curve, 0.01, *cont, s) == 0.0
    # Nothing to solve: the core reports it (a flat zero objective never brackets).
    with pytest.raises(OrvaneError, match=r"^core/"):
        testing.z_spread(leg, 1.0, curve, *cont, dated)


def test_an_empty_curve_fails_first(testing):
    leg = testing.empty_leg()
    s = testing.SettingsCopy()
    cont = (testing.CompoundingCopy.Continuous, testing.FrequencyCopy.Annual)
    empty = r"^core/[\w/]+\.[ch]pp:\d+: empty Handle cannot be dereferenced$"
    with pytest.raises(OrvaneError, match=empty):
        testing.npv(leg, testing.empty_curve(), s)
    with pytest.raises(OrvaneError, match=empty):
        testing.npv_at_z_spread(leg, testing.empty_curve(), 0.01, *cont, s)
    with pytest.raises(OrvaneError, match=empty):
        testing.z_spread(leg, 1.0, testing.empty_curve(), *cont, s)
    # A NaN spread is refused before the curve is touched.
    with pytest.raises(OrvaneError, match="^bond amount must be finite$"):
        testing.npv_at_z_spread(leg, testing.empty_curve(), math.nan, *cont, s)
