"""Bond prices, yields and z-spreads from Python: the analytics of the Bond facade."""
import math

import pytest

from orvane import OrvaneError, Settings
from orvane.instruments import FixedRateBond, ZeroCouponBond
from orvane.pricingengines import DiscountingBondEngine
from orvane.termstructures import BondPriceType, FlatForward
from orvane.time import BusinessDayConvention, Calendar, Compounding, Date, DayCounter, Frequency, Schedule

from conftest import DC, TODAY

BDC = BusinessDayConvention
TARGET = Calendar.target()
BOND_BASIS = DayCounter.thirty360_bond_basis()
START = Date(15, 1, 2024)  # every semiannual date to 2026 is a TARGET business day
SEMI = (BOND_BASIS, Compounding.Compounded, Frequency.Semiannual)


def five_percent(settings, **kw):
    """A 2-year 5% semiannual Bond Basis bond from START."""
    schedule = Schedule(START, Date(15, 1, 2026), Frequency.Semiannual, TARGET, BDC.Following)
    return FixedRateBond(0, 100.0, schedule, [0.05], BOND_BASIS, settings, **kw)


@pytest.fixture
def mid_coupon():
    """Evaluation (and, with no settlement days, settlement) in the middle of the first coupon."""
    s = Settings()
    s.set_evaluation_date(Date(15, 4, 2024))
    return s


# ---- the par bond ----------------------------------------------------------------


def test_a_par_bond_prices_at_100_and_yields_its_coupon(settings):
    bond = five_percent(settings)
    # Settled on its first accrual date: nothing accrued, every period half a year.
    assert bond.accrued_amount(START) == 0.0
    assert bond.clean_price_from_yield(0.05, *SEMI, settlement=START) == pytest.approx(100.0, abs=1e-12)
    assert bond.dirty_price_from_yield(0.05, *SEMI, settlement=START) == pytest.approx(100.0, abs=1e-12)
    assert bond.yield_rate(100.0, *SEMI, settlement=START) == pytest.approx(0.05, abs=1e-10)
    # The closed form of a two-year semiannual bond at 6%.
    v = 1 / 1.03
    expected = 2.5 * (v + v**2 + v**3 + v**4) + 100 * v**4
    assert bond.clean_price_from_yield(0.06, *SEMI, settlement=START) == pytest.approx(expected, abs=1e-11)


def test_yield_without_price_type_reads_the_price_as_clean(mid_coupon):
    bond = five_percent(mid_coupon)
    accrued = bond.accrued_amount()
    assert accrued == pytest.approx(2.5 * 90 / 180, abs=1e-13)
    clean = bond.yield_rate(99.0, *SEMI)
    assert clean == bond.yield_rate(99.0, *SEMI, price_type=BondPriceType.Clean)
    assert clean == bond.yield_rate(99.0 + accrued, *SEMI, price_type=BondPriceType.Dirty)
    assert clean != bond.yield_rate(99.0, *SEMI, price_type=BondPriceType.Dirty)


def test_clean_and_dirty_from_a_yield_differ_by_the_accrued_amount(mid_coupon):
    bond = five_percent(mid_coupon)
    s = Date(3, 6, 2024)
    clean = bond.clean_price_from_yield(0.04, *SEMI, settlement=s)
    dirty = bond.dirty_price_from_yield(0.04, *SEMI, settlement=s)
    assert clean - dirty == pytest.approx(-bond.accrued_amount(s), abs=1e-12)
    assert bond.accrued_amount(s) == pytest.approx(2.5 * 138 / 180, abs=1e-13)


def test_yield_and_price_round_trip_at_an_explicit_settlement(mid_coupon):
    bond = five_percent(mid_coupon)
    s = Date(20, 9, 2024)
    for y in (-0.01, 0.0, 0.03, 0.12):
        price = bond.clean_price_from_yield(y, *SEMI, settlement=s)
        assert bond.yield_rate(price, *SEMI, settlement=s) == pytest.approx(y, abs=1e-9)


# ---- yields near the edge of their compounding -------------------------------------

A365 = (DC, Compounding.Simple, Frequency.Annual)


def thirty_five_years(settings):
    """1.25% a year for 35 years from 15 June 2023; settled on TODAY the last flow is 34.44 years away."""
    schedule = Schedule(Date(15, 6, 2023), Date(15, 6, 2058), Frequency.Annual, Calendar.null_calendar(),
                        BDC.Unadjusted)
    return FixedRateBond(0, 100.0, schedule, [0.0125], DC, settings)


