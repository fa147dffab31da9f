"""Year-on-year inflation caps, floors and collars: construction rules, lazy valuation, parity."""
import gc
import math

import pytest

import orvane
from orvane.instruments import CapFloorType, YoYInflationCapFloor
from orvane.pricingengines import YoYInflationCapFloorEngine
from orvane.results import Results
from orvane.time import Date
from yoy_option_market import NOMINAL, TODAY, VOLATILITY, YoYMarket, annual_schedule, evaluated

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
MAKERS = {
    "black": YoYInflationCapFloorEngine.black,
    "unit_displaced": YoYInflationCapFloorEngine.unit_displaced,
    "bachelier": YoYInflationCapFloorEngine.bachelier,
}


@pytest.fixture
def market():
    return YoYMarket()


@pytest.fixture
def coupons(market):
    return market.leg().coupons()  # five annual coupons from 15 April 2024


def engine(market, distribution="black", volatility=None):
    return MAKERS[distribution](market.index, volatility or market.volatility(VOLATILITY[distribution]),
                                market.nominal)


# ---- CapFloorType ------------------------------------------------------------------------

def test_cap_floor_type_members():
    assert [(m, int(m), repr(m)) for m in (CapFloorType.Cap, CapFloorType.Floor, CapFloorType.Collar)] == [
        (CapFloorType.Cap, 0, "CapFloorType.Cap"),
        (CapFloorType.Floor, 1, "CapFloorType.Floor"),
        (CapFloorType.Collar, 2, "CapFloorType.Collar"),
    ]
    assert CapFloorType.Floor == 1 and CapFloorType.Floor != CapFloorType.Cap
    assert CapFloorType.__module__ == "orvane.instruments"
    with pytest.raises(TypeError):
        CapFloorType.Cap < CapFloorType.Floor
    with pytest.raises(TypeError):
        hash(CapFloorType.Cap)
    with pytest.raises(TypeError):
        CapFloorType(0)


# ---- construction ---------------------------------------------------------------------------

def test_one_strike_stands_for_every_optionlet(market, coupons):
    cap = YoYInflationCapFloor.cap(coupons, [0.02], market.settings)
    assert cap.cap_rates() == [0.02] * 5 and cap.floor_rates() == []
    floor = YoYInflationCapFloor.floor(coupons, [0.01, 0.015], market.settings)
    assert floor.floor_rates() == [0.01, 0.015, 0.015, 0.015, 0.015] and floor.cap_rates() == []
    collar = YoYInflationCapFloor.collar(coupons, [0.03], [0.01], market.settings)
    assert collar.cap_rates() == [0.03] * 5 and collar.floor_rates() == [0.01] * 5
    # an unused list stays as given; an over-long one is kept whole
    mixed = YoYInflationCapFloor.new(CapFloorType.Cap, coupons, [0.02] * 7, [0.01], market.settings)
    assert mixed.cap_rates() == [0.02] * 7 and mixed.floor_rates() == [0.01]
    assert YoYInflationCapFloor.with_strikes(CapFloorType.Floor, coupons, [0.01], market.settings).cap_rates() == []


def test_reads_its_coupons(market, coupons):
    cap = YoYInflationCapFloor.cap(coupons, [0.02], market.settings)
    assert cap.coupon_count() == 5
    assert cap.start_date() == TODAY
    assert cap.maturity_date() == Date(15, 4, 2029)
    assert cap.is_calculated() is False


