/*
 * Prices bonds directly from a yield, a curve or a curve plus z-spread, and checks the inverse
 * searches that recover a yield or spread from a price. A zero-coupon bond gives figures that can
 * be worked by hand, while a semiannual coupon bond supplies the accrued interest that separates
 * clean from dirty prices. Solved values are fed back into the pricing functions to close the
 * loop. The remaining tests pin down refusals, the independence from the bond's own engine, and
 * which flows count on the settlement date.
 */
#include "core/pricingengines/bond/bond_functions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/cashflows/simple_cash_flow.hpp"
#include "core/instruments/bonds/fixed_rate_bond.hpp"
#include "core/instruments/bonds/zero_coupon_bond.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual_actual.hpp"
#include "tests/cpp/instruments/bonds/bond_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace bond_functions_test {

using bond_test::coupon;
using bond_test::CountingBondEngine;
using bond_test::flat;
using bond_test::flat_handle;
using bond_test::settings_on;
using bond_test::today;

// 2024 is a leap year, so this is exactly 365 days after 15 January 2024, the evaluation date. The
// act365 time to maturity is therefore 1, which keeps expected values as simple as 100·exp(−0.05).
// Moving the date breaks the hard-coded yields, prices and error texts below.
const Date maturity(14, Month::January, 2025);
const DayCounter act365 = Actual365Fixed::make();
// NaN makes ordered comparisons false, so a check written as "accuracy <= 0" would let it through.
// The tests therefore try it separately from infinity and from negative values.
const Real nan = std::numeric_limits<Real>::quiet_NaN();
const Real inf = std::numeric_limits<Real>::infinity();

// With zero settlement days the default settlement date is the evaluation date of the settings
// passed in. Settings without an evaluation date give a bond that needs an explicit settlement
// date in each pricing call.
std::shared_ptr<Bond> zero_coupon(std::shared_ptr<Settings> s = settings_on()) {
    return ZeroCouponBond::make(0, Target::make(), 100.0, maturity, BusinessDayConvention::Following, 100.0,
                                std::nullopt, std::move(s));
}

// 4.5% semiannual over five years, settled between coupon dates.
std::shared_ptr<Bond> coupon_bond(std::shared_ptr<Settings> s) {
    // Unadjusted dates keep the periods on 1 March and 1 September. Settlement on 17 January 2024
    // is then 138 days into the period begun on 1 September 2023, so the accrued amount is 100 ·
    // 0.045 · 138 / 365, about 1.70.
    const Schedule schedule = MakeSchedule()
                                  .with_effective_date(Date(1, Month::March, 2023))
                                  .with_termination_date(Date(1, Month::March, 2028))
                                  .with_tenor(Period(6, TimeUnit::Months))
                                  .with_calendar(Target::make())
                                  .with_convention(BusinessDayConvention::Unadjusted)
                                  .build();
    // The leading 2 is the settlement lag: two TARGET business days take Monday 15 January to
    // Wednesday 17 January 2024.
    return FixedRateBond::make(2, 100.0, schedule, {0.045}, act365, BusinessDayConvention::Following, 100.0,
                               std::nullopt, std::nullopt, std::nullopt, Target::make(),
                               BusinessDayConvention::Following, false, std::nullopt, std::move(s))
        .into_bond();
}

TEST(BondFunctions, YieldAndZSpreadOfAZeroCouponBond) {
    const auto bond = zero_coupon();
    // Simple compounding over one year solves 95 · (1 + y) = 100, so y = 5 / 95 = 0.0526....
    const Real y = BondFunctions::yield_rate(*bond, 95.0, BondPriceType::Dirty, act365, Compounding::Simple,
                                             Frequency::Annual);
    EXPECT_NEAR(y, 0.05263157894736842, 1e-9);
    // Both ways of passing a yield, as loose conventions plus a number and as an InterestRate,
    // must reproduce the price the search started from.
    EXPECT_NEAR(BondFunctions::dirty_price_from_yield(*bond, act365, Compounding::Simple, Frequency::Annual, y), 95.0,
                1e-7);
    EXPECT_NEAR(BondFunctions::dirty_price_at_yield(*bond, InterestRate(act365, Compounding::Simple,
                                                                        Frequency::Annual, y)),
                95.0, 1e-7);

    // This is 100·exp(−0.05). Against the 4% curve the continuous spread has to supply the missing
    // 1%, hence z = 0.01.
    const Real price = 95.1229424500714;
    const auto curve = flat_handle(0.04);
    const Real z = BondFunctions::z_spread(*bond, price, BondPriceType::Dirty, curve, Compounding::Continuous,
                                           Frequency::Annual);
    EXPECT_NEAR(z, 0.01, 1e-9);
    EXPECT_NEAR(BondFunctions::dirty_price_at_z_spread(*bond, curve, Compounding::Continuous, Frequency::Annual, z),
                price, 1e-7);
    // 100·exp(−0.05) on the 5% curve.
    EXPECT_NEAR(BondFunctions::dirty_price(*bond, *flat(0.05)), price, 1e-10);
}

