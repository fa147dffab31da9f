/*
 * Checks how an overnight leg turns a schedule and a chain of terms into coupons. The with_ calls
 * can be chained on a constant leg and give back a leg with the added term, while bad terms are
 * reported when coupons() is called. That call returns overnight coupons, whereas build() returns
 * general cash flows. Lists of terms are matched to the periods in order.
 */
#include "core/cashflows/overnight_leg.hpp"

#include <gtest/gtest.h>

#include <variant>

#include "core/indexes/ibor/sofr.hpp"
#include "core/settings.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/cashflows/coupon_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace overnight_leg_test {

using coupon_test::flat_curve;

// Members are initialised in the order written: the index needs the settings and the calendar
// needs the index, so they cannot be reordered. The evaluation date is set last, in the
// constructor body.
struct Market {
    std::shared_ptr<Settings> settings = Settings::make();
    std::shared_ptr<const OvernightIndex> index =
        OvernightIndex::make(Sofr::make(flat_curve(Date(2, Month::January, 2024), 0.05), settings));
    Calendar calendar = index->fixing_calendar();

    Market() { settings->set_evaluation_date(Date(2, Month::January, 2024)); }
    // Quarterly from 8 January 2024 to 8 April 2025: five periods.
    [[nodiscard]] Schedule quarterly() const {
        return MakeSchedule()
            .with_effective_date(Date(8, Month::January, 2024))
            .with_termination_date(Date(8, Month::April, 2025))
            .with_tenor(Period(3, TimeUnit::Months))
            .with_calendar(calendar)
            .build();
    }
};

TEST(OvernightLeg, BuildsCompoundedCouponsWithPerPeriodTerms) {
    const Market m;
    const auto leg = OvernightLeg(m.quarterly(), m.index)
                         .with_notionals({1.0, 2.0, 3.0})
                         .with_spreads({0.001, 0.002})
                         .with_payment_lag(2)
                         .coupons();
    ASSERT_EQ(leg.size(), 5u);
    // Three notionals for five periods: the last one repeats. The two spreads behave alike, so the
    // second to fifth coupons carry 0.002, and a gearing that is not given is 1.
    const Real nominals[] = {1.0, 2.0, 3.0, 3.0, 3.0};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(leg[i]->nominal(), nominals[i]);
        EXPECT_EQ(leg[i]->spread(), i == 0 ? 0.001 : 0.002);
        EXPECT_EQ(leg[i]->gearing(), 1.0);
        EXPECT_EQ(leg[i]->averaging_method(), RateAveraging::Compound);
        EXPECT_FALSE(leg[i]->ex_coupon_date().has_value());
    }
    // The first period ends on 8 April 2024, and the lag of 2 moves its payment to the 10th.
    EXPECT_EQ(leg[0]->date(), Date(10, Month::April, 2024));
    EXPECT_NO_THROW((void)leg[4]->amount());

    const auto simple = OvernightLeg(m.quarterly(), m.index)
                            .with_notional(1.0)
                            .with_averaging_method(RateAveraging::Simple)
                            .with_payment_day_counter(Actual365Fixed::make())
                            .build();
    // The cash flows come as base-class pointers, so a cast is needed to reach the overnight
    // terms.
    const auto* first = dynamic_cast<const OvernightIndexedCoupon*>(simple[0].get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->averaging_method(), RateAveraging::Simple);
    EXPECT_EQ(first->day_counter().name(), "Actual/365 (Fixed)");
}

TEST(OvernightLeg, Refusals) {
    const Market m;
    const OvernightLeg base(m.quarterly(), m.index);
    EXPECT_CORE_ERROR((void)base.coupons(), "no notional given");
    const OvernightLeg one = base.with_notional(1.0);
    // A lag of 109801 fails on a bound of its own, in both directions. 109800 passes that bound
    // and fails later, when the payment date leaves the supported dates, hence the different
    // message.
    EXPECT_CORE_ERROR((void)one.with_payment_lag(109801).coupons(),
                      "overnight payment lag outside supported date range");
    EXPECT_CORE_ERROR((void)one.with_payment_lag(-109801).coupons(),
                      "overnight payment lag outside supported date range");
    EXPECT_CORE_ERROR((void)one.with_payment_lag(109800).coupons(), "overnight coupon dates outside supported range");
    EXPECT_CORE_ERROR((void)OvernightLeg(Schedule::from_dates({Date(8, Month::January, 2024)}), m.index)
                          .with_notional(1.0)
                          .coupons(),
                      "schedule with 1 date(s) spans no period");
    // A short list is extended, but a long one is refused: the sixth value would have no period to
    // go to.
    EXPECT_CORE_ERROR((void)base.with_notionals({1, 2, 3, 4, 5, 6}).coupons(),
                      "too many notionals (6), only 5 required");
    EXPECT_CORE_ERROR((void)one.with_gearings({1, 2, 3, 4, 5, 6}).coupons(), "too many gearings (6), only 5 required");
    EXPECT_CORE_ERROR((void)one.with_spreads({1, 2, 3, 4, 5, 6}).coupons(), "too many spreads (6), only 5 required");
    EXPECT_CORE_ERROR((void)one.with_gearing(0.0).coupons(), "Null gearing not allowed");
}

TEST(OvernightLeg, StubReferencePeriodsRollUnderThePaymentAdjustment) {
    const Market m;
    // Backward from 8 July 2024 with a two-month first stub from 8 February.
    const Schedule s = MakeSchedule()
                           .with_effective_date(Date(8, Month::February, 2024))
                           .with_termination_date(Date(8, Month::July, 2024))
                           .with_tenor(Period(3, TimeUnit::Months))
                           .with_calendar(m.calendar)
                           .build();
    const auto leg = OvernightLeg(s, m.index)
                         .with_notional(1.0)
                         .with_payment_adjustment(BusinessDayConvention::Preceding)
                         .coupons();
    // The schedule dates are 8 February, 8 April and 8 July 2024, so a two-month stub is followed
    // by one regular quarter.
    ASSERT_EQ(leg.size(), 2u);
    // 8 April − 3 months is Monday 8 January.
    EXPECT_EQ(leg[0]->accrual_end_date(), Date(8, Month::April, 2024));
    // The stub's reference period starts a full tenor before its end, not on the accrual start of
    // 8 February. That Monday is a business day, so the Preceding adjustment leaves it in place.
    EXPECT_EQ(leg[0]->reference_period_start(), Date(8, Month::January, 2024));
    EXPECT_EQ(leg[1]->reference_period_start(), Date(8, Month::April, 2024));
    EXPECT_EQ(leg[1]->reference_period_end(), Date(8, Month::July, 2024));
}

}  // namespace overnight_leg_test
}  // namespace orvane
