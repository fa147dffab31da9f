"""Year-on-year inflation legs: configuration checks, plain and capped/floored coupons, the optionlet pricer."""
import pytest

import orvane
from orvane.cashflows import (
    CappedFlooredYoYInflationCoupon,
    Leg,
    YoYInflationCoupon,
    YoYInflationLeg,
    YoYInflationOptionletCouponPricer,
)
from orvane.termstructures import FlatForward
from orvane.indexes import YoYInflationIndex
from orvane.time import BusinessDayConvention, Calendar, Date, Frequency, Period
from yoy_option_market import A365, FLAT, LAG, LINEAR, NOMINAL, TARGET, TODAY, VOLATILITY, YoYMarket, annual_schedule

LOCATED = r"^core/[\w/]+\.cpp:\d+: "
OUT_OF_RANGE = r"outside allowed range|out of bounds|too close to the maximum date"
FOUR_YEARS = annual_schedule(TODAY, Date(15, 4, 2028))
PRICERS = {
    "black": YoYInflationOptionletCouponPricer.black,
    "unit_displaced": YoYInflationOptionletCouponPricer.unit_displaced,
    "bachelier": YoYInflationOptionletCouponPricer.bachelier,
}


@pytest.fixture
def market():
    return YoYMarket()


def pricer(market, distribution="black", nominal_ts=None):
    vol = market.volatility(VOLATILITY[distribution])
    if nominal_ts is None:
        return PRICERS[distribution](vol)
    return PRICERS[distribution](vol, nominal_ts)


def outputs(market, leg):
    return {
        "coupons": leg.coupons,
        "capped_floored_coupons": lambda: leg.capped_floored_coupons(pricer(market)),
        "build": leg.build,
    }


# ---- configuration checks at output time ---------------------------------------

@pytest.mark.parametrize("output", ["coupons", "capped_floored_coupons", "build"])
@pytest.mark.parametrize("kwargs, message", [
    ({"notional": None}, "no notional given"),
    ({"notionals": [1.0] * 5}, r"too many notionals \(5\), only 4 required"),
    ({"gearings": [1.0] * 6}, r"too many gearings \(6\), only 4 required"),
    ({"spreads": [0.0] * 5}, r"too many spreads \(5\), only 4 required"),
    ({"caps": [0.05] * 5}, r"too many caps \(5\), only 4 required"),
    ({"floors": [0.0] * 5}, r"too many floors \(5\), only 4 required"),
], ids=["no-notional", "notionals", "gearings", "spreads", "caps", "floors"])
def test_configuration_is_checked_by_every_output(market, output, kwargs, message):
    leg = market.leg(FOUR_YEARS, **kwargs)  # builds: nothing is checked yet
    for _ in range(2):  # the leg stays usable after a failure
        with pytest.raises(orvane.OrvaneError, match=LOCATED + message + "$"):
            outputs(market, leg)[output]()


@pytest.mark.parametrize("kwargs, nominals", [
    ({"notionals": [1.0, 2.0]}, [1.0, 2.0, 2.0, 2.0]),
    ({"notional": 100.0, "notionals": [1.0, 2.0]}, [1.0, 2.0, 2.0, 2.0]),
    ({"notional": 100.0}, [100.0] * 4),
], ids=["short-list", "list-wins", "scalar"])
def test_notionals_pad_with_their_last_value(market, kwargs, nominals):
    assert [c.nominal() for c in market.leg(FOUR_YEARS, **kwargs).coupons()] == nominals


def test_per_coupon_lists_win_over_scalars(market):
    coupons = market.leg(FOUR_YEARS, gearing=3.0, gearings=[1.0, 2.0], spread=0.5, spreads=[0.01],
                         fixing_days=2).coupons()
    assert [c.gearing() for c in coupons] == [1.0, 2.0, 2.0, 2.0]
    assert [c.spread() for c in coupons] == [0.01] * 4
    assert [c.fixing_days() for c in coupons] == [2] * 4
    defaults = market.leg(FOUR_YEARS).coupons()
    assert [(c.gearing(), c.spread(), c.fixing_days()) for c in defaults] == [(1.0, 0.0, 0)] * 4


# ---- plain coupons ---------------------------------------------------------------

