"""CapFloor: the market builder, the leg and overnight constructors, engines and lazy valuation."""
import inspect
import math

import pytest

import orvane
from cap_market import A365, TARGET, TODAY, Market, settings_at
from orvane import OrvaneError
from orvane.cashflows import IborLeg
from orvane.indexes import Estr
from orvane.instruments import CapFloor, CapFloorType
from orvane.pricingengines import BachelierCapFloorEngine, BlackCapFloorEngine
from orvane.quotes import SimpleQuote
from orvane.termstructures import ConstantOptionletVolatility, VolatilityType
from orvane.time import BusinessDayConvention, Date, Frequency, Period, Schedule

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
BDC = BusinessDayConvention


@pytest.fixture
def market():
    return Market()


def flat_engine(market, vol=0.2):
    q = SimpleQuote(vol)
    return q, BlackCapFloorEngine.with_flat_vol(market.curve, q, A365, 0.0, market.settings)


def leg(market, years=3):
    schedule = Schedule(Date(17, 1, 2024), Date(17, 1, 2024 + years), Frequency.Semiannual, TARGET,
                        BDC.ModifiedFollowing)
    return IborLeg(schedule, market.index).with_notional(1e6)


def test_registration_and_signatures():
    names = orvane.instruments.__all__
    assert names[names.index("CapFloorType") + 1] == "CapFloor"
    assert CapFloor.__module__ == "orvane.instruments"
    assert str(inspect.signature(CapFloor)) == "(cap_floor_type, tenor, ibor_index, strike, forward_start, settings)"
    assert str(inspect.signature(CapFloor.overnight)) == (
        "(kind, schedule, index, cap_rates, floor_rates, settings, nominal=1.0, payment_lag=0, "
        "payment_adjustment=BusinessDayConvention.Following)")
    assert CapFloor.npv.__doc__.splitlines()[0] == "Return the cap/floor NPV under the attached engine."
    assert CapFloor.calculate.__doc__.splitlines()[0] == "Force the valuation. Idempotent."
    assert CapFloor.set_bachelier_engine.__doc__.splitlines()[0] == (
        "Attach a Bachelier engine, pricing each optionlet off a normal volatility.")
    assert CapFloor.set_bachelier_engine.__text_signature__ == "($self, engine)"


@pytest.mark.parametrize("zero", [Period(0, "Days"), Period(0, "Months"), Period(0, "Years")],
                         ids=["days", "months", "years"])
def test_a_zero_forward_start_drops_the_spot_caplet(market, zero):
    spot = market.cap(5, 0.03, zero)
    later = market.cap(5, 0.03, Period(1, "Months"))
    assert later.coupon_count() == 10
    assert spot.coupon_count() == 9
    assert spot.cap_rates() == [0.03] * 9
    assert spot.floor_rates() == []
    floor = market.cap(5, 0.03, zero, CapFloorType.Floor)
    assert floor.floor_rates() == [0.03] * 9 and floor.cap_rates() == []


def test_the_builder_refuses_a_collar_after_deriving_its_leg(market):
    with pytest.raises(OrvaneError, match=LOCATED + "MakeCapFloor builds only caps and floors, not collars$"):
        market.cap(5, 0.03, kind=CapFloorType.Collar)
    undated = Market()
    undated.settings = settings_at(None)
    undated.index = orvane.indexes.Euribor(Period(6, "Months"), undated.curve, undated.settings)
    with pytest.raises(OrvaneError, match=LOCATED + "no evaluation date set: MakeVanillaSwap needs a reference "
                                                    "date to derive the start date$"):
        undated.cap(5, 0.03, kind=CapFloorType.Collar)


def test_leg_constructors_pad_short_rate_lists_and_keep_long_ones(market):
    l = leg(market)  # six coupons
    assert CapFloor.cap(l, [0.02], market.settings).cap_rates() == [0.02] * 6
    assert CapFloor.cap(l, [0.01, 0.02], market.settings).cap_rates() == [0.01] + [0.02] * 5
    long_list = [0.01 * i for i in range(1, 9)]
    assert CapFloor.floor(l, long_list, market.settings).floor_rates() == long_list
    assert CapFloor.cap(l, [0.02], market.settings).coupon_count() == 6  # the spot caplet is kept


