"""FloatingRateBond: construction checks, per-coupon options and the guard on coupon dates."""
import inspect
import math

import pytest

import orvane
from orvane import OrvaneError, Settings
from orvane.cashflows import BlackIborCouponPricer, npv
from orvane.indexes import Currency, Euribor, IborIndex
from orvane.instruments import Bond, FloatingRateBond
from orvane.pricingengines import DiscountingBondEngine
from orvane.termstructures import ConstantOptionletVolatility, FlatForward, VolatilityType
from orvane.time import BusinessDayConvention, Calendar, Compounding, Date, DayCounter, Frequency, Period, Schedule

BDC = BusinessDayConvention
TARGET = Calendar.target()
A360 = DayCounter.actual360()
A365 = DayCounter.actual365_fixed()
START = Date(17, 1, 2024)
# Hong Kong's holidays are tabulated only through 2027.
BEYOND_HK = r"^cannot {} a date in {}: the holidays of .+ are tabulated only through 2027$"


def settings_at(date):
    s = Settings()
    s.set_evaluation_date(date)
    return s


def schedule_to(end, calendar=TARGET, convention=BDC.ModifiedFollowing):
    return Schedule(START, end, Frequency.Semiannual, calendar, convention)


def euribor(settings, rate=0.05):
    return Euribor(Period(6, "Months"), FlatForward(Date(15, 1, 2024), rate, A365), settings)


def hong_kong_index(settings):
    """A 6-month index fixing two Hong Kong business days before its value date."""
    curve = FlatForward(Date(15, 1, 2024), 0.04, A365)
    return IborIndex("HKD-TEST", Period(6, "Months"), 2, Currency.usd(), Calendar.hong_kong(),
                     BDC.ModifiedFollowing, False, A365, curve, settings)


def frn(settings, index=None, end=Date(17, 1, 2026), **kw):
    index = index or euribor(settings)
    return FloatingRateBond(0, 100.0, schedule_to(end), index, A360, settings, **kw)


# ---- the class --------------------------------------------------------------------------


def test_class_surface():
    assert issubclass(FloatingRateBond, Bond)
    assert FloatingRateBond.__module__ == "orvane.instruments"
    names = orvane.instruments.__all__
    assert names[:4] == ["Bond", "FloatingRateBond", "FixedRateBond", "ZeroCouponBond"]
    assert str(inspect.signature(FloatingRateBond)) == (
        "(settlement_days, face_amount, schedule, index, accrual_day_counter, settings, *, "
        "payment_convention=BusinessDayConvention.Following, fixing_days=None, gearings=None, spreads=None, "
        "caps=None, floors=None, "
        "redemption=100.0, issue_date=None, ex_coupon_period=None, ex_coupon_calendar=None, "
        "ex_coupon_convention=BusinessDayConvention.Unadjusted, ex_coupon_end_of_month=False, "
        "fixing_convention=BusinessDayConvention.Preceding)"
    )
    assert FloatingRateBond.__doc__.startswith("Scheduled ibor bond with optional gearing, spread, cap and floor")


def test_coupons_forecast_off_the_index_curve_and_discount_on_the_engine_curve():
    s = settings_at(Date(15, 1, 2024))
    index = euribor(s)
    bond = frn(s, index)
    flows = bond.cashflows()
    assert len(flows) == 5 and flows[-1].amount() == 100.0
    first = flows[0]
    # The first fixing: the forward of the index curve over the coupon's period.
    t = (Date(17, 7, 2024) - START)
    forward = (math.exp(0.05 * t / 365) - 1) * 360 / t
    assert first.amount() == pytest.approx(100 * forward * t / 360, rel=1e-12)
    curve = FlatForward(Date(15, 1, 2024), 0.05, A365)
    bond.set_engine(DiscountingBondEngine(curve, s))
    by_hand = sum(f.amount() * math.exp(-0.05 * (f.date() - Date(15, 1, 2024)) / 365) for f in flows)
    assert bond.npv() == pytest.approx(by_hand, rel=1e-12)
    assert npv(flows, curve, s) == pytest.approx(by_hand, rel=1e-12)
    # Forecast and discounting on one curve from a reset date: the bond is at par.
    assert bond.dirty_price_from_curve(curve, settlement=START) == pytest.approx(100.0, abs=1e-9)