def test_coupon_accessors(market):
    coupon = market.leg(FOUR_YEARS).coupons()[0]
    assert isinstance(coupon, YoYInflationCoupon)
    assert (coupon.accrual_start_date(), coupon.accrual_end_date()) == (TODAY, Date(15, 4, 2025))
    assert coupon.date() == Date(15, 4, 2025)
    assert coupon.nominal() == NOMINAL
    assert coupon.observation_lag() == LAG and isinstance(coupon.observation_lag(), Period)
    assert coupon.interpolation() == FLAT
    assert coupon.day_counter() == A365
    assert coupon.accrual_period() == A365.year_fraction(TODAY, Date(15, 4, 2025))
    assert coupon.fixing_date() == Date(15, 1, 2025)
    # forecast off the curve at the first day of the lagged month
    assert coupon.index_fixing() == market.curve.yoy_rate_date(Date(1, 1, 2025))
    assert coupon.rate() == coupon.index_fixing()
    assert coupon.amount() == pytest.approx(coupon.rate() * coupon.accrual_period() * NOMINAL, rel=1e-15)


def test_payment_rolls_on_the_payment_calendar(market):
    # the accrual ends on Saturday 15 April 2028
    schedule = annual_schedule(Date(15, 4, 2027), Date(15, 4, 2028))
    weekends = Calendar.weekends_only()
    leg = YoYInflationLeg(schedule, weekends, market.index, LAG, LINEAR, A365, notional=1.0,
                          payment_adjustment=BusinessDayConvention.Preceding)
    coupon = leg.coupons()[0]
    assert coupon.date() == Date(14, 4, 2028)
    assert coupon.interpolation() == LINEAR
    default = YoYInflationLeg(schedule, weekends, market.index, LAG, FLAT, A365, notional=1.0).coupons()[0]
    assert default.date() == Date(17, 4, 2028)  # ModifiedFollowing
    # Good Friday and Easter Monday 2028 close TARGET
    assert YoYInflationLeg(schedule, TARGET, market.index, LAG, FLAT, A365, notional=1.0).coupons()[0].date() == (
        Date(18, 4, 2028))


def test_fixing_date_ignores_holidays(market):
    # the reference end less the lag is Saturday 15 January 2028
    coupon = market.leg(annual_schedule(Date(15, 4, 2027), Date(15, 4, 2028))).coupons()[0]
    assert coupon.fixing_date() == Date(15, 1, 2028)
    later = market.leg(annual_schedule(Date(15, 4, 2027), Date(15, 4, 2028)), fixing_days=3).coupons()[0]
    assert later.fixing_date() == Date(12, 1, 2028)


def test_geared_coupon_rate_is_gearing_times_fixing_plus_spread(market):
    coupon = market.leg(FOUR_YEARS, gearing=1.5, spread=0.002).coupons()[2]
    assert coupon.rate() == pytest.approx(1.5 * coupon.index_fixing() + 0.002, rel=1e-15)


def test_every_call_builds_new_coupons(market):
    leg = market.leg(FOUR_YEARS)
    first, second = leg.coupons(), leg.coupons()
    assert all(a is not b for a, b in zip(first, second))
    assert [c.rate() for c in first] == [c.rate() for c in second]


def test_repr_shows_the_accrual_dates(market):
    coupon = market.leg(annual_schedule(Date(15, 1, 2024), Date(15, 1, 2025))).coupons()[0]
    assert repr(coupon) == "YoYInflationCoupon(2024-01-15, 2025-01-15)"
    capped = market.leg(annual_schedule(Date(15, 1, 2024), Date(15, 1, 2025)), caps=[0.03])
    assert repr(capped.capped_floored_coupons(pricer(market))[0]) == (
        "CappedFlooredYoYInflationCoupon(2024-01-15, 2025-01-15)")


def test_build_erases_the_plain_priced_coupons(market):
    leg = market.leg(FOUR_YEARS)
    flows = leg.build()
    assert isinstance(flows, Leg)
    assert [f.amount() for f in flows] == [c.amount() for c in leg.coupons()]


def test_index_without_curve_fails_to_forecast(market):
    unlinked = YoYInflationIndex("YY_HICP", "EU", "EU", False, Frequency.Monthly, Period(1, "Months"),
                                 "European Euro", "EUR", 978, "", "", 100, market.settings)
    coupon = YoYInflationLeg(FOUR_YEARS, TARGET, unlinked, LAG, FLAT, A365, notional=1.0).coupons()[0]
    for query in (coupon.index_fixing, coupon.rate, coupon.amount):
        with pytest.raises(orvane.OrvaneError, match=LOCATED + "empty Handle cannot be dereferenced$"):
            query()