def test_a_simple_yield_whose_solve_steps_past_the_edge_is_found_again(settings):
    bond = thirty_five_years(settings)
    price = bond.clean_price_from_yield(-0.01, *A365)
    # 1 - 0.03 t is negative for the last flows: a trial at -3% used to end the solve
    assert bond.yield_rate(price, *A365) == pytest.approx(-0.01, abs=1e-10)
    assert bond.yield_rate(price, *A365, guess=-0.009) == pytest.approx(-0.01, abs=1e-10)
    assert bond.yield_rate(price, *A365, guess=-0.03) == pytest.approx(-0.01, abs=1e-10)


# (compounding, frequency, yields the price is taken at); the edges: 1 + y t > 0
# for the simple factors (t up to 34.44), 1 + y / f > 0 for the compounded ones
NEAR_THE_EDGE = [
    (Compounding.Simple, Frequency.Annual, (-0.02, -0.0285, -0.029, -0.04, -0.3, -0.9)),
    (Compounding.Compounded, Frequency.Annual, (-0.04, -0.3, -0.5)),
    (Compounding.Compounded, Frequency.Quarterly, (-0.5, -0.8)),
    (Compounding.Continuous, Frequency.Annual, (-0.04, -0.3)),
    (Compounding.SimpleThenCompounded, Frequency.Semiannual, (-0.0289, -0.5)),
    (Compounding.CompoundedThenSimple, Frequency.Annual, (-0.0285, -0.029, -0.04, -0.3)),
    (Compounding.CompoundedThenSimple, Frequency.Semiannual, (-0.0289, -0.1)),
]


@pytest.mark.parametrize("compounding, frequency, yields", NEAR_THE_EDGE,
                         ids=[f"{c}-{f}" for c, f, _ in NEAR_THE_EDGE])
def test_a_yield_near_the_edge_of_its_compounding_is_found_again(settings, compounding, frequency, yields):
    bond = thirty_five_years(settings)
    for y in yields:
        for price_type, price_from_yield in ((BondPriceType.Clean, bond.clean_price_from_yield),
                                             (BondPriceType.Dirty, bond.dirty_price_from_yield)):
            price = price_from_yield(y, DC, compounding, frequency)
            found = bond.yield_rate(price, DC, compounding, frequency, price_type=price_type)
            assert found == pytest.approx(y, abs=2e-10), (y, price_type)
            assert price_from_yield(found, DC, compounding, frequency) == pytest.approx(price, rel=1e-8)


def test_a_solve_that_keeps_away_from_the_edge_is_unchanged(settings):
    # the same bits as before the solve learned where its trials may go
    bond = thirty_five_years(settings)
    annual = (DC, Compounding.Compounded, Frequency.Annual)
    assert bond.yield_rate(bond.clean_price_from_yield(0.03, *A365), *A365) == 0.030000000012133626
    assert bond.yield_rate(bond.clean_price_from_yield(0.03, *annual), *annual) == 0.029999999999999877


# ---- yields whose prices are huge ----------------------------------------------------


def thirty_year_zero():
    """A zero-coupon annual bond 15 Jan 2024 - 15 Jan 2054 valued on 3 Apr 2024: its flow is 29.8 years away."""
    settings = Settings()
    settings.set_evaluation_date(Date(3, 4, 2024))
    schedule = Schedule(Date(15, 1, 2024), Date(15, 1, 2054), Frequency.Annual, Calendar.null_calendar(),
                        BDC.Unadjusted)
    return FixedRateBond(0, 100.0, schedule, [0.0], DC, settings)


# (compounding, yield): prices from 2.2e12 to 4.6e306 per 100 (the last within 1e-11 of the yield whose
# price overflows); the solve used to try a yield nearer the edge, whose valuation overflowed
HUGE_PRICES = [
    (Compounding.Compounded, -0.55),
    (Compounding.Compounded, -0.9),
    (Compounding.Compounded, -0.999),
    (Compounding.Compounded, -0.9999999),
    (Compounding.Compounded, -0.99999999994),
    (Compounding.Continuous, -20.0),
]


@pytest.mark.parametrize("compounding, y", HUGE_PRICES, ids=[f"{c}-{y}" for c, y in HUGE_PRICES])
def test_a_yield_whose_price_is_huge_is_found_again(compounding, y):
    bond = thirty_year_zero()
    conventions = (DC, compounding, Frequency.Annual)
    price = bond.clean_price_from_yield(y, *conventions)
    # to the solve's default accuracy in the yield
    assert bond.yield_rate(price, *conventions) == pytest.approx(y, abs=1e-10)


def test_a_settlement_on_a_holiday_is_used_unchanged(mid_coupon):
    bond = five_percent(mid_coupon)
    holiday = Date(1, 5, 2024)  # a TARGET holiday
    assert bond.accrued_amount(holiday) == pytest.approx(2.5 * 106 / 180, abs=1e-13)
    assert bond.dirty_price_from_yield(0.05, *SEMI, settlement=holiday) != bond.dirty_price_from_yield(
        0.05, *SEMI, settlement=Date(2, 5, 2024))