@pytest.mark.parametrize("build, message", [
    (lambda l, s: CapFloor.cap(l, [], s), "no cap rates given"),
    (lambda l, s: CapFloor.floor(l, [], s), "no floor rates given"),
    (lambda l, s: CapFloor.collar(l, [], [], s), "no cap rates given"),
    (lambda l, s: CapFloor.collar(l, [0.03], [], s), "no floor rates given"),
], ids=["cap", "floor", "collar-cap-first", "collar-floor"])
def test_empty_rate_lists_are_refused(market, build, message):
    with pytest.raises(OrvaneError, match=LOCATED + message + "$"):
        build(leg(market), market.settings)


def test_a_leg_without_notional_fails_before_the_rates_are_examined(market):
    schedule = Schedule(Date(17, 1, 2024), Date(17, 1, 2027), Frequency.Semiannual, TARGET, BDC.ModifiedFollowing)
    bare = IborLeg(schedule, market.index)
    with pytest.raises(OrvaneError, match="no notional given$"):
        CapFloor.cap(bare, [], market.settings)


def test_rate_lists_refuse_strings(market):
    with pytest.raises(TypeError, match="cap_rates"):
        CapFloor.cap(leg(market), "0.03", market.settings)


def test_a_collar_is_worth_the_cap_minus_the_floor(market):
    _, engine = flat_engine(market)
    l = leg(market)
    collar = CapFloor.collar(l, [0.035], [0.025], market.settings).price(engine)
    cap = CapFloor.cap(l, [0.035], market.settings).price(engine)
    floor = CapFloor.floor(l, [0.025], market.settings).price(engine)
    assert cap > 0.0 and floor > 0.0
    assert collar == pytest.approx(cap - floor, rel=1e-12)


def test_cap_floor_parity_against_the_forward_swap(market):
    """Cap - floor at one strike is the floating leg less the fixed leg at that strike."""
    _, engine = flat_engine(market)
    l = leg(market)
    cap = CapFloor.cap(l, [0.03], market.settings).price(engine)
    floor = CapFloor.floor(l, [0.03], market.settings).price(engine)
    schedule = Schedule(Date(17, 1, 2024), Date(17, 1, 2027), Frequency.Semiannual, TARGET, BDC.ModifiedFollowing)
    dates = schedule.dates()
    a360 = orvane.time.DayCounter.actual360()
    swap = 0.0
    for start, end in zip(dates[:-1], dates[1:]):
        tau = a360.year_fraction(start, end)
        forward = (market.curve.discount_date(start) / market.curve.discount_date(end) - 1.0) / tau
        swap += 1e6 * tau * (forward - 0.03) * market.curve.discount_date(end)
    assert cap - floor == pytest.approx(swap, rel=1e-9)


def test_overnight_checks_finiteness_before_building(market):
    schedule = Schedule(Date(17, 1, 2024), Date(17, 1, 2026), Frequency.Quarterly, TARGET, BDC.ModifiedFollowing)
    estr = Estr(market.curve, market.settings)
    for nominal, caps, floors in ((float("nan"), [0.03], []), (1.0, [0.03], [float("inf")])):
        with pytest.raises(OrvaneError, match="^nominal and strikes must be finite$"):
            CapFloor.overnight(CapFloorType.Collar, schedule, estr, caps, floors, market.settings, nominal=nominal)
    collar = CapFloor.overnight(CapFloorType.Collar, schedule, estr, [0.035], [0.025], market.settings,
                                nominal=1e6, payment_lag=2, payment_adjustment=BDC.ModifiedFollowing)
    assert collar.coupon_count() == 8
    assert collar.cap_rates() == [0.035] * 8 and collar.floor_rates() == [0.025] * 8
    with pytest.raises(OrvaneError, match=LOCATED + "no floor rates given$"):
        CapFloor.overnight(CapFloorType.Floor, schedule, estr, [0.03], [], market.settings)
    _, engine = flat_engine(market)
    cap = CapFloor.overnight(CapFloorType.Cap, schedule, estr, [0.035], [], market.settings).price(engine)
    floor = CapFloor.overnight(CapFloorType.Floor, schedule, estr, [], [0.025], market.settings).price(engine)
    assert cap > 0.0 and floor > 0.0
    assert collar.price(engine) == pytest.approx(1e6 * (cap - floor), rel=1e-3)  # the lag moves the payments