TEST(BondFunctions, CleanAndDirtyPricesDifferByTheAccruedAmount) {
    const auto bond = coupon_bond(settings_on());
    const Date settlement = bond->settlement_date();
    ASSERT_EQ(settlement, Date(17, Month::January, 2024));
    const Real accrued = bond->accrued_amount(settlement);
    // Guards the comparisons below: with no accrued amount clean and dirty would coincide, and a
    // function that mixed them up would still pass.
    ASSERT_GT(accrued, 1.0);
    const auto curve = flat(0.04);
    const Handle<YieldTermStructure> handle(curve);
    const InterestRate yield(act365, Compounding::Compounded, Frequency::Semiannual, 0.05);
    const struct {
        Real dirty, clean;
    } pairs[] = {
        {BondFunctions::dirty_price(*bond, *curve), BondFunctions::clean_price(*bond, *curve)},
        {BondFunctions::dirty_price_at_yield(*bond, yield), BondFunctions::clean_price_at_yield(*bond, yield)},
        {BondFunctions::dirty_price_from_yield(*bond, act365, Compounding::Compounded, Frequency::Semiannual, 0.05),
         BondFunctions::clean_price_from_yield(*bond, act365, Compounding::Compounded, Frequency::Semiannual, 0.05)},
        {BondFunctions::dirty_price_at_z_spread(*bond, handle, Compounding::Continuous, Frequency::Annual, 0.01),
         BondFunctions::clean_price_at_z_spread(*bond, handle, Compounding::Continuous, Frequency::Annual, 0.01)},
    };
    // Each row holds one dirty/clean pair from a different pricing route. The equality is exact,
    // so the clean price has to be the same dirty value less the same accrued amount, without a
    // second, slightly different calculation.
    for (std::size_t row = 0; row < std::size(pairs); ++row) {
        const auto& p = pairs[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(p.clean, p.dirty - accrued);
    }

    const Real clean = 98.0;
    const Real from_clean = BondFunctions::yield_rate(*bond, clean, BondPriceType::Clean, act365,
                                                      Compounding::Compounded, Frequency::Semiannual);
    const Real from_dirty = BondFunctions::yield_rate(*bond, clean + accrued, BondPriceType::Dirty, act365,
                                                      Compounding::Compounded, Frequency::Semiannual);
    // Exact equality holds when a clean quote is turned into clean + accrued before the search
    // starts, so that both calls solve for the same target. Applying the accrued amount at another
    // stage could change the last digits.
    EXPECT_EQ(from_clean, from_dirty);
    EXPECT_NEAR(BondFunctions::clean_price_from_yield(*bond, act365, Compounding::Compounded, Frequency::Semiannual,
                                                      from_clean),
                clean, 1e-7);
    const Real z_clean = BondFunctions::z_spread(*bond, clean, BondPriceType::Clean, handle, Compounding::Continuous,
                                                 Frequency::Annual);
    const Real z_dirty = BondFunctions::z_spread(*bond, clean + accrued, BondPriceType::Dirty, handle,
                                                 Compounding::Continuous, Frequency::Annual);
    // The z-spread search follows the same rule as the yield search: 98 clean and 98 + accrued
    // dirty are one target and give one spread.
    EXPECT_EQ(z_clean, z_dirty);
    EXPECT_NEAR(BondFunctions::clean_price_at_z_spread(*bond, handle, Compounding::Continuous, Frequency::Annual,
                                                       z_clean),
                clean, 1e-7);
}

// The engine counts its runs, so a stray call to the bond's own valuation would show up either
// there or in is_calculated(). Callers can thus query yields and spreads without triggering or
// disturbing the bond's cached results.
TEST(BondFunctions, NeitherCalculateTheBondNorRunItsEngine) {
    const auto bond = coupon_bond(settings_on());
    const auto engine = std::make_shared<CountingBondEngine>();
    bond->set_pricing_engine(engine);
    const auto handle = flat_handle(0.04);
    (void)BondFunctions::clean_price(*bond, *handle.current_link());
    (void)BondFunctions::yield_rate(*bond, 99.0, BondPriceType::Clean, act365, Compounding::Compounded,
                                    Frequency::Semiannual);
    (void)BondFunctions::z_spread(*bond, 99.0, BondPriceType::Clean, handle, Compounding::Continuous,
                                  Frequency::Annual);
    EXPECT_EQ(engine->runs, 0);
    EXPECT_FALSE(bond->is_calculated());
}

TEST(BondFunctions, NonTradableAtOrAfterTheLastRedemption) {
    const auto bond = zero_coupon();
    const auto curve = flat(0.05);
    // The boundary is strict: settling on the maturity date itself is already too late, although
    // the redemption is paid that day.
    EXPECT_CORE_ERROR((void)BondFunctions::dirty_price(*bond, *curve, maturity),
                      "non tradable at 2025-01-14 settlement date (maturity being 2025-01-14)");
    EXPECT_CORE_ERROR((void)BondFunctions::yield_rate(*bond, 95.0, BondPriceType::Dirty, act365, Compounding::Simple,
                                                      Frequency::Annual, Date(1, Month::February, 2025)),
                      "non tradable at 2025-02-01 settlement date (maturity being 2025-01-14)");
    // One day before maturity is still tradable, and the value returned is the outstanding
    // notional, 100.
    EXPECT_EQ(BondFunctions::require_tradable(*bond, maturity - 1), 100.0);
    // Without an evaluation date only an explicit settlement date works.
    const auto undated = zero_coupon(Settings::make());
    EXPECT_CORE_ERROR((void)BondFunctions::dirty_price(*undated, *curve),
                      "no evaluation date set: a bond needs a settlement date");
    EXPECT_NEAR(BondFunctions::dirty_price(*undated, *curve, today), 100.0 * std::exp(-0.05), 1e-10);

    // Coupons on an infinite notional.
    const auto s = settings_on();
    // The bond is built from a bare coupon, and add_redemptions_to_cashflows then derives the
    // redemption from the coupon's notional. The infinity therefore sits in the notional itself,
    // which require_tradable checks.
    const auto infinite = Bond::make(0, NullCalendar::make(), std::nullopt,
                                     {coupon(today, today + 180, inf)}, s);
    infinite->add_redemptions_to_cashflows({});
    EXPECT_CORE_ERROR((void)BondFunctions::require_tradable(*infinite, today), "bond notional must be finite");
}

TEST(BondFunctions, ZSpreadChecksItsInputsBeforeAnyValuation) {
    const auto bond = zero_coupon();
    // Any valuation on an empty handle would fail with the handle's own error.
    const Handle<YieldTermStructure> empty;
    // Rows with several bad inputs fix the order of the checks: price, then accuracy, then
    // evaluation count, then guess. In row 0 all four are wrong and the price is reported. The
    // last row's 1e308 is finite and passes the price check, but the target NPV derived from it is
    // not.
    const struct {
        Real price;
        std::optional<Real> accuracy;
        std::optional<std::size_t> max_evaluations;
        std::optional<Real> guess;
        const char* message;
    } cases[] = {
        {nan, 0.0, 0, nan, "bond price must be finite"},
        {inf, std::nullopt, std::nullopt, std::nullopt, "bond price must be finite"},
        {95.0, 0.0, 0, nan, "accuracy must be finite and positive"},
        {95.0, -1e-10, std::nullopt, std::nullopt, "accuracy must be finite and positive"},
        {95.0, nan, std::nullopt, std::nullopt, "accuracy must be finite and positive"},
        {95.0, inf, std::nullopt, std::nullopt, "accuracy must be finite and positive"},
        {95.0, std::nullopt, 0, nan, "maximum evaluations must be positive"},
        {95.0, std::nullopt, std::nullopt, nan, "z-spread guess must be finite"},
        {95.0, std::nullopt, std::nullopt, -inf, "z-spread guess must be finite"},
        {1e308, std::nullopt, std::nullopt, std::nullopt, "target NPV must be finite"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        // The empty handle doubles as a probe: getting the expected message shows that the curve
        // had not been touched when the input was refused.
        EXPECT_CORE_ERROR((void)BondFunctions::z_spread(*bond, c.price, BondPriceType::Dirty, empty,
                                                        Compounding::Continuous, Frequency::Annual, std::nullopt,
                                                        c.accuracy, c.max_evaluations, c.guess),
                          c.message);
    }
}

TEST(BondFunctions, NonFiniteInputsAndValuesAreRefused) {
    const auto bond = zero_coupon();
    const auto handle = flat_handle(0.05);
    // A bad rate is refused under its own name, before it can surface as a non-finite price.
    EXPECT_CORE_ERROR((void)BondFunctions::dirty_price_at_yield(
                          *bond, InterestRate(act365, Compounding::Continuous, Frequency::Annual, nan)),
                      "yield rate must be finite");
    EXPECT_CORE_ERROR((void)BondFunctions::clean_price_from_yield(*bond, act365, Compounding::Continuous,
                                                                  Frequency::Annual, inf),
                      "yield rate must be finite");
    EXPECT_CORE_ERROR((void)BondFunctions::dirty_price_at_z_spread(*bond, handle, Compounding::Continuous,
                                                                   Frequency::Annual, inf),
                      "z-spread must be finite");

    // A flow whose amount is not a number.
    const auto s = settings_on();
    // The ordinary coupon gives the bond a finite notional, so the tradability check passes and
    // the NaN flow at 90 days reaches the sums.
    const auto broken = Bond::make(0, NullCalendar::make(), std::nullopt,
                                   {coupon(today, today + 180, 100.0), SimpleCashFlow::make(today + 90, nan)}, s);
    broken->add_redemptions_to_cashflows({});
    // One broken flow yields three messages, since the curve, yield and z-spread routes each check
    // their own result. The zero spread in the last call rules out the spread as the cause.
    EXPECT_CORE_ERROR((void)BondFunctions::dirty_price(*broken, *handle.current_link()), "dirty price must be finite");
    EXPECT_CORE_ERROR((void)BondFunctions::dirty_price_at_yield(
                          *broken, InterestRate(act365, Compounding::Continuous, Frequency::Annual, 0.05)),
                      "yield NPV must be finite");
    EXPECT_CORE_ERROR((void)BondFunctions::dirty_price_at_z_spread(*broken, handle, Compounding::Continuous,
                                                                   Frequency::Annual, 0.0),
                      "spreaded NPV must be finite");
}

// A coupon paid on the settlement date is excluded whatever the flag for
// reference-date events says; the flag for today's flows decides when the
// settlement date is the evaluation date.
TEST(BondFunctions, CouponPaidOnTheSettlementDateIsExcludedUnlessTodaysFlowsAreKept) {
    const Date mid(15, Month::July, 2024);
    const Date end(15, Month::January, 2025);
    const auto curve = flat(0.05);
    // The three states matter: an unset flag must behave like false here, even though
    // reference-date events are switched on.
    for (const std::optional<bool> todays : {std::optional<bool>(), std::optional<bool>(false), std::optional<bool>(true)}) {
        const auto s = settings_on();
        s->set_include_reference_date_events(true);
        s->set_include_todays_cash_flows(todays);
        const auto bond = Bond::make(0, NullCalendar::make(), std::nullopt,
                                     {coupon(today - 182, today, 100.0), coupon(today, mid, 100.0),
                                      coupon(mid, end, 100.0)},
                                     s);
        // Appends the redemption after the three coupons, which gives the indices used below: 0 is
        // paid today, 1 at mid, 2 and 3 at end.
        bond->add_redemptions_to_cashflows({});
        const Real todays_amount = bond->cashflows()[0]->amount();
        Real later = 0.0;
        // Starts at 1 to leave out today's coupon. No division by a settlement discount is needed,
        // because the settlement date is the curve's own reference date, where the discount factor
        // is 1.
        for (std::size_t i = 1; i < bond->cashflows().size(); ++i)
            later += bond->cashflows()[i]->amount() * curve->discount_date(bond->cashflows()[i]->date());
        const bool kept = todays.value_or(false);
        EXPECT_NEAR(BondFunctions::dirty_price(*bond, *curve), later + (kept ? todays_amount : 0.0), 1e-12);
        // At another settlement date only the argument (false) counts.
        const Real at_mid = BondFunctions::dirty_price(*bond, *curve, mid);
        // Settling at mid drops the coupon paid that day even when today's flows are kept, as mid
        // is not the evaluation date. What remains is the last coupon and the redemption.
        const Real last = bond->cashflows()[2]->amount() + bond->cashflows()[3]->amount();
        // Dividing by the discount factor at mid moves the value from the curve's reference date
        // to the settlement date.
        EXPECT_NEAR(at_mid, last * curve->discount_date(end) / curve->discount_date(mid), 1e-12);
    }
}

}  // namespace bond_functions_test
}  // namespace orvane
