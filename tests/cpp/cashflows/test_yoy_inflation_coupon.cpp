/*
 * Checks year-on-year inflation coupons, from the dates they fix on to the amounts they pay. A
 * coupon reads its index, and the pricer attached with set_pricer turns the reading into a rate by
 * gearing and spread. A pricer can also be asked directly once initialize has captured a coupon.
 * Errors met while capturing are held back until a rate or price is asked. Observers of a coupon
 * hear of changes to its pricer, its index and the evaluation date.
 */
#include "core/cashflows/yoy_inflation_coupon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/cashflows/yoy_inflation_coupon_pricer.hpp"
#include "core/cashflows/yoy_inflation_optionlet_coupon_pricer.hpp"
#include "core/quotes/simple_quote.hpp"
#include "tests/cpp/cashflows/yoy_test_market.hpp"
#include "tests/cpp/test_support.hpp"

// The allocation counter of the test binary (replacement operator new).
namespace orvane::opt::global_test {
// A running count, so a test has to compare two readings taken around the code it measures.
std::size_t allocation_count() noexcept;
}

namespace orvane {
namespace yoy_inflation_coupon_test {

using yoy_test::constant_surface;
using yoy_test::Counter;
using yoy_test::YoYMarket;

const Period THREE_MONTHS(3, TimeUnit::Months);

// Builds a coupon that pays on its accrual end and has no reference start. No pricer is attached,
// so a caller must use set_pricer before asking for a rate or an amount.
std::shared_ptr<YoYInflationCoupon> coupon(const YoYMarket& m, Date start, Date end, std::uint32_t fixing_days = 0,
                                           Real gearing = 1.0, Real spread = 0.0,
                                           std::optional<Date> ref_end = std::nullopt, Real nominal = 100.0) {
    return YoYInflationCoupon::make(end, nominal, start, end, fixing_days, m.index, THREE_MONTHS,
                                    CpiInterpolationType::Flat, Actual365Fixed::make(), gearing, spread,
                                    std::nullopt, ref_end);
}

// The lag in months is taken off first, then the fixing days. The last row depends on that order:
// 31 May gives 28 February and then the 27th, while taking the day off first would give 30 May and
// end on the 28th.
TEST(YoYInflationCoupon, FixingDateIsTheReferenceEndLessLagAndFixingDays) {
    const YoYMarket m;
    struct Case {
        Date end;
        std::uint32_t fixing_days;
        std::optional<Date> ref_end;
        Date expected;
    } cases[] = {
        {Date(15, Month::March, 2025), 0, std::nullopt, Date(15, Month::December, 2024)},
        // 16 December 2024 is a Monday: every day counts, so Saturday 14th.
        {Date(16, Month::March, 2025), 2, std::nullopt, Date(14, Month::December, 2024)},
        {Date(15, Month::March, 2025), 0, Date(15, Month::February, 2025), Date(15, Month::November, 2024)},
        // End of month clamps: 31 May less three months is 28 February 2025.
        {Date(31, Month::May, 2025), 1, std::nullopt, Date(27, Month::February, 2025)},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const auto cp = coupon(m, Date(15, Month::March, 2024), c.end, c.fixing_days, 1.0, 0.0, c.ref_end);
        EXPECT_EQ(cp->fixing_date(), c.expected) << fmt("{}", c.end);
    }
}

// The leg analytics compare this with their own Settings to refuse a coupon fixing elsewhere.
TEST(YoYInflationCoupon, ReadsTheSettingsOfItsIndex) {
    const YoYMarket m;
    // Compared by address, so another Settings object with equal contents would not pass.
    EXPECT_EQ(coupon(m, Date(15, Month::March, 2024), Date(15, Month::March, 2025))->index_settings(),
              m.settings.get());
}

TEST(YoYInflationCoupon, IndexIsObservedAtTheAccrualEnd) {
    const YoYMarket m;
    // Reference period ends a month before the accrual: the fixing date moves,
    // the observation (December 2023) does not.
    const auto cp = coupon(m, Date(15, Month::March, 2023), Date(15, Month::March, 2024), 0, 1.0, 0.0,
                           Date(15, Month::February, 2024));
    EXPECT_EQ(cp->fixing_date(), Date(15, Month::November, 2023));
    EXPECT_EQ(cp->index_fixing(), 0.032);
    // With no reference start given, the accrual start stands in for it.
    EXPECT_EQ(cp->reference_period_start(), Date(15, Month::March, 2023));
    EXPECT_EQ(cp->reference_period_end(), Date(15, Month::February, 2024));
}

TEST(YoYInflationCoupon, AmountAndSwapletPrice) {
    const YoYMarket m;
    // Past coupon: observes December 2023 (3.2%), pays today.
    const auto past = coupon(m, Date(15, Month::March, 2023), Date(15, Month::March, 2024), 0, 1.5, 0.001,
                             std::nullopt, 1e6);
    past->set_pricer(SwapletYoYInflationCouponPricer::make());
    // The rate is 0.049. The period contains 29 February 2024, so it has 366 days and the amount
    // is 0.049 × 366 / 365 × 1,000,000, about 49,134.25.
    const Real rate = 1.5 * 0.032 + 0.001;
    const Real accrual = 366.0 / 365.0;
    EXPECT_EQ(past->rate(), rate);
    EXPECT_DOUBLE_EQ(past->accrual_period(), accrual);
    EXPECT_DOUBLE_EQ(past->amount(), rate * accrual * 1e6);

    // With a nominal curve, the price is per unit nominal; a payment on the
    // curve's reference date is not discounted.
    const auto pricer = YoYInflationOptionletCouponPricer::black(Handle<YoYOptionletVolatilitySurface>(), m.nominal);
    // Capturing the coupon lets the pricer be asked directly, without being attached to it. The
    // volatility handle can stay empty because the swaplet price does not need one.
    pricer->initialize(*past);
    EXPECT_DOUBLE_EQ(pricer->swaplet_price(), accrual * rate);

    // Future coupon: forecast 2.5% from the curve, paid in a year.
    const auto future = coupon(m, Date(15, Month::March, 2024), Date(15, Month::March, 2025), 0, 1.5, 0.001);
    // A second call replaces the coupon captured by the first, so one pricer can be moved from
    // coupon to coupon.
    pricer->initialize(*future);
    const Real future_rate = 1.5 * 0.025 + 0.001;
    EXPECT_DOUBLE_EQ(pricer->swaplet_rate(), future_rate);
    // This period has 365 days, so the accrual is exactly 1. The rate is 0.0385 and the price
    // 0.0385 × exp(−0.05), about 0.0366.
    EXPECT_DOUBLE_EQ(pricer->swaplet_price(), 1.0 * future_rate * std::exp(-0.05));
}

TEST(YoYInflationCoupon, AccruedAmountInsideTheAccrualPeriodOnly) {
    const YoYMarket m;
    const auto cp = coupon(m, Date(15, Month::March, 2024), Date(15, Month::March, 2025));
    cp->set_pricer(SwapletYoYInflationCouponPricer::make());
    // Nothing has accrued on the first day, and the day after the payment date gives 0 again. The
    // end date itself still counts and gives the full amount.
    EXPECT_EQ(cp->accrued_amount(Date(15, Month::March, 2024)), 0.0);
    EXPECT_EQ(cp->accrued_amount(Date(16, Month::March, 2025)), 0.0);
    // 15 March to 14 September is 183 days, so 100 × 2.5% × 183 / 365 is about 1.253.
    EXPECT_DOUBLE_EQ(cp->accrued_amount(Date(14, Month::September, 2024)), 100.0 * 0.025 * 183.0 / 365.0);
    EXPECT_DOUBLE_EQ(cp->accrued_amount(Date(15, Month::March, 2025)), cp->amount());
}

TEST(YoYInflationCoupon, NonFiniteGearingIsRefusedWhenPriced) {
    const YoYMarket m;
    const struct {
        Real gearing;
        const char* message;
    } cases[] = {{std::nan(""), "year-on-year coupon gearing must be finite, not NaN"},
                 {-std::numeric_limits<Real>::infinity(), "year-on-year coupon gearing must be finite, not -inf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Building the coupon succeeds even with such a gearing; the check comes with the rate,
        // and the amount fails in the same way because it needs the rate.
        const auto cp = coupon(m, Date(15, Month::March, 2024), Date(15, Month::March, 2025), 0, c.gearing);
        cp->set_pricer(SwapletYoYInflationCouponPricer::make());
        EXPECT_CORE_ERROR((void)cp->rate(), c.message);
        EXPECT_CORE_ERROR((void)cp->amount(), c.message);
    }
}

TEST(YoYInflationCoupon, PricerErrors) {
    const YoYMarket m;
    const auto cp = coupon(m, Date(15, Month::March, 2024), Date(15, Month::March, 2025));
    EXPECT_CORE_ERROR((void)cp->rate(), "pricer not set");
    EXPECT_CORE_ERROR((void)cp->amount(), "pricer not set");
    EXPECT_CORE_ERROR((void)cp->accrued_amount(Date(1, Month::June, 2024)), "pricer not set");

    const auto swaplet = SwapletYoYInflationCouponPricer::make();
    EXPECT_CORE_ERROR((void)swaplet->swaplet_rate(), "pricer not initialized: no coupon captured");
    // No coupon has been captured at this point either, yet the price reports the missing curve:
    // that check comes first.
    EXPECT_CORE_ERROR((void)swaplet->swaplet_price(), "no nominal term structure provided");
    swaplet->initialize(*cp);
    // A captured coupon is enough for the rate. The price still fails for want of a curve, and the
    // optionlet rates below for want of a volatility surface.
    EXPECT_EQ(swaplet->swaplet_rate(), 0.025);
    EXPECT_TRUE(swaplet->nominal_term_structure().is_empty());
    EXPECT_CORE_ERROR((void)swaplet->swaplet_price(), "no nominal term structure provided");
    EXPECT_CORE_ERROR((void)swaplet->caplet_rate(0.02),
                      "this pricer needs a volatility surface to rate an optionlet");
    EXPECT_CORE_ERROR((void)swaplet->floorlet_rate(0.02),
                      "this pricer needs a volatility surface to rate an optionlet");
}

TEST(YoYInflationCoupon, MissingFixingIsReportedWhenTheRateIsAsked) {
    const YoYMarket m;
    // Observes September 2023, which is not stored.
    const auto cp = coupon(m, Date(15, Month::December, 2022), Date(15, Month::December, 2023));
    const auto pricer = SwapletYoYInflationCouponPricer::make();
    pricer->initialize(*cp);  // does not throw
    EXPECT_CORE_ERROR((void)pricer->swaplet_rate(), "Missing Generic CPI fixing for 2023-09-01");
    // Asked a second time because the kept error must not be used up by the first report.
    EXPECT_CORE_ERROR((void)pricer->swaplet_rate(), "Missing Generic CPI fixing for 2023-09-01");
    cp->set_pricer(pricer);
    EXPECT_CORE_ERROR((void)cp->amount(), "Missing Generic CPI fixing for 2023-09-01");
    EXPECT_CORE_ERROR((void)cp->index_fixing(), "Missing Generic CPI fixing for 2023-09-01");
    // The fixing arrives: the same coupon now rates.
    m.index->add_fixing(Date(1, Month::September, 2023), 0.029);
    // Neither a new coupon nor a new pricer is needed: the rate is worked out again from the
    // index, and the error kept earlier must not stick.
    EXPECT_EQ(cp->rate(), 0.029);

    // A nominal curve that cannot discount: its error is kept at initialize
    // and reported by the price, after the rate.
    const auto unset_curve = Handle<YieldTermStructure>(FlatForward::make(
        m.today, Handle<Quote>(SimpleQuote::make()), Actual365Fixed::make(), Compounding::Continuous,
        Frequency::Annual));
    // The quote behind this curve was made without a value, so the handle is linked but gives no
    // discount factor for the payment in March 2025.
    const auto optionlet =
        YoYInflationOptionletCouponPricer::black(Handle<YoYOptionletVolatilitySurface>(), unset_curve);
    const auto later = coupon(m, Date(15, Month::March, 2024), Date(15, Month::March, 2025));
    optionlet->initialize(*later);  // does not throw
    // The rate needs no discounting, so a failing curve must not spoil it.
    EXPECT_EQ(optionlet->swaplet_rate(), 0.025);
    EXPECT_THROW((void)optionlet->swaplet_price(), CoreError);
}

TEST(YoYInflationCoupon, NotificationsReachTheCouponObservers) {
    const YoYMarket m;
    const auto cp = coupon(m, Date(15, Month::March, 2024), Date(15, Month::March, 2025));
    const auto counter = make_shared_cell<Counter>();
    cp->observable().register_observer(counter);
    // The borrow lasts only for the read, so none is outstanding when a later notification has to
    // update the counter.
    const auto count = [&] { return counter->borrow()->count; };

    // The two surfaces hold equal values, so only the object that notifies tells them apart.
    const auto s1 = std::make_shared<yoy_test::ConstantYoYTestSurface>(m.today, 0.01);
    const auto s2 = std::make_shared<yoy_test::ConstantYoYTestSurface>(m.today, 0.01);
    const auto p1 = YoYInflationOptionletCouponPricer::black(Handle<YoYOptionletVolatilitySurface>(s1), m.nominal);
    const auto p2 = YoYInflationOptionletCouponPricer::black(Handle<YoYOptionletVolatilitySurface>(s2), m.nominal);

    int before = count();
    // Attaching a pricer is itself a change of the coupon and is heard once.
    cp->set_pricer(p1);
    EXPECT_EQ(count(), before + 1);
    before = count();
    s1->notify();
    EXPECT_EQ(count(), before + 1);
    before = count();
    // Replacing the pricer must also end the registration with the old one. Both p1 and s1 stay
    // alive here, so a registration left behind would show up as an extra count below.
    cp->set_pricer(p2);
    EXPECT_EQ(count(), before + 1);
    // The old pricer no longer reaches the coupon; the new one does.
    before = count();
    s1->notify();
    EXPECT_EQ(count(), before);
    s2->notify();
    EXPECT_EQ(count(), before + 1);

    before = count();
    m.index->add_fixing(Date(1, Month::February, 2024), 0.034);
    EXPECT_EQ(count(), before + 1);
    before = count();
    m.settings->set_evaluation_date(Date(18, Month::March, 2024));
    // Only a lower bound is checked here, unlike the exact counts above, so a date change may be
    // heard more than once.
    EXPECT_GE(count(), before + 1);
}

TEST(YoYInflationCoupon, RatesWithoutAllocating) {
    const YoYMarket m;
    // One coupon read from history, one forecast; one pricer serves both.
    const auto past = coupon(m, Date(15, Month::March, 2023), Date(15, Month::March, 2024));
    const auto future = coupon(m, Date(15, Month::March, 2024), Date(15, Month::March, 2025));
    const auto pricer = YoYInflationOptionletCouponPricer::bachelier(
        constant_surface(Date(15, Month::December, 2023), 0.01), m.nominal);
    past->set_pricer(pricer);
    future->set_pricer(pricer);
    // Rating both coupons before the first reading keeps one-time allocations, if there are any,
    // out of the count.
    Real sum = past->rate() + future->rate();
    const std::size_t start = opt::global_test::allocation_count();
    // Keep assertions and traces out of this loop: the test library may allocate for them, and the
    // count would no longer be that of the pricing alone.
    for (int k = 0; k < 100; ++k) {
        sum += past->amount() + future->amount();
        sum += pricer->caplet_rate(0.02) + pricer->swaplet_price();
    }
    EXPECT_EQ(opt::global_test::allocation_count() - start, 0U);
    // Checking the sum also makes use of the results, so the calls in the loop cannot be dropped
    // as unused.
    EXPECT_GT(sum, 0.0);
}

}  // namespace yoy_inflation_coupon_test
}  // namespace orvane