# ---- construction checks ------------------------------------------------------------------


@pytest.mark.parametrize(
    "face, redemption, message",
    [
        (0.0, 100.0, "face amount and redemption must be positive"),
        (-1.0, 100.0, "face amount and redemption must be positive"),
        (100.0, 0.0, "face amount and redemption must be positive"),
        (1e-300, 1e-300, "face amount and redemption must be positive"),
        (math.nan, 100.0, "bond amount must be finite"),
        (1e308, 200.0, "bond amount must be finite"),
    ],
)
def test_amount_checks(face, redemption, message):
    s = settings_at(Date(15, 1, 2024))
    with pytest.raises(OrvaneError, match=f"^{message}$"):
        FloatingRateBond(0, face, schedule_to(Date(17, 1, 2026)), euribor(s), A360, s, redemption=redemption)


def test_fixing_days_beyond_the_date_range():
    s = settings_at(Date(15, 1, 2024))
    with pytest.raises(OrvaneError, match="^bond or index fixing days exceed supported date range$"):
        frn(s, fixing_days=109208)
    with pytest.raises(OrvaneError, match="^bond or index fixing days exceed supported date range$"):
        FloatingRateBond(109208, 100.0, schedule_to(Date(17, 1, 2026)), euribor(s), A360, s)
    # 109207 passes that check; walking that far back leaves the supported range.
    with pytest.raises(OrvaneError, match="^bond date outside supported range$"):
        frn(s, fixing_days=109207)
    with pytest.raises(OverflowError):
        frn(s, fixing_days=-1)


@pytest.mark.parametrize("name", ["gearings", "spreads", "caps", "floors"])
def test_coupon_parameters_must_be_finite(name):
    s = settings_at(Date(15, 1, 2024))
    with pytest.raises(OrvaneError, match="^bond amount must be finite$"):
        frn(s, **{name: [0.01, math.inf]})
    with pytest.raises(TypeError):
        frn(s, **{name: "0.01"})


def test_core_errors_arrive_located():
    s = settings_at(Date(15, 1, 2024))
    other = settings_at(Date(15, 1, 2024))
    with pytest.raises(OrvaneError, match=r"^core/[\w/]+\.cpp:\d+: bond and index must share settings$"):
        FloatingRateBond(0, 100.0, schedule_to(Date(17, 1, 2026)), euribor(other), A360, s)


def test_payment_dates_beyond_the_calendar_years_fail_at_construction():
    s = settings_at(Date(15, 1, 2024))
    # Thailand's holidays are tabulated through 2027, and 31 December is one.
    schedule = Schedule(START, Date(31, 12, 2027), Frequency.Semiannual, Calendar.thailand(), BDC.Unadjusted)
    with pytest.raises(OrvaneError, match=BEYOND_HK.format("price a bond", 2028)):
        FloatingRateBond(0, 100.0, schedule, euribor(s), A360, s)
    # Unadjusted payments need no holidays.
    FloatingRateBond(0, 100.0, schedule, euribor(s), A360, s, payment_convention=BDC.Unadjusted)


# ---- per-coupon options -----------------------------------------------------------------


def fixed_history_bond(**kw):
    """Evaluated on 1 Dec 2024: the first two coupons fixed at 6%."""
    s = settings_at(Date(1, 12, 2024))
    index = euribor(s)
    index.add_fixing(Date(15, 1, 2024), 0.06)
    index.add_fixing(Date(15, 7, 2024), 0.06)
    return frn(s, index, **kw)


def test_a_cap_list_ending_in_none_caps_the_first_coupon_only():
    bond = fixed_history_bond(caps=[0.05, None])
    bond.set_coupon_pricer(BlackIborCouponPricer())
    flows = bond.cashflows()
    assert flows[0].amount() == pytest.approx(100 * 0.05 * 182 / 360, rel=1e-14)
    assert flows[1].amount() == pytest.approx(100 * 0.06 * 184 / 360, rel=1e-14)