def test_past_observation_reads_the_history(market):
    coupon = market.leg(annual_schedule(Date(15, 4, 2022), Date(15, 4, 2023))).coupons()[0]
    with pytest.raises(orvane.OrvaneError, match=LOCATED + r"Missing .*YY_HICP fixing for 2023-01-01$"):
        coupon.rate()
    market.index.add_fixing(Date(1, 1, 2023), 0.052)
    assert coupon.index_fixing() == 0.052
    assert coupon.rate() == 0.052


# ---- caps and floors ------------------------------------------------------------------

def test_caps_withhold_the_default_pricer(market):
    leg = market.leg(FOUR_YEARS, caps=[0.03])
    for coupon in leg.coupons():
        with pytest.raises(orvane.OrvaneError, match=LOCATED + "pricer not set$"):
            coupon.rate()
        with pytest.raises(orvane.OrvaneError, match=LOCATED + "pricer not set$"):
            coupon.amount()
    for flow in leg.build():
        with pytest.raises(orvane.OrvaneError, match=LOCATED + "pricer not set$"):
            flow.amount()


def test_capped_coupons_carry_their_levels(market):
    coupons = market.leg(FOUR_YEARS, caps=[0.03], gearing=2.0, spread=0.001).capped_floored_coupons(pricer(market))
    assert len(coupons) == 4
    for coupon in coupons:
        assert isinstance(coupon, CappedFlooredYoYInflationCoupon)
        assert coupon.is_capped() is True and coupon.is_floored() is False
        assert coupon.effective_cap() == (0.03 - 0.001) / 2.0


def test_negative_gearing_swaps_cap_and_floor(market):
    coupons = market.leg(FOUR_YEARS, caps=[0.05], floors=[0.01], gearing=-1.0, spread=0.002).capped_floored_coupons(
        pricer(market))
    for coupon in coupons:
        assert coupon.is_capped() is True and coupon.is_floored() is True
        assert coupon.effective_cap() == (0.01 - 0.002) / -1.0
        assert coupon.effective_floor() == (0.05 - 0.002) / -1.0


def test_negative_gearing_moves_a_lone_cap_to_the_floor(market):
    coupon = market.leg(FOUR_YEARS, caps=[0.05], gearing=-1.0).capped_floored_coupons(pricer(market))[0]
    assert coupon.is_capped() is False and coupon.is_floored() is True
    assert coupon.effective_floor() == -0.05


def test_cap_below_floor_fails(market):
    leg = market.leg(FOUR_YEARS, caps=[0.01], floors=[0.02])
    for output in (lambda: leg.capped_floored_coupons(pricer(market)), leg.build):
        with pytest.raises(orvane.OrvaneError,
                           match=LOCATED + r"cap level \(0\.01\) less than floor level \(0\.02\)$"):
            output()


@pytest.mark.parametrize("distribution", sorted(PRICERS))
def test_cap_and_floor_at_one_level_add_up_to_swaplet_plus_level(market, distribution):
    # capped: swaplet - g caplet; floored: swaplet + g floorlet; their sum is
    # swaplet + (swaplet + g (K_eff - F)) = swaplet + level by put-call parity
    level, gearing, spread = 0.028, 1.25, -0.001
    kwargs = {"gearing": gearing, "spread": spread}
    p = pricer(market, distribution)
    plain = market.leg(FOUR_YEARS, **kwargs).coupons()
    capped = market.leg(FOUR_YEARS, caps=[level], **kwargs).capped_floored_coupons(p)
    floored = market.leg(FOUR_YEARS, floors=[level], **kwargs).capped_floored_coupons(p)
    for c, f, s in zip(capped, floored, plain):
        assert c.rate() < s.rate() < f.rate()
        assert c.rate() + f.rate() == pytest.approx(s.rate() + level, rel=1e-12)
        assert c.amount() == pytest.approx(c.rate() * s.accrual_period() * NOMINAL, rel=1e-15)


def test_collared_rate_sits_between_the_bounds(market):
    p = pricer(market, "bachelier")
    wide = market.leg(FOUR_YEARS, caps=[0.5], floors=[-0.5]).capped_floored_coupons(p)
    plain = market.leg(FOUR_YEARS).coupons()
    for w, s in zip(wide, plain):
        assert w.rate() == pytest.approx(s.rate(), rel=1e-12)


def test_zero_gearing_bounds_the_rate_itself(market):
    p = pricer(market)
    capped = market.leg(FOUR_YEARS, gearing=0.0, spread=0.02, caps=[0.015]).capped_floored_coupons(p)[0]
    floored = market.leg(FOUR_YEARS, gearing=0.0, spread=0.02, floors=[0.03]).capped_floored_coupons(p)[0]
    assert capped.rate() == 0.015
    assert floored.rate() == 0.03