def test_an_overnight_payment_lag_past_the_date_range_is_an_error(market):
    schedule = Schedule(Date(17, 1, 2024), Date(17, 1, 2026), Frequency.Quarterly, TARGET, BDC.ModifiedFollowing)
    estr = Estr(market.curve, market.settings)
    with pytest.raises(OrvaneError):
        CapFloor.overnight(CapFloorType.Cap, schedule, estr, [0.03], [], market.settings, payment_lag=2**31 - 1)


def test_lazy_valuation_and_frozen_results(market):
    cap = market.cap(5, 0.03)
    with pytest.raises(OrvaneError, match=LOCATED + "null pricing engine$"):
        cap.npv()
    assert cap.is_calculated() is False
    q, engine = flat_engine(market)
    first = cap.price(engine)
    assert cap.is_calculated() is True
    snapshot = cap.results()
    q.set_value(0.3)
    assert cap.is_calculated() is False
    assert cap.npv() > first
    assert snapshot.npv == first
    cap.calculate()
    assert cap.is_calculated() is True


def test_a_failed_price_still_installs_its_engine(market):
    # A moving surface on Settings without an evaluation date cannot place the caplets.
    undated = settings_at(None)
    vol = ConstantOptionletVolatility.moving(0, TARGET, BDC.Following, 0.2, A365, VolatilityType.ShiftedLognormal,
                                             undated)
    cap = market.cap(5, 0.03)
    engine = BlackCapFloorEngine(vol, market.curve)
    missing = LOCATED + "no evaluation date set: a moving term structure needs one$"
    with pytest.raises(OrvaneError, match=missing):
        cap.price(engine)
    assert cap.is_calculated() is False
    undated.set_evaluation_date(TODAY)
    assert cap.npv() > 0.0  # the engine stayed installed


def test_engine_setters_take_their_own_engine_class(market):
    cap = market.cap(5, 0.03)
    normal = ConstantOptionletVolatility(TODAY, TARGET, BDC.Following, 0.008, A365, VolatilityType.Normal)
    bachelier = BachelierCapFloorEngine(normal, market.curve)
    with pytest.raises(TypeError, match="engine"):
        cap.set_black_engine(bachelier)
    with pytest.raises(TypeError, match="engine"):
        cap.price(bachelier)
    cap.set_bachelier_engine(bachelier)
    assert cap.npv() > 0.0


def hull_white_caplet(curve, a, sigma, start, end, strike):
    """One caplet in closed form: (1 + K tau) puts on the zero bond from start to end (Brigo-Mercurio 3.40)."""
    t = A365.year_fraction(TODAY, start)
    s = A365.year_fraction(TODAY, end)
    tau = orvane.time.DayCounter.actual360().year_fraction(start, end)
    p_t, p_s = curve.discount_date(start), curve.discount_date(end)
    x = 1.0 / (1.0 + strike * tau)
    b = (1.0 - math.exp(-a * (s - t))) / a
    sigma_p = sigma * math.sqrt((1.0 - math.exp(-2.0 * a * t)) / (2.0 * a)) * b
    h = math.log(p_s / (p_t * x)) / sigma_p + 0.5 * sigma_p
    n = lambda z: 0.5 * math.erfc(-z / math.sqrt(2.0))  # noqa: E731
    return (1.0 + strike * tau) * (x * p_t * n(-h + sigma_p) - p_s * n(-h))


def test_set_tree_engine_prices_on_the_hull_white_tree(market):
    from orvane.models import HullWhite
    from orvane.pricingengines import TreeCapFloorEngine

    a, sigma = 0.1, 0.01
    model = HullWhite(market.curve, a, sigma)
    cap = market.cap(1, 0.03)  # one caplet, from 17 July 2024 to 17 January 2025
    assert cap.coupon_count() == 1
    cap.set_tree_engine(TreeCapFloorEngine(model, 400))
    expected = hull_white_caplet(market.curve, a, sigma, Date(17, 7, 2024), Date(17, 1, 2025), 0.03)
    assert cap.npv() == pytest.approx(expected, rel=5e-3)
    assert CapFloor.set_tree_engine.__doc__.splitlines()[0] == (
        "Attach a Hull-White tree engine, pricing the cap or floor on the model.")
    with pytest.raises(TypeError, match="engine"):
        cap.set_tree_engine(flat_engine(market)[1])
    # The engine follows the model's curve: a higher rate moves the caplet into the money.
    before = cap.npv()
    market.rate.set_value(0.035)
    assert cap.is_calculated() is False
    assert cap.npv() > before