def test_gearings_and_spreads_apply_per_coupon():
    bond = fixed_history_bond(gearings=[2.0, 1.0], spreads=[0.0, 0.01], floors=[None, 0.08])
    bond.set_coupon_pricer(BlackIborCouponPricer())
    flows = bond.cashflows()
    assert flows[0].amount() == pytest.approx(100 * 0.12 * 182 / 360, rel=1e-14)
    assert flows[1].amount() == pytest.approx(100 * 0.08 * 184 / 360, rel=1e-14)  # 7% floored at 8%


def test_a_zero_gearing_leaves_no_floating_coupon_and_nothing_to_guard():
    s = settings_at(Date(15, 1, 2024))
    index = hong_kong_index(s)
    # Fixing in 2028 on a calendar tabulated through 2027: only non-floating coupons can be built.
    with pytest.raises(OrvaneError, match=BEYOND_HK.format("price a bond", 2028)):
        frn(s, index, end=Date(17, 1, 2029))
    bond = frn(s, index, end=Date(17, 1, 2029), gearings=[0.0], spreads=[0.03], caps=[0.02])
    bond.set_coupon_pricer(BlackIborCouponPricer())  # installs on no coupon
    s.set_evaluation_date(Date(1, 1, 2024))
    amounts = [f.amount() for f in bond.cashflows()]
    assert amounts[0] == pytest.approx(100 * 0.02 * 182 / 360, rel=1e-14)  # the spread, capped
    assert amounts[-1] == 100.0


# ---- the guard ----------------------------------------------------------------------------


def hong_kong_bond():
    """Fixings through July 2027 on the Hong Kong calendar; the last forecast would reach 2028."""
    s = settings_at(Date(1, 8, 2027))
    index = hong_kong_index(s)
    bond = frn(s, index, end=Date(17, 1, 2028))
    # the accrual starts, rolled on TARGET
    for start in (Date(17, 1, 2024), Date(17, 7, 2024), Date(17, 1, 2025), Date(17, 7, 2025), Date(19, 1, 2026),
                  Date(17, 7, 2026), Date(18, 1, 2027), Date(19, 7, 2027)):
        index.add_fixing(index.fixing_date(start), 0.03)
    return s, bond


def test_after_every_fixing_only_fixing_dates_are_checked_and_before_forecasts_too():
    s, bond = hong_kong_bond()
    last = bond.cashflows()[7]
    assert last.amount() == pytest.approx(100 * 0.03 * 182 / 360, rel=1e-14)  # from Monday 19 July
    s.set_evaluation_date(Date(1, 6, 2027))  # before the last fixing: it is forecast
    with pytest.raises(OrvaneError, match=BEYOND_HK.format("price a bond", 2028)):
        last.amount()
    assert last.date() == Date(17, 1, 2028)  # the date needs no guard
    assert bond.cashflows()[3].amount() == pytest.approx(100 * 0.03 * 186 / 360, rel=1e-14)  # to Monday 19 January
    curve = FlatForward(Date(1, 6, 2027), 0.05, A365)
    with pytest.raises(OrvaneError, match=BEYOND_HK.format("price a bond", 2028)):
        npv(bond.cashflows(), curve, s)
    with pytest.raises(OrvaneError, match=BEYOND_HK.format("price a bond", 2028)):
        bond.clean_price_from_curve(curve)
    bond.set_engine(DiscountingBondEngine(curve, s))
    with pytest.raises(OrvaneError, match=BEYOND_HK.format("price a bond", 2028)):
        bond.npv()
    # Settled after the last coupon's accrual start, it is no longer examined... but it still pays.
    s.set_evaluation_date(Date(1, 8, 2027))
    assert bond.npv() > 0.0


