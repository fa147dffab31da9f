"""The year-on-year cap/floor market builder: checks at build(), trimming, the at-the-money strike."""
import pytest

import orvane
from orvane import Settings
from orvane.instruments import CapFloorType, MakeYoYInflationCapFloor, YoYInflationCapFloor
from orvane.pricingengines import YoYInflationCapFloorEngine
from orvane.time import Calendar, Date, DayCounter, Period
from yoy_option_market import A365, FLAT, LAG, TARGET, TODAY, YoYMarket, annual_schedule

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
OUT_OF_RANGE = r"outside allowed range|out of bounds|too close to the maximum date"


@pytest.fixture
def market():
    return YoYMarket()


def maker(market, cap_floor_type=CapFloorType.Cap, length=5, calendar=TARGET, settings=None, **kwargs):
    return MakeYoYInflationCapFloor(cap_floor_type, market.index, length, calendar, LAG, FLAT,
                                    settings or market.settings, **kwargs)


def test_docstrings():
    assert MakeYoYInflationCapFloor.__doc__.splitlines()[0] == (
        "The standard market builder for a year-on-year inflation cap or floor.")
    assert MakeYoYInflationCapFloor.build.__doc__.splitlines()[0] == (
        "Build the cap/floor, which already carries its engine when one was given.")


@pytest.mark.parametrize("kwargs, message", [
    ({"strike": 0.02, "atm_strike": "nominal"}, "explicit strike and ATM curve both given"),
    ({}, "no strike and no ATM curve given"),
    ({"strike": 0.02, "cap_floor_type": CapFloorType.Collar}, "only Cap/Floor types allowed in this constructor"),
    ({"strike": 0.02, "undated": True},
     "no evaluation date set: MakeYoYInflationCapFloor needs a reference date to derive the start date"),
], ids=["both-strikes", "no-strike", "collar", "no-evaluation-date"])
def test_failures_come_at_build(market, kwargs, message):
    if kwargs.get("atm_strike") == "nominal":
        kwargs["atm_strike"] = market.nominal
    if kwargs.pop("undated", False):
        market = YoYMarket(settings=Settings())  # the index on Settings without a date
    builder = maker(market, **kwargs)  # nothing is checked yet
    for _ in range(2):  # the builder stays usable
        with pytest.raises(orvane.OrvaneError, match=LOCATED + "(" + message + ")$"):
            builder.build()


def test_zero_length_is_an_error(market):
    with pytest.raises(orvane.OrvaneError,
                       match=r"^effective date \(2024-04-15\) later than or equal to termination date \(2024-04-15\)$"):
        maker(market, strike=0.02, length=0).build()


def test_effective_date_needs_no_evaluation_date(market):
    undated = YoYMarket(settings=Settings())
    cap = maker(undated, effective_date=Date(15, 4, 2024), strike=0.02).build()
    assert cap.start_date() == Date(15, 4, 2024) and cap.coupon_count() == 5


@pytest.mark.parametrize("kwargs, count, start", [
    ({}, 5, TODAY),
    ({"first_caplet_excluded": True}, 4, Date(15, 4, 2025)),
    ({"as_optionlet": True}, 1, Date(15, 4, 2028)),
    ({"as_optionlet": True, "first_caplet_excluded": True}, 1, Date(15, 4, 2028)),
    ({"fixing_days": 2}, 5, Date(17, 4, 2024)),
    ({"forward_start": Period(1, "Years")}, 5, Date(15, 4, 2025)),
    ({"effective_date": Date(1, 6, 2024), "forward_start": Period(1, "Years")}, 5, Date(1, 6, 2024)),
], ids=["plain", "first-excluded", "optionlet", "both", "fixing-days", "forward-start", "effective-date-wins"])
def test_trimming_and_start(market, kwargs, count, start):
    cap = maker(market, strike=0.02, **kwargs).build()
    assert cap.coupon_count() == count
    assert cap.start_date() == start
    assert cap.cap_rates() == [0.02] * count