@pytest.mark.parametrize("build, message", [
    (lambda c, s: YoYInflationCapFloor.new(CapFloorType.Collar, c, [0.03], [], s), "no floor rates given"),
    (lambda c, s: YoYInflationCapFloor.new(CapFloorType.Collar, c, [], [0.01], s), "no cap rates given"),
    (lambda c, s: YoYInflationCapFloor.new(CapFloorType.Cap, c, [], [0.01], s), "no cap rates given"),
    (lambda c, s: YoYInflationCapFloor.new(CapFloorType.Floor, c, [0.03], [], s), "no floor rates given"),
    (lambda c, s: YoYInflationCapFloor.cap(c, [], s), "no cap rates given"),
    (lambda c, s: YoYInflationCapFloor.floor(c, [], s), "no floor rates given"),
    (lambda c, s: YoYInflationCapFloor.collar(c, [0.03], [], s), "no floor rates given"),
    (lambda c, s: YoYInflationCapFloor.with_strikes(CapFloorType.Collar, c, [0.02], s),
     "only Cap/Floor types allowed in this constructor"),
    (lambda c, s: YoYInflationCapFloor.with_strikes(CapFloorType.Cap, c, [], s), "no strikes given"),
    (lambda c, s: YoYInflationCapFloor.with_strikes(CapFloorType.Floor, c, [], s), "no strikes given"),
    (lambda c, s: YoYInflationCapFloor.with_strikes(CapFloorType.Collar, c, [], s), "no strikes given"),
    (lambda c, s: YoYInflationCapFloor.with_strikes(CapFloorType.Collar, [], [0.02], s),
     "only Cap/Floor types allowed in this constructor"),
    (lambda c, s: YoYInflationCapFloor.cap([], [0.02], s), "no coupons given"),
    (lambda c, s: YoYInflationCapFloor.floor([], [0.02], s), "no coupons given"),
    (lambda c, s: YoYInflationCapFloor.collar([], [0.03], [0.01], s), "no coupons given"),
    (lambda c, s: YoYInflationCapFloor.new(CapFloorType.Cap, [], [], [], s), "no coupons given"),
    (lambda c, s: YoYInflationCapFloor.with_strikes(CapFloorType.Cap, [], [0.02], s), "no coupons given"),
], ids=["collar-no-floor", "collar-no-cap", "cap-no-cap", "floor-no-floor", "cap", "floor", "collar",
        "with-strikes-collar", "no-strikes-cap", "no-strikes-floor", "no-strikes-collar", "collar-before-coupons",
        "no-coupons-cap", "no-coupons-floor", "no-coupons-collar", "no-coupons-new", "no-coupons-with-strikes"])
def test_construction_rules(market, coupons, build, message):
    with pytest.raises(orvane.OrvaneError, match=LOCATED + message + "$"):
        build(coupons, market.settings)


def test_class_call_and_argument_types(market, coupons):
    with pytest.raises(TypeError):
        YoYInflationCapFloor(coupons, [0.02], market.settings)
    with pytest.raises(TypeError, match="coupons"):
        YoYInflationCapFloor.cap("coupons", [0.02], market.settings)
    with pytest.raises(TypeError, match="strikes"):
        YoYInflationCapFloor.cap(coupons, "0.02", market.settings)
    capped = market.leg(caps=[0.03]).capped_floored_coupons(
        orvane.cashflows.YoYInflationOptionletCouponPricer.black(market.volatility()))
    with pytest.raises(TypeError, match="coupons"):
        YoYInflationCapFloor.cap(capped, [0.02], market.settings)
    with pytest.raises(TypeError, match="cap_floor_type"):
        YoYInflationCapFloor.with_strikes(0, coupons, [0.02], market.settings)
    with pytest.raises(TypeError, match="engine"):
        YoYInflationCapFloor.cap(coupons, [0.02], market.settings).set_engine(market.volatility())


# ---- valuation --------------------------------------------------------------------------------

def test_valuation_needs_an_engine(market, coupons):
    cap = YoYInflationCapFloor.cap(coupons, [0.02], market.settings)
    for priced in (cap.npv, cap.calculate, cap.results):
        with pytest.raises(orvane.OrvaneError, match=LOCATED + "null pricing engine$"):
            priced()


def test_paid_coupons_are_worth_nothing_without_engine(market):
    paid = market.leg(annual_schedule(Date(15, 4, 2019), Date(15, 4, 2023))).coupons()
    cap = YoYInflationCapFloor.cap(paid, [0.02], market.settings)
    assert cap.npv() == 0.0
    assert cap.is_calculated() is True
    assert cap.price(engine(market)) == 0.0
    results = cap.results()
    assert (results.npv, results.error_estimate) == (0.0, 0.0)


def test_quote_change_behind_the_volatility_makes_it_stale(market, coupons):
    quote, vol = market.quoted_volatility(0.3)
    cap = YoYInflationCapFloor.cap(coupons, [0.02], market.settings)
    first = cap.price(engine(market, volatility=vol))
    assert cap.is_calculated() is True
    cap.calculate()
    assert cap.is_calculated() is True
    quote.set_value(0.4)
    assert cap.is_calculated() is False
    assert cap.npv() > first


def test_curve_and_settings_changes_make_it_stale(market, coupons):
    cap = YoYInflationCapFloor.cap(coupons, [0.02], market.settings)
    first = cap.price(engine(market))
    market.settings.set_evaluation_date(Date(16, 4, 2024))
    assert cap.is_calculated() is False
    cap.npv()
    cap.set_engine(engine(market, "bachelier"))
    assert cap.is_calculated() is False
    assert cap.npv() != first


def test_one_engine_serves_several_instruments(market, coupons):
    shared = engine(market)
    cap = YoYInflationCapFloor.cap(coupons, [0.02], market.settings)
    floor = YoYInflationCapFloor.floor(coupons, [0.02], market.settings)
    cap_value, floor_value = cap.price(shared), floor.price(shared)
    assert cap.npv() == cap_value and floor.npv() == floor_value
    del shared
    gc.collect()
    assert cap.results().npv == cap_value  # the instrument keeps its engine


