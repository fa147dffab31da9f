"""Legs and cash flows seen from Python, and the Black IBOR coupon pricer."""
import inspect

import pytest

from orvane import OrvaneError, Settings
from orvane.cashflows import BlackIborCouponPricer, CashFlow, IborLeg, Leg
from orvane.instruments import FixedRateBond
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Frequency, Schedule

TODAY = Date(15, 1, 2024)


@pytest.fixture
def leg():
    """Two annual coupons and the redemption."""
    s = Settings()
    s.set_evaluation_date(TODAY)
    schedule = Schedule(TODAY, Date(15, 1, 2026), Frequency.Annual, Calendar.target(), BusinessDayConvention.Following)
    return FixedRateBond(0, 100.0, schedule, [0.04], DayCounter.actual365_fixed(), s).cashflows()


def test_indexing_counts_from_the_end_when_negative(leg):
    assert len(leg) == 3
    assert leg[-1].amount() == 100.0 and leg[-1].date() == leg[2].date() == Date(15, 1, 2026)
    assert leg[-3].date() == leg[0].date() == Date(15, 1, 2025)
    assert isinstance(leg[0], CashFlow)


@pytest.mark.parametrize("index", [3, -4, 10])
def test_index_out_of_range(leg, index):
    with pytest.raises(IndexError, match=f"^leg index {index} out of range for 3 flows$"):
        leg[index]


def test_index_conversion(leg):
    with pytest.raises(TypeError, match="index"):
        leg["0"]
    with pytest.raises(TypeError):
        leg[0:2]
    with pytest.raises(OverflowError):
        leg[2**70]


def test_iteration_yields_every_flow_in_order(leg):
    flows = list(leg)
    assert len(flows) == 3
    assert [f.date() for f in flows] == [leg[i].date() for i in range(3)]


def test_views_are_not_constructible():
    for cls in (CashFlow, Leg):
        with pytest.raises(TypeError):
            cls()


def test_black_ibor_coupon_pricer_takes_an_optional_optionlet_surface():
    from orvane.termstructures import ConstantOptionletVolatility, VolatilityType
    from orvane.time import BusinessDayConvention, Calendar, DayCounter

    BlackIborCouponPricer()
    BlackIborCouponPricer(None)
    BlackIborCouponPricer(volatility=None)
    BlackIborCouponPricer(ConstantOptionletVolatility(Date(15, 1, 2024), Calendar.target(),
                                                      BusinessDayConvention.Following, 0.2,
                                                      DayCounter.actual365_fixed(), VolatilityType.ShiftedLognormal))
    with pytest.raises(TypeError, match="volatility"):
        BlackIborCouponPricer(1.0)
    assert str(inspect.signature(BlackIborCouponPricer)) == "(volatility=None)"
    assert BlackIborCouponPricer.__doc__ == (
        "Black or normal ibor coupon pricer using an optional retained optionlet surface."
    )


@pytest.fixture
def ibor_leg():
    from orvane.indexes import Euribor
    from orvane.termstructures import FlatForward
    from orvane.time import Period

    s = Settings()
    s.set_evaluation_date(TODAY)
    index = Euribor(Period(6, "Months"), FlatForward(TODAY, 0.03, DayCounter.actual365_fixed()), s)
    schedule = Schedule(
        TODAY, Date(15, 1, 2027), Frequency.Semiannual, Calendar.target(), BusinessDayConvention.ModifiedFollowing
    )
    return IborLeg(schedule, index)


def test_ibor_leg_needs_a_notional_and_setters_return_new_legs(ibor_leg):
    with pytest.raises(OrvaneError, match=r"^core/[\w/]+\.cpp:\d+: .*no notional given$"):
        ibor_leg.coupon_count()
    with_notional = ibor_leg.with_notional(1e6)
    assert with_notional is not ibor_leg
    assert with_notional.coupon_count() == 6
    with pytest.raises(OrvaneError, match="no notional given$"):
        ibor_leg.coupon_count()
    configured = (
        with_notional.with_fixing_days(0)
        .with_payment_adjustment(BusinessDayConvention.Preceding)
        .with_payment_day_counter(DayCounter.actual360())
    )
    assert isinstance(configured, IborLeg)
    assert configured.coupon_count() == 6


def test_ibor_leg_argument_conversion(ibor_leg):
    with pytest.raises(OverflowError):
        ibor_leg.with_fixing_days(-1)
    with pytest.raises(TypeError, match="convention"):
        ibor_leg.with_payment_adjustment(1)
    schedule = Schedule(TODAY, Date(15, 1, 2025), Frequency.Annual, Calendar.target(), BusinessDayConvention.Following)
    with pytest.raises(TypeError, match="index"):
        IborLeg(schedule, 0.03)
    with pytest.raises(TypeError, match="schedule"):
        IborLeg(ibor_leg, 0.03)
    assert str(inspect.signature(IborLeg)) == "(schedule, index)"