def last_coupon(market):
    return market.leg(annual_schedule(Date(15, 4, 2028), Date(15, 4, 2029))).coupons()[0]


def test_optionlet_is_struck_at_its_own_atm_rate(market):
    optionlet = maker(market, atm_strike=market.nominal, as_optionlet=True).build()
    # one coupon at gearing 1 and spread 0: its at-the-money rate is its own forward rate
    own = last_coupon(market).rate()
    assert optionlet.cap_rates() == [pytest.approx(own, rel=1e-12)]
    whole = maker(market, atm_strike=market.nominal).build()
    assert whole.cap_rates()[0] < own  # the rising curve makes earlier coupons cheaper


def test_floor_and_nominal(market):
    floor = maker(market, CapFloorType.Floor, strike=0.03, nominal=1.0,
                  payment_day_counter=DayCounter.actual360()).build()
    assert floor.floor_rates() == [0.03] * 5 and floor.cap_rates() == []
    engine = YoYInflationCapFloorEngine.black(market.index, market.volatility(0.35), market.nominal)
    big = maker(market, CapFloorType.Floor, strike=0.03, payment_day_counter=DayCounter.actual360()).build()
    assert big.price(engine) == pytest.approx(1e6 * floor.price(engine), rel=1e-12)
    # 30/360 Bond Basis unless given
    default = maker(market, CapFloorType.Floor, strike=0.03).build().price(engine)
    bond_basis = maker(market, CapFloorType.Floor, strike=0.03,
                       payment_day_counter=DayCounter.thirty360_bond_basis()).build().price(engine)
    assert default == bond_basis != big.price(engine)


def test_builds_share_the_stored_engine(market):
    quote, vol = market.quoted_volatility(0.35)
    engine = YoYInflationCapFloorEngine.black(market.index, vol, market.nominal)
    builder = maker(market, strike=0.02, engine=engine)
    first, second = builder.build(), builder.build()
    assert first is not second
    assert first.npv() == second.npv() > 0
    quote.set_value(0.45)
    assert not first.is_calculated() and not second.is_calculated()
    assert first.npv() == second.npv()
    # without an engine the built cap has none
    with pytest.raises(orvane.OrvaneError, match="null pricing engine$"):
        maker(market, strike=0.02).build().npv()


@pytest.mark.parametrize("kwargs", [
    {"length": 200},
    {"fixing_days": 100000},
    {"forward_start": Period(180, "Years")},
    {"effective_date": Date(15, 4, 2190), "length": 20},
], ids=["length", "fixing-days", "forward-start", "effective-date"])
def test_schedule_past_2199_is_an_error(market, kwargs):
    with pytest.raises(orvane.OrvaneError, match=OUT_OF_RANGE):
        maker(market, strike=0.02, **kwargs).build()


def test_schedule_past_the_tabulated_years_is_an_error(market):
    calendar = Calendar.turkey()
    with pytest.raises(orvane.OrvaneError, match="tabulated only through 2034$"):
        maker(market, strike=0.02, calendar=calendar, length=20).build()


@pytest.mark.parametrize("kwargs, error", [
    ({"length": -1}, OverflowError),
    ({"length": 2**31}, OverflowError),
    ({"fixing_days": -1}, OverflowError),
    ({"as_optionlet": None}, TypeError),
    ({"first_caplet_excluded": 1}, TypeError),
    ({"engine": "engine"}, TypeError),
    ({"atm_strike": 0.02}, TypeError),
    ({"cap_floor_type": 0}, TypeError),
    ({"payment_adjustment": 1}, TypeError),
], ids=["negative-length", "wide-length", "negative-fixing-days", "none-flag", "int-flag", "engine", "atm-curve",
        "int-type", "int-convention"])
def test_argument_types(market, kwargs, error):
    with pytest.raises(error):
        maker(market, **kwargs)