def discounted_forwards(market, coupons, strike):
    total = 0.0
    for c in coupons:
        forward = market.curve.yoy_rate_date(c.fixing_date())
        total += market.nominal.discount_date(c.date()) * c.accrual_period() * c.nominal() * (forward - strike)
    return total


@pytest.mark.parametrize("distribution", sorted(MAKERS))
def test_cap_less_floor_is_the_discounted_forward_strip(market, coupons, distribution):
    strike = 0.015
    e = engine(market, distribution)
    cap = YoYInflationCapFloor.cap(coupons, [strike], market.settings).price(e)
    floor = YoYInflationCapFloor.floor(coupons, [strike], market.settings).price(e)
    expected = discounted_forwards(market, coupons, strike)
    assert cap > 0 and floor > 0
    assert cap - floor == pytest.approx(expected, rel=1e-10)
    collar = YoYInflationCapFloor.collar(coupons, [strike], [strike], market.settings)
    assert collar.price(e) == pytest.approx(expected, rel=1e-10)
    # a collar is the cap less the floor at their own strikes
    wide = YoYInflationCapFloor.collar(coupons, [0.03], [0.01], market.settings).price(e)
    assert wide == pytest.approx(YoYInflationCapFloor.cap(coupons, [0.03], market.settings).price(e)
                                 - YoYInflationCapFloor.floor(coupons, [0.01], market.settings).price(e), rel=1e-12)


def test_cap_grows_with_volatility_and_falls_with_strike(market, coupons):
    low = YoYInflationCapFloor.cap(coupons, [0.025], market.settings).price(
        engine(market, volatility=market.volatility(0.2)))
    high = YoYInflationCapFloor.cap(coupons, [0.025], market.settings).price(
        engine(market, volatility=market.volatility(0.4)))
    higher_strike = YoYInflationCapFloor.cap(coupons, [0.03], market.settings).price(
        engine(market, volatility=market.volatility(0.2)))
    assert higher_strike < low < high


def test_zero_volatility_leaves_intrinsic_value(market, coupons):
    cap = YoYInflationCapFloor.cap(coupons, [0.015], market.settings)
    value = cap.price(engine(market, volatility=market.volatility(0.0)))
    assert value == pytest.approx(discounted_forwards(market, coupons, 0.015), rel=1e-12)


def test_results_keep_only_real_values(market, coupons):
    cap = YoYInflationCapFloor.cap(coupons, [0.02], market.settings)
    value = cap.price(engine(market))
    results = cap.results()
    assert isinstance(results, Results)
    assert results.npv == value
    assert results.additional_results == {}


@pytest.mark.parametrize("maker", sorted(MAKERS))
def test_engine_refuses_a_surface_on_other_settings(market, coupons, maker):
    other = evaluated(Date(15, 5, 2024))
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "volatility surface and index must share settings$"):
        MAKERS[maker](market.index, market.volatility(0.35, settings=other), market.nominal)
    e = MAKERS[maker](market.index, market.volatility(0.35), market.nominal)
    assert math.isfinite(YoYInflationCapFloor.cap(coupons, [0.02], market.settings).price(e))


def test_volatility_refusal_passes_through(market, coupons):
    vol = market.volatility(0.35, min_strike=0.0, max_strike=0.01)
    cap = YoYInflationCapFloor.cap(coupons, [0.02], market.settings)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"strike \(0\.02\) is outside the curve domain"):
        cap.price(engine(market, volatility=vol))


def test_zero_gearing_coupon_is_refused_at_valuation(market):
    coupons = market.leg(gearing=0.0, spread=0.02).coupons()
    cap = YoYInflationCapFloor.cap(coupons, [0.02], market.settings)
    with pytest.raises(orvane.OrvaneError, match=LOCATED + "zero gearing in year-on-year cap/floor coupon 0$"):
        cap.price(engine(market))


def test_atm_rate_reprices_the_leg(market, coupons):
    cap = YoYInflationCapFloor.cap(coupons, [0.02], market.settings)
    atm = cap.atm_rate(market.nominal)
    # at the ATM strike the cap less the floor is worth nothing
    e = engine(market)
    parity = (YoYInflationCapFloor.cap(coupons, [atm], market.settings).price(e)
              - YoYInflationCapFloor.floor(coupons, [atm], market.settings).price(e))
    assert abs(parity) < 1e-8 * NOMINAL
    with pytest.raises(TypeError, match="discount_curve"):
        cap.atm_rate(None)
