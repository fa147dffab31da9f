"""Fixed-rate and zero-coupon bonds through the Bond facade: guarded dates, checks, lazy valuation."""
import inspect
import math

import pytest

import orvane
from orvane import OrvaneError, Settings
from orvane.cashflows import Leg
from orvane.instruments import Bond, FixedRateBond, ZeroCouponBond
from orvane.pricingengines import DiscountingBondEngine
from orvane.time import BusinessDayConvention, Calendar, Date, DayCounter, Frequency, Period, Schedule

from conftest import DC, TODAY

BDC = BusinessDayConvention
TARGET = Calendar.target()
# Hong Kong's holidays are tabulated only through 2027.
BEYOND_HK = r"^cannot price a bond a date in {}: the holidays of .+ are tabulated only through 2027$"


def zero(settings, maturity, calendar=TARGET, settlement_days=0, **kw):
    return ZeroCouponBond(settlement_days, calendar, 100.0, maturity, settings, **kw)


def fixed(settings, start=Date(15, 1, 2024), end=Date(15, 1, 2026), frequency=Frequency.Annual, coupons=(0.04,),
          **kw):
    schedule = Schedule(start, end, frequency, TARGET, BDC.Following)
    return FixedRateBond(0, 100.0, schedule, list(coupons), DC, settings, **kw)


# ---- guarded dates -----------------------------------------------------------


def test_unadjusted_payment_beyond_the_tabulated_years_is_kept_unchanged(settings):
    maturity = Date(15, 6, 2030)  # a Saturday
    bond = zero(settings, maturity, Calendar.hong_kong(), payment_convention=BDC.Unadjusted)
    assert bond.redemptions()[0].date() == maturity
    with pytest.raises(OrvaneError, match=BEYOND_HK.format(2030)):
        zero(settings, maturity, Calendar.hong_kong(), payment_convention=BDC.Following)


@pytest.mark.parametrize(
    "maturity, paid",
    [
        (Date(1, 5, 2024), Date(2, 5, 2024)),  # a lone holiday: the later neighbour wins the tie
        (Date(4, 5, 2024), Date(3, 5, 2024)),  # Saturday: Friday is nearer
        (Date(5, 5, 2024), Date(6, 5, 2024)),  # Sunday: Monday is nearer
        (Date(7, 5, 2024), Date(7, 5, 2024)),  # a business day stays
    ],
)
def test_nearest_rolls_to_the_closer_business_day_and_the_later_on_a_tie(settings, maturity, paid):
    bond = zero(settings, maturity, payment_convention=BDC.Nearest)
    assert bond.redemptions()[0].date() == paid
    assert bond.maturity_date() == maturity


def test_advance_by_zero_of_any_unit_is_the_adjustment(settings):
    # Zero settlement days: the evaluation date adjusted forward.
    s = Settings()
    s.set_evaluation_date(Date(1, 5, 2024))
    assert zero(s, Date(1, 1, 2025)).settlement_date() == Date(2, 5, 2024)
    # A zero ex-coupon period in any unit adjusts the payment date on the
    # ex-coupon calendar: guarded under a rolling convention, not at all
    # when Unadjusted.
    hk = Calendar.hong_kong()
    for unit in ("Days", "Weeks", "Months", "Years"):
        period = Period(0, unit)
        with pytest.raises(OrvaneError, match=BEYOND_HK.format(2028)):
            fixed(settings, end=Date(15, 1, 2028), ex_coupon_period=period, ex_coupon_calendar=hk,
                  ex_coupon_convention=BDC.Following)
        fixed(settings, end=Date(15, 1, 2028), ex_coupon_period=period, ex_coupon_calendar=hk,
              ex_coupon_convention=BDC.Unadjusted)


def test_payment_dates_past_the_payment_calendar_fail_at_construction(settings):
    with pytest.raises(OrvaneError, match=BEYOND_HK.format(2028)):
        fixed(settings, end=Date(15, 1, 2028), payment_calendar=Calendar.hong_kong())


def test_settlement_walk_into_an_untabulated_year_fails_with_the_calendar_message(settings):
    bond = zero(settings, Date(4, 1, 2027), Calendar.hong_kong(), settlement_days=3)
    with pytest.raises(OrvaneError, match=BEYOND_HK.format(2028)):
        bond.settlement_date(Date(31, 12, 2027))
    assert zero(settings, Date(4, 1, 2027), settlement_days=3).settlement_date(Date(31, 12, 2027)) == Date(5, 1, 2028)


# ---- the facade ----------------------------------------------------------------