def test_pricer_reaches_only_the_coupons_of_its_call(market):
    leg = market.leg(FOUR_YEARS, caps=[0.03])
    leg.capped_floored_coupons(pricer(market))
    with pytest.raises(orvane.OrvaneError, match="pricer not set$"):
        leg.coupons()[0].rate()
    with pytest.raises(orvane.OrvaneError, match="pricer not set$"):
        leg.build()[0].amount()


def test_pricer_with_a_nominal_curve_rates_alike(market):
    plain = market.leg(FOUR_YEARS, caps=[0.03]).capped_floored_coupons(pricer(market))
    with_curve = market.leg(FOUR_YEARS, caps=[0.03]).capped_floored_coupons(pricer(market, nominal_ts=market.nominal))
    assert [c.rate() for c in plain] == [c.rate() for c in with_curve]


def test_capped_rate_reports_the_surface_refusals(market):
    vol = market.volatility(0.35, min_strike=0.0, max_strike=0.02)
    coupon = market.leg(FOUR_YEARS, caps=[0.03]).capped_floored_coupons(YoYInflationOptionletCouponPricer.black(vol))[1]
    with pytest.raises(orvane.OrvaneError, match=r"is outside the curve domain \[0,0\.02\]"):
        coupon.rate()


# ---- pricer and argument types ------------------------------------------------------------

def test_pricer_comes_only_from_its_makers(market):
    with pytest.raises(TypeError):
        YoYInflationOptionletCouponPricer()
    with pytest.raises(TypeError):
        YoYInflationOptionletCouponPricer.black(FlatForward(TODAY, 0.03, A365))
    with pytest.raises(TypeError):
        YoYInflationOptionletCouponPricer.black(market.volatility(), "curve")
    with pytest.raises(TypeError):
        market.leg(FOUR_YEARS, caps=[0.03]).capped_floored_coupons()
    with pytest.raises(TypeError):
        market.leg(FOUR_YEARS, caps=[0.03]).capped_floored_coupons(market.volatility())


def test_coupons_come_only_from_the_leg():
    for cls in (YoYInflationCoupon, CappedFlooredYoYInflationCoupon):
        with pytest.raises(TypeError):
            cls()


@pytest.mark.parametrize("kwargs, error", [
    ({"notionals": "12"}, TypeError),
    ({"caps": 0.03}, TypeError),
    ({"fixing_days": -1}, OverflowError),
    ({"fixing_days": 2**32}, OverflowError),
    ({"payment_adjustment": 0}, TypeError),
    ({"gearing": "1"}, TypeError),
], ids=["string-list", "scalar-list", "negative-days", "wide-days", "int-convention", "string-gearing"])
def test_argument_types(market, kwargs, error):
    with pytest.raises(error):
        market.leg(FOUR_YEARS, **kwargs)


# ---- dates out of range -----------------------------------------------------------------------

def test_observation_lag_before_1901_is_an_error(market):
    schedule = annual_schedule(Date(15, 4, 1950), Date(15, 4, 1952))
    leg = YoYInflationLeg(schedule, TARGET, market.index, Period(60, "Years"), FLAT, A365, notional=1.0)
    coupon = leg.coupons()[0]
    for query in (coupon.fixing_date, coupon.index_fixing, coupon.rate, coupon.amount):
        with pytest.raises(orvane.OrvaneError, match=OUT_OF_RANGE):
            query()


def test_fixing_days_before_1901_is_an_error(market):
    schedule = annual_schedule(Date(15, 4, 1901), Date(15, 4, 1902))
    coupon = YoYInflationLeg(schedule, TARGET, market.index, Period(0, "Days"), FLAT, A365, notional=1.0,
                             fixing_days=500).coupons()[0]
    with pytest.raises(orvane.OrvaneError, match=OUT_OF_RANGE):
        coupon.fixing_date()


def test_payment_past_the_tabulated_years_is_an_error(market):
    calendar = Calendar.north_macedonia()
    leg = YoYInflationLeg(annual_schedule(Date(15, 4, 2040), Date(15, 4, 2041)), calendar, market.index, LAG, FLAT,
                          A365, notional=1.0)
    for output in (leg.coupons, leg.build):
        with pytest.raises(orvane.OrvaneError, match="tabulated only through 2040$"):
            output()