def test_a_fixing_date_left_unrolled_past_the_calendar_years_fails_when_valued():
    s = settings_at(Date(15, 1, 2024))
    bond = frn(s, hong_kong_index(s), end=Date(17, 7, 2028), fixing_days=0, fixing_convention=BDC.Unadjusted)
    flows = bond.cashflows()
    assert flows[0].amount() > 0.0
    with pytest.raises(OrvaneError, match=BEYOND_HK.format("value a floating coupon", 2028)):
        flows[8].amount()


def test_redemptions_of_a_floating_bond_are_guarded_legs():
    s = settings_at(Date(15, 1, 2024))
    redemptions = frn(s).redemptions()
    assert len(redemptions) == 1 and redemptions[0].amount() == 100.0


def test_index_returns_new_objects_sharing_one_core_index():
    s = settings_at(Date(1, 12, 2024))
    given = euribor(s)
    bond = frn(s, given)
    a, b = bond.index(), bond.index()
    assert a is not b
    assert type(a) is IborIndex and isinstance(given, Euribor)
    assert a.name() == given.name()
    a.add_fixing(Date(15, 7, 2024), 0.0425)
    assert b.fixing(Date(15, 7, 2024), False) == 0.0425
    assert given.fixing(Date(15, 7, 2024), False) == 0.0425
    assert bond.cashflows()[1].amount() == pytest.approx(100 * 0.0425 * 184 / 360, rel=1e-14)


def test_the_returned_index_keeps_the_calendar_bounds():
    s, bond = hong_kong_bond()
    index = bond.index()
    with pytest.raises(OrvaneError, match=r"tabulated only through 2027$"):
        index.maturity_date(Date(15, 7, 2027))


def test_set_coupon_pricer_checks_its_argument():
    s = settings_at(Date(15, 1, 2024))
    bond = frn(s)
    with pytest.raises(TypeError, match="pricer"):
        bond.set_coupon_pricer(1.0)
    assert bond.set_coupon_pricer(pricer=BlackIborCouponPricer()) is None


# ---- pricers on an optionlet surface --------------------------------------------------------


def moving_surface(settings, vol=0.2):
    return ConstantOptionletVolatility.moving(2, TARGET, BDC.Following, vol, A365,
                                              VolatilityType.ShiftedLognormal, settings)


def test_a_capped_coupon_is_worth_less_under_more_volatility():
    s = settings_at(Date(15, 1, 2024))
    bond = frn(s, caps=[0.05])
    amounts = []
    for vol in (0.01, 0.4):
        bond.set_coupon_pricer(BlackIborCouponPricer(moving_surface(s, vol)))
        amounts.append(bond.cashflows()[2].amount())
    assert amounts[1] < amounts[0] < 100 * 0.05 * 184 / 360 + 1e-9


def test_bond_and_moving_optionlet_surface_must_share_settings():
    s = settings_at(Date(15, 1, 2024))
    bond = frn(s, caps=[0.05])
    with pytest.raises(OrvaneError, match="^bond and moving optionlet surface must share settings$"):
        bond.set_coupon_pricer(BlackIborCouponPricer(moving_surface(settings_at(Date(15, 1, 2024)))))
    # A pinned surface carries no record, so any Settings will do.
    pinned = ConstantOptionletVolatility(Date(15, 1, 2024), TARGET, BDC.Following, 0.2, A365,
                                         VolatilityType.ShiftedLognormal)
    bond.set_coupon_pricer(BlackIborCouponPricer(pinned))
    bond.set_coupon_pricer(BlackIborCouponPricer(moving_surface(s)))


def test_a_moving_surface_needs_the_evaluation_date_when_a_capped_coupon_is_forecast():
    s = Settings()
    bond = frn(s, caps=[0.05])
    bond.set_coupon_pricer(BlackIborCouponPricer(moving_surface(s)))
    curve = FlatForward(Date(15, 1, 2024), 0.05, A365)
    with pytest.raises(OrvaneError, match="^no evaluation date set for moving optionlet surface$"):
        npv(bond.cashflows(), curve, s, settlement_date=Date(15, 1, 2024))
    s.set_evaluation_date(Date(15, 1, 2024))
    assert npv(bond.cashflows(), curve, s, settlement_date=Date(15, 1, 2024)) > 0.0