def test_bond_base_is_not_constructible():
    with pytest.raises(TypeError):
        Bond()
    with pytest.raises(TypeError, match="^Bond is constructed through a concrete bond class$"):
        Bond(None)
    assert str(inspect.signature(Bond)) == "(_unconstructible)"
    for cls in (Bond, FixedRateBond, ZeroCouponBond):
        assert cls.__module__ == "orvane.instruments"
    assert issubclass(FixedRateBond, Bond) and issubclass(ZeroCouponBond, Bond)
    assert orvane.instruments.__all__[:1] == ["Bond"]
    assert orvane.instruments.__all__.index("FixedRateBond") < orvane.instruments.__all__.index("ZeroCouponBond")


def test_without_evaluation_date_only_explicit_dates_work(curve):
    s = Settings()
    bond = zero(s, Date(14, 1, 2025))
    bond.set_engine(DiscountingBondEngine(curve, s))
    for call in (bond.settlement_date, bond.notional, bond.npv, bond.settlement_value, bond.recalculate):
        with pytest.raises(OrvaneError, match="^no evaluation date set$"):
            call()
    assert bond.settlement_date(Date(1, 5, 2024)) == Date(2, 5, 2024)
    assert bond.notional(Date(1, 5, 2024)) == 100.0


def test_settlement_is_the_next_business_day_floored_at_the_issue_date():
    s = Settings()
    s.set_evaluation_date(Date(1, 5, 2024))  # a TARGET holiday
    assert zero(s, Date(1, 1, 2025)).settlement_date() == Date(2, 5, 2024)
    late_issue = zero(s, Date(1, 1, 2025), issue_date=Date(10, 5, 2024))
    assert late_issue.settlement_date() == Date(10, 5, 2024)
    assert late_issue.issue_date() == Date(10, 5, 2024)
    assert zero(s, Date(1, 1, 2025)).issue_date() is None


def test_engine_on_other_settings_is_refused_and_the_old_engine_stays(settings, curve):
    bond = zero(settings, TODAY + 365)
    bond.set_engine(DiscountingBondEngine(curve, settings))
    before = bond.npv()
    twin = Settings()
    twin.set_evaluation_date(TODAY)
    with pytest.raises(OrvaneError, match="^bond and engine must share settings$"):
        bond.set_engine(DiscountingBondEngine(orvane.termstructures.FlatForward(TODAY, 0.10, DC), twin))
    bond.recalculate()
    assert bond.npv() == before


def test_npv_without_engine_fails_after_the_date_checks(settings):
    with pytest.raises(OrvaneError, match=r"^core/[\w/]+\.cpp:\d+: null pricing engine$"):
        zero(settings, TODAY + 365).npv()


def test_flipping_include_reference_date_events_recalculates(settings, curve):
    # The only flow pays on the curve's reference date, today.
    bond = zero(settings, TODAY)
    bond.set_engine(DiscountingBondEngine(curve, settings))
    assert bond.npv() == 0.0
    settings.set_include_reference_date_events(True)
    assert bond.npv() == 100.0
    settings.set_include_reference_date_events(False)
    assert bond.npv() == 0.0


def test_freeze_pins_the_npv_until_unfrozen(settings, quote, curve):
    bond = zero(settings, TODAY + 365)
    bond.set_engine(DiscountingBondEngine(curve, settings))
    assert bond.npv() == pytest.approx(100 * math.exp(-0.05), rel=1e-14)
    bond.freeze()
    quote.set_value(0.06)
    assert bond.npv() == pytest.approx(100 * math.exp(-0.05), rel=1e-14)
    bond.unfreeze()
    assert bond.npv() == pytest.approx(100 * math.exp(-0.06), rel=1e-14)


def test_settlement_value_discounts_to_the_settlement_date(settings, curve):
    bond = zero(settings, TODAY + 365, settlement_days=2)
    bond.set_engine(DiscountingBondEngine(curve, settings))
    assert bond.settlement_date() == Date(17, 1, 2024)
    assert bond.settlement_value() == pytest.approx(100 * math.exp(-0.05 * 363 / 365), rel=1e-14)
    assert bond.is_calculated()
    assert not bond.is_expired()


# ---- zero-coupon and fixed-rate bonds -------------------------------------------


def test_zero_coupon_npv_is_the_discounted_redemption(settings, curve):
    bond = zero(settings, TODAY + 365)
    bond.set_engine(DiscountingBondEngine(curve, settings))
    assert bond.npv() == pytest.approx(95.1229424500714, rel=1e-14)
    assert bond.notional() == 100.0
    assert bond.settlement_days() == 0