# ---- curves and z-spreads -----------------------------------------------------------


def test_a_z_spread_solved_on_its_own_price_is_recovered(settings, curve):
    bond = five_percent(settings)
    for compounding, frequency in ((Compounding.Compounded, Frequency.Semiannual),
                                   (Compounding.Continuous, Frequency.Annual)):
        price = bond.clean_price_at_z_spread(curve, 0.01, compounding, frequency)
        assert bond.z_spread(price, curve, compounding, frequency) == pytest.approx(0.01, abs=1e-9)
        dirty = bond.dirty_price_at_z_spread(curve, 0.01, compounding, frequency)
        assert bond.z_spread(dirty, curve, compounding, frequency,
                             price_type=BondPriceType.Dirty) == pytest.approx(0.01, abs=1e-9)


def test_a_zero_spread_prices_on_the_curve(settings, curve):
    bond = five_percent(settings)
    s = Date(15, 7, 2024)
    on_curve = bond.dirty_price_from_curve(curve, settlement=s)
    assert bond.dirty_price_at_z_spread(curve, 0.0, Compounding.Continuous, Frequency.Annual,
                                        settlement=s) == pytest.approx(on_curve, rel=1e-13)
    # By hand: the flows after the settlement date, discounted to it.
    by_hand = sum(f.amount() * math.exp(-0.05 * (f.date() - s) / 365) for f in bond.cashflows() if f.date() - s > 0)
    assert on_curve == pytest.approx(by_hand, rel=1e-13)
    assert bond.clean_price_from_curve(curve, settlement=s) == pytest.approx(on_curve, rel=1e-13)  # nothing accrued


def test_cached_prices_agree_with_the_explicit_curve(mid_coupon):
    curve = FlatForward(Date(15, 4, 2024), 0.05, DC)
    bond = five_percent(mid_coupon)
    bond.set_engine(DiscountingBondEngine(curve, mid_coupon))
    assert bond.dirty_price() == pytest.approx(bond.dirty_price_from_curve(curve), rel=1e-13)
    assert bond.clean_price() == pytest.approx(bond.clean_price_from_curve(curve), rel=1e-13)
    assert bond.clean_price() == pytest.approx(bond.dirty_price() - bond.accrued_amount(), abs=1e-12)
    assert bond.dirty_price() == pytest.approx(bond.settlement_value(), rel=1e-14)  # face 100


def test_explicit_analytics_leave_the_cached_valuation_alone(settings, curve):
    bond = five_percent(settings)
    bond.set_engine(DiscountingBondEngine(curve, settings))
    bond.clean_price_from_curve(curve)
    bond.yield_rate(100.0, *SEMI)
    bond.clean_price_at_z_spread(curve, 0.01, Compounding.Continuous, Frequency.Annual)
    assert not bond.is_calculated()
    bond.dirty_price()
    assert bond.is_calculated()


# ---- nothing outstanding ----------------------------------------------------------------


def test_dirty_price_with_nothing_outstanding_is_zero_even_without_engine():
    s = Settings()
    s.set_evaluation_date(Date(1, 7, 2026))
    bond = ZeroCouponBond(0, TARGET, 100.0, Date(15, 1, 2026), s)
    assert bond.notional() == 0.0
    assert bond.dirty_price() == 0.0
    assert bond.clean_price() == 0.0


def test_a_settlement_after_maturity_is_not_tradable(settings, curve):
    bond = five_percent(settings)
    after = Date(20, 1, 2026)
    message = r"^core/[\w/]+\.cpp:\d+: non tradable at 2026-01-20 settlement date \(maturity being 2026-01-15\)$"
    with pytest.raises(OrvaneError, match=message):
        bond.clean_price_from_curve(curve, settlement=after)
    with pytest.raises(OrvaneError, match=message):
        bond.yield_rate(100.0, *SEMI, settlement=after)
    with pytest.raises(OrvaneError, match=message):
        bond.z_spread(100.0, curve, Compounding.Continuous, Frequency.Annual, settlement=after)


# ---- argument checks, in order ------------------------------------------------------------


