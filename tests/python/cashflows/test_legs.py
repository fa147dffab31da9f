"""Legs and cash flows seen from Python, and the Black IBOR coupon pricer."""
import inspect

import pytest

from orvane import Settings
from orvane.cashflows import BlackIborCouponPricer, CashFlow, Leg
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


def test_black_ibor_coupon_pricer_takes_no_volatility_yet():
    BlackIborCouponPricer()
    BlackIborCouponPricer(None)
    BlackIborCouponPricer(volatility=None)
    with pytest.raises(TypeError, match="volatility"):
        BlackIborCouponPricer(1.0)
    assert str(inspect.signature(BlackIborCouponPricer)) == "(volatility=None)"
    assert BlackIborCouponPricer.__doc__ == (
        "Black or normal ibor coupon pricer using an optional retained optionlet surface."
    )
