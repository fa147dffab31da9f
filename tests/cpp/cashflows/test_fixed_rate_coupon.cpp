/*
 * Checks the amount, the accrued interest and the reference period of a single fixed rate coupon.
 * A CouponBase carries the payment date, nominal, accrual dates and optional reference and
 * ex-coupon dates, and an InterestRate turns the accrual into money. The tests share one set of
 * dates, in which payment falls two days after the accrual end, so that the gap between the two
 * can be probed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/cashflows/fixed_rate_coupon.hpp"
#include "core/settings.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace fixed_rate_coupon_test {

const Date start(15, Month::January, 2024);
const Date end(15, Month::July, 2024);      // 182 days
const Date payment(17, Month::July, 2024);  // two days after the accrual end

InterestRate simple_5pct() { return InterestRate(Actual360::make(), Compounding::Simple, Frequency::Annual, 0.05); }

TEST(FixedRateCoupon, AmountAndAccrualWithoutExCouponDate) {
    const auto c = FixedRateCoupon::make(CouponBase(payment, 1e6, start, end), simple_5pct());
    // (1 + r t) - 1 loses a few digits to cancellation.
    EXPECT_NEAR(c->amount(), 1e6 * 0.05 * 182.0 / 360.0, 1e-8);
    EXPECT_EQ(c->rate(), 0.05);
    EXPECT_EQ(c->date(), payment);
    EXPECT_EQ(c->as_coupon(), c.get());
    // No reference period was passed, so it falls back to the accrual dates.
    EXPECT_EQ(c->reference_period_start(), start);
    EXPECT_EQ(c->reference_period_end(), end);
    EXPECT_EQ(c->accrual_days(), 182);
    EXPECT_DOUBLE_EQ(c->accrual_period(), 182.0 / 360.0);
    EXPECT_FALSE(c->trades_ex_coupon_on(end));

    struct Case {
        Date d;
        Real period;
        int days;
    } cases[] = {
        {start, 0.0, 0},                          // on the accrual start
        {start + 10, 10.0 / 360.0, 10},           // inside
        {end + 1, 182.0 / 360.0, 182},            // between accrual end and payment
        {payment, 182.0 / 360.0, 182},            // on the payment date
        {payment + 1, 0.0, 0},                    // after the payment date
    };
    // Accrual stops growing at the accrual end but stays in full up to and including the payment
    // date, then drops to zero the day after.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.d.serial_number());
        EXPECT_DOUBLE_EQ(c->accrued_period(k.d), k.period);
        EXPECT_EQ(c->accrued_days(k.d), k.days);
        EXPECT_NEAR(c->accrued_amount(k.d), 1e6 * 0.05 * k.period, 1e-8);
    }
}

TEST(FixedRateCoupon, NegativeAccruedInterestFromTheExCouponDate) {
    // One week before the accrual end, so seven days of interest belong to the seller from here
    // on.
    const Date ex(8, Month::July, 2024);
    const auto c =
        FixedRateCoupon::make(CouponBase(payment, 1e6, start, end, std::nullopt, std::nullopt, ex), simple_5pct());
    EXPECT_EQ(c->ex_coupon_date(), ex);
    EXPECT_TRUE(c->trades_ex_coupon_on(ex));
    EXPECT_FALSE(c->trades_ex_coupon_on(ex - 1));
    // From the ex-coupon date the accrued amount is the interest still to run, with a minus sign:
    // 7 days of 5% on 1e6 is about -972.22. A day earlier it is still the positive 174 days'
    // worth.
    EXPECT_NEAR(c->accrued_amount(ex), -1e6 * 0.05 * 7.0 / 360.0, 1e-8);
    EXPECT_DOUBLE_EQ(c->accrued_period(ex), -7.0 / 360.0);
    EXPECT_EQ(c->accrued_days(ex), 175);  // days ignore the ex-coupon date
    EXPECT_GT(c->accrued_amount(ex - 1), 0.0);
    EXPECT_NEAR(c->accrued_amount(ex - 1), 1e6 * 0.05 * 174.0 / 360.0, 1e-8);
    // Past the accrual end, nothing more is owed back.
    EXPECT_EQ(c->accrued_amount(end + 1), 0.0);
    const auto settings = Settings::make();
    // trading_ex_coupon takes its date from the settings, unlike trades_ex_coupon_on, which is
    // given one.
    settings->set_evaluation_date(ex);
    EXPECT_TRUE(c->trading_ex_coupon(*settings));
}

TEST(FixedRateCoupon, CompoundedRateAndReversedDates) {
    const InterestRate rate(Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual, 0.05);
    const auto c = FixedRateCoupon::make(CouponBase(end, 100.0, start, end), rate);
    EXPECT_NEAR(c->amount(), 100.0 * (std::exp(0.05 * 182.0 / 365.0) - 1.0), 1e-12);
    // Construction accepts an accrual end before its start; the error appears when the amount is
    // computed.
    const auto reversed = FixedRateCoupon::make(CouponBase(end, 100.0, end, start), rate);
    EXPECT_CORE_ERROR((void)reversed->amount(), "d1 (2024-07-15) later than d2 (2024-01-15)");
}

TEST(FixedRateCoupon, ExplicitReferencePeriodIsKept) {
    const Date ref_start(15, Month::October, 2023);
    // The start given here lies before the accrual start and must be kept as passed.
    const auto c = FixedRateCoupon::make(CouponBase(payment, 1.0, start, end, ref_start, Date()), simple_5pct());
    EXPECT_EQ(c->reference_period_start(), ref_start);
    EXPECT_EQ(c->reference_period_end(), end);  // a null date counts as none given
}

}  // namespace fixed_rate_coupon_test
}  // namespace orvane