@pytest.mark.parametrize(
    "kw, message",
    [
        (dict(accuracy=0.0), "accuracy and maximum evaluations must be positive"),
        (dict(accuracy=-1e-8), "accuracy and maximum evaluations must be positive"),
        (dict(max_evaluations=0), "accuracy and maximum evaluations must be positive"),
        (dict(accuracy=math.nan), "bond amount must be finite"),
        (dict(guess=math.inf), "bond amount must be finite"),
    ],
)
def test_solver_settings_are_checked(settings, curve, kw, message):
    bond = five_percent(settings)
    with pytest.raises(OrvaneError, match=f"^{message}$"):
        bond.yield_rate(100.0, *SEMI, **kw)
    with pytest.raises(OrvaneError, match=f"^{message}$"):
        bond.z_spread(100.0, curve, Compounding.Continuous, Frequency.Annual, **kw)


def test_a_negative_guess_is_accepted(settings, curve):
    bond = five_percent(settings)
    assert bond.yield_rate(100.0, *SEMI, settlement=START, guess=-0.5) == pytest.approx(0.05, abs=1e-10)
    price = bond.clean_price_at_z_spread(curve, 0.01, Compounding.Continuous, Frequency.Annual)
    assert bond.z_spread(price, curve, Compounding.Continuous, Frequency.Annual, guess=-0.5) == pytest.approx(
        0.01, abs=1e-9)


def test_a_nan_price_is_reported_before_the_solver_settings_and_the_dates():
    bond = five_percent(Settings())  # no evaluation date either
    curve = FlatForward(TODAY, 0.05, DC)
    with pytest.raises(OrvaneError, match="^bond amount must be finite$"):
        bond.yield_rate(math.nan, *SEMI, accuracy=0.0)
    with pytest.raises(OrvaneError, match="^bond amount must be finite$"):
        bond.z_spread(math.nan, curve, Compounding.Continuous, Frequency.Annual, max_evaluations=0)
    with pytest.raises(OrvaneError, match="^accuracy and maximum evaluations must be positive$"):
        bond.yield_rate(100.0, *SEMI, accuracy=0.0)
    with pytest.raises(OrvaneError, match="^no evaluation date set$"):
        bond.yield_rate(100.0, *SEMI)
    for call in (lambda: bond.clean_price_from_yield(math.inf, *SEMI),
                 lambda: bond.dirty_price_at_z_spread(curve, math.nan, Compounding.Continuous, Frequency.Annual)):
        with pytest.raises(OrvaneError, match="^bond amount must be finite$"):
            call()


def test_without_evaluation_date_an_explicit_settlement_still_works():
    bond = five_percent(Settings())
    for call in (bond.accrued_amount, bond.dirty_price, bond.clean_price,
                 lambda: bond.clean_price_from_yield(0.05, *SEMI)):
        with pytest.raises(OrvaneError, match="^no evaluation date set$"):
            call()
    assert bond.clean_price_from_yield(0.05, *SEMI, settlement=START) == pytest.approx(100.0, abs=1e-12)


def test_a_settlement_beyond_the_calendar_horizon_fails_with_the_guard_message():
    s = Settings()
    s.set_evaluation_date(Date(30, 12, 2027))
    schedule = Schedule(START, Date(15, 12, 2027), Frequency.Annual, Calendar.hong_kong(), BDC.Unadjusted)
    bond = FixedRateBond(3, 100.0, schedule, [0.05], DC, s, payment_convention=BDC.Unadjusted)
    message = r"^cannot price a bond a date in 2028: the holidays of .+ are tabulated only through 2027$"
    with pytest.raises(OrvaneError, match=message):
        bond.clean_price_from_yield(0.05, *SEMI)
    # An explicit settlement is not walked.
    bond.clean_price_from_yield(0.05, *SEMI, settlement=Date(1, 12, 2027))


def test_null_dates_are_refused(testing):
    s = testing.SettingsCopy()
    schedule = testing.schedule_with_tenor(
        testing.DateCopy(15, 1, 2024), testing.DateCopy(15, 1, 2026), 6, testing.CalendarCopy.target()
    )
    bond = testing.FixedRateBondCopy(0, 100.0, schedule, [0.05], testing.DayCounterCopy.actual365_fixed(), s)
    with pytest.raises(OrvaneError, match="^null analytical date$"):
        testing.null_analytical_settlement(bond)
    with pytest.raises(OrvaneError, match="^null accrual date$"):
        testing.null_accrual_date(bond)


def test_wrong_argument_types_name_the_argument(settings, curve):
    bond = five_percent(settings)
    with pytest.raises(TypeError, match="price_type"):
        bond.yield_rate(100.0, *SEMI, price_type=0)
    with pytest.raises(TypeError, match="discount_curve"):
        bond.z_spread(100.0, None, Compounding.Continuous, Frequency.Annual)
    with pytest.raises(OverflowError):
        bond.yield_rate(100.0, *SEMI, max_evaluations=-1)
    with pytest.raises(TypeError):
        bond.clean_price_from_curve(curve, Date(15, 1, 2024))  # settlement is keyword-only
