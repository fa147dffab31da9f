"""Results that overflow are refused naming the value, never returned as infinities; a flat curve keeps its rate."""
import math

import pytest

from equity_market import CALL, PUT, bs_process, european
from inflation_market import A365, FLAT, LAG, MF, TODAY as INFLATION_TODAY, UK, Market
from orvane import OrvaneError
from orvane.instruments import SwapType, YearOnYearInflationSwap, ZeroCouponInflationSwap
from orvane.pricingengines import MCEuropeanEngine
from orvane.termstructures import FlatForward, ZeroCurve
from orvane.time import BusinessDayConvention, Date, DateGeneration, Frequency, Schedule

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
TODAY = Date(15, 1, 2024)


def zero_coupon(market, rate):
    return ZeroCouponInflationSwap(SwapType.Payer, 1e6, INFLATION_TODAY, market.maturity(5), UK, MF, A365, rate,
                                   market.rpi, LAG, FLAT, None, None, market.settings)


def year_on_year(market, index, spread):
    schedule = Schedule(INFLATION_TODAY, market.maturity(5), Frequency.Annual, UK,
                        BusinessDayConvention.Unadjusted, DateGeneration.Backward)
    return YearOnYearInflationSwap(SwapType.Payer, 1e6, schedule, 0.03, A365, schedule, index, LAG, FLAT, spread,
                                   A365, UK, MF, market.settings)


def mc_engine(spot=100.0):
    return MCEuropeanEngine(bs_process(spot=spot), steps=1, samples=64, seed=7)


def zero_coupon_at_1e300():
    market = Market()
    market.rpi.link_to(market.zc_curve())
    swap = zero_coupon(market, 1e300)
    swap.set_engine(market.engine)
    return swap, [swap.fixed_leg_npv, swap.inflation_leg_npv]


def year_on_year_with_spread_1e308():
    market = Market()
    index = market.yoy_index()
    index.link_to(market.yoy_curve(index))
    swap = year_on_year(market, index, 1e308)
    swap.set_engine(market.engine)
    return swap, [swap.fair_rate, swap.fair_spread, swap.yoy_leg_npv]


def mc_put_struck_at_1e308():
    option = european(PUT, strike=1e308)
    option.set_mc_engine(mc_engine())
    return option, [option.error_estimate]


# (id, build() -> (instrument, its other accessors), message after the location)
OVERFLOWS = [
    ("zero-coupon swap at a fixed rate of 1e300", zero_coupon_at_1e300, "non-finite NPV: inf"),
    ("year-on-year swap with a spread of 1e308", year_on_year_with_spread_1e308, "non-finite NPV: inf"),
    ("Monte Carlo put struck at 1e308", mc_put_struck_at_1e308, "non-finite NPV: inf"),
]


@pytest.mark.parametrize("build, message", [c[1:] for c in OVERFLOWS], ids=[c[0] for c in OVERFLOWS])
def test_an_overflowing_valuation_is_refused_naming_the_value(build, message):
    instrument, others = build()
    for query in [instrument.npv, instrument.results, *others]:
        with pytest.raises(OrvaneError, match=LOCATED + message + "$"):
            query()
        assert instrument.is_calculated() is False


def test_the_instrument_prices_again_once_its_inputs_are_finite():
    # A spot of 1e308 overflows every path's payoff sum; the same option then prices with a sane engine.
    option = european(CALL)
    option.set_mc_engine(mc_engine(spot=1e308))
    with pytest.raises(OrvaneError, match=LOCATED + "non-finite NPV: inf$"):
        option.npv()
    option.set_mc_engine(mc_engine())
    assert 5.0 < option.npv() < 16.0
    assert math.isfinite(option.error_estimate())
    assert option.is_calculated() is True


def test_an_engine_that_met_an_overflow_still_serves_other_instruments():
    market = Market()
    market.rpi.link_to(market.zc_curve())
    with pytest.raises(OrvaneError, match=LOCATED + "non-finite NPV: inf$"):
        zero_coupon(market, 1e300).price(market.engine)
    assert math.isfinite(zero_coupon(market, 0.03).price(market.engine))


def test_a_greek_that_overflows_is_refused_by_name():
    # rho = -K T D N(-d2) passes the largest double for a ten-year put struck at 1e308.
    option = european(PUT, strike=1e308, expiry=Date(15, 1, 2034))
    option.set_engine(bs_process())
    with pytest.raises(OrvaneError, match=LOCATED + "non-finite rho: -inf$"):
        option.npv()


def test_a_flat_curve_answers_its_own_rate_where_the_discount_factor_underflows():
    curve = FlatForward(TODAY, 8.0, A365)
    assert curve.discount(100.0) == 0.0
    assert curve.zero_rate(100.0) == 8.0
    assert curve.forward_rate(99.0, 100.0) == 8.0
    assert curve.forward_rate(100.0, 100.0) == 8.0
    assert curve.zero_rate(50.0) == pytest.approx(8.0, rel=1e-15)  # the factor is still there


def test_other_curves_refuse_rates_they_cannot_give():
    nodes = ZeroCurve([TODAY, Date(15, 1, 2124)], [8.0, 8.0], A365)
    assert nodes.discount(100.0) == 0.0
    with pytest.raises(OrvaneError, match=LOCATED + r"non-finite zero rate at time 100: inf \(discount factor 0\)$"):
        nodes.zero_rate(100.0)
    falling = FlatForward(TODAY, -8.0, A365)
    with pytest.raises(OrvaneError, match=LOCATED + "non-finite discount factor at time 100: inf$"):
        falling.discount(100.0)
    with pytest.raises(OrvaneError, match=LOCATED + "non-finite discount factor at time 100: inf$"):
        falling.zero_rate(100.0)