def test_zero_coupon_maturity_stays_contractual_when_the_payment_rolls(settings):
    bond = zero(settings, Date(4, 1, 2025))  # a Saturday
    assert bond.maturity_date() == Date(4, 1, 2025)
    assert bond.redemptions()[0].date() == Date(6, 1, 2025)
    assert [f.date() for f in bond.cashflows()] == [Date(6, 1, 2025)]


def test_settlement_days_bounds(settings):
    zero(settings, TODAY + 365, settlement_days=109207)
    with pytest.raises(OrvaneError, match="^settlement days exceed supported date range$"):
        zero(settings, TODAY + 365, settlement_days=109208)
    with pytest.raises(OverflowError):
        zero(settings, TODAY + 365, settlement_days=-1)


@pytest.mark.parametrize(
    "face, redemption, message",
    [
        (0.0, 100.0, "face amount and redemption must be positive"),
        (100.0, -1.0, "face amount and redemption must be positive"),
        (1e-300, 1e-300, "face amount and redemption must be positive"),  # the amount underflows
        (math.inf, 100.0, "bond amount must be finite"),
        (100.0, math.nan, "bond amount must be finite"),
        (1e300, 1e300, "bond amount must be finite"),  # the amount overflows
    ],
)
def test_amount_checks(settings, face, redemption, message):
    with pytest.raises(OrvaneError, match=f"^{message}$"):
        ZeroCouponBond(0, TARGET, face, TODAY + 365, settings, redemption=redemption)
    schedule = Schedule(TODAY, Date(15, 1, 2026), Frequency.Annual, TARGET, BDC.Following)
    with pytest.raises(OrvaneError, match=f"^{message}$"):
        FixedRateBond(0, face, schedule, [0.04], DC, settings, redemption=redemption)


def test_coupon_rates_must_be_finite(settings):
    with pytest.raises(OrvaneError, match="^bond amount must be finite$"):
        fixed(settings, coupons=[0.04, math.nan])
    bond = fixed(settings, coupons=[0.0])
    assert [f.amount() for f in bond.cashflows()] == [0.0, 0.0, 100.0]


def test_coupon_frequency(settings):
    bond = fixed(settings, frequency=Frequency.Semiannual)
    assert bond.frequency() == Frequency.Semiannual
    assert len(bond.cashflows()) == 5


def test_fixed_rate_bond_values_its_coupons(settings, curve):
    bond = fixed(settings)
    bond.set_engine(DiscountingBondEngine(curve, settings))
    flows = bond.cashflows()
    expected = sum(f.amount() * math.exp(-0.05 * (f.date() - TODAY) / 365) for f in flows)
    assert bond.npv() == pytest.approx(expected, rel=1e-13)
    assert flows[0].amount() == pytest.approx(4.0 * 366 / 365, rel=1e-14)


def test_fixed_rate_bond_defaults(settings):
    bond = fixed(settings)
    assert bond.calendar() == TARGET
    assert bond.first_period_day_counter() is None
    assert bond.day_counter() == DC
    other = fixed(settings, first_period_day_counter=DayCounter.actual360())
    assert other.first_period_day_counter() == DayCounter.actual360()
    assert isinstance(bond.cashflows(), Leg)
    assert str(inspect.signature(ZeroCouponBond)) == (
        "(settlement_days, calendar, face_amount, maturity_date, settings, "
        "payment_convention=BusinessDayConvention.Following, "
        "redemption=100.0, issue_date=None)"
    )


def test_a_null_settings_argument_is_a_type_error(settings):
    with pytest.raises(TypeError, match="settings"):
        ZeroCouponBond(0, TARGET, 100.0, TODAY + 365, None)


def test_a_schedule_frequency_not_exposed_to_python_is_refused(testing):
    # Only the test hooks can build a four-month schedule.
    schedule = testing.schedule_with_tenor(
        testing.DateCopy(15, 1, 2024), testing.DateCopy(15, 1, 2026), 4, testing.CalendarCopy.target()
    )
    dc = testing.DayCounterCopy.actual365_fixed()
    with pytest.raises(OrvaneError, match="^frequency Every-Fourth-Month is not exposed to Python$"):
        testing.FixedRateBondCopy(0, 100.0, schedule, [0.04], dc, testing.SettingsCopy())
    six = testing.schedule_with_tenor(
        testing.DateCopy(15, 1, 2024), testing.DateCopy(15, 1, 2026), 6, testing.CalendarCopy.target()
    )
    assert int(testing.FixedRateBondCopy(0, 100.0, six, [0.04], dc, testing.SettingsCopy()).frequency()) == int(
        Frequency.Semiannual
    )
