/*
 * Checks how FixedRateLeg turns a schedule into fixed rate coupons, one for each pair of
 * neighbouring dates. The with_ methods each return a changed builder, and coupons() or build()
 * then checks that notional, rates and schedule suffice and creates the coupons. The tests cover
 * vectors shorter or longer than the schedule, reference periods of stubs, schedules made from
 * bare dates, and day counters and ex-coupon dates that differ from the rate's own conventions.
 */
#include "core/cashflows/fixed_rate_leg.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace fixed_rate_leg_test {

Schedule semiannual(Date effective, Date termination) {
    return MakeSchedule()
        .with_effective_date(effective)
        .with_termination_date(termination)
        .with_tenor(Period(6, TimeUnit::Months))
        .with_calendar(Target::make())
        .build();
}

TEST(FixedRateLeg, BuildsOneCouponPerPeriod) {
    // Backward from 15 October 2024: a three-month first stub.
    const Schedule s = semiannual(Date(15, Month::January, 2024), Date(15, Month::October, 2024));
    ASSERT_EQ(s.size(), 3u);
    // The notional is kept in a named builder without rates, so the test can later show that calls
    // on it leave it unchanged.
    const FixedRateLeg builder = FixedRateLeg(s).with_notional(100.0);
    // Four rates meet two periods: 0.03 and 0.04 are used in order and the last two are dropped
    // without an error.
    const auto leg = builder.with_coupon_rates({0.03, 0.04, 0.05, 0.06}, Actual360::make(), Compounding::Simple,
                                               Frequency::Annual)
                         .with_payment_lag(2)
                         .coupons();
    ASSERT_EQ(leg.size(), 2u);  // extra rates ignored
    EXPECT_EQ(leg[0]->rate(), 0.03);
    EXPECT_EQ(leg[1]->rate(), 0.04);
    EXPECT_EQ(leg[1]->date(), Date(17, Month::October, 2024));
    // The stub's reference period: six months back from 15 April, rolled Following.
    EXPECT_EQ(leg[0]->reference_period_start(), Date(16, Month::October, 2023));
    EXPECT_EQ(leg[0]->reference_period_end(), Date(15, Month::April, 2024));
    EXPECT_EQ(leg[1]->reference_period_start(), Date(15, Month::April, 2024));
    EXPECT_EQ(leg[1]->reference_period_end(), Date(15, Month::October, 2024));
    // Interest runs over the actual accrual of 91 days from 15 January to 15 April, not over the
    // longer six-month reference period: about 0.758.
    EXPECT_NEAR(leg[0]->amount(), 100.0 * 0.03 * 91.0 / 360.0, 1e-13);
    // The builder bound to a name never changes.
    EXPECT_CORE_ERROR((void)builder.coupons(), "no coupon rates given");
    // A single rate serves both periods, and build() yields as many cash flows as there are
    // periods.
    EXPECT_EQ(builder.with_coupon_rate(Actual360::make(), Compounding::Simple, Frequency::Annual, 0.01)
                  .build()
                  .size(),
              2u);
}

TEST(FixedRateLeg, Refusals) {
    const Schedule s = semiannual(Date(15, Month::January, 2024), Date(15, Month::January, 2025));
    // Adds a valid rate, so that the refusals using it can come only from the notional or the
    // schedule.
    const auto rated = [](FixedRateLeg leg) {
        return leg.with_coupon_rate(Actual360::make(), Compounding::Simple, Frequency::Annual, 0.03);
    };
    EXPECT_CORE_ERROR((void)FixedRateLeg(s).with_notional(1.0).coupons(), "no coupon rates given");
    EXPECT_CORE_ERROR((void)rated(FixedRateLeg(s)).coupons(), "no notional given");
    EXPECT_CORE_ERROR((void)rated(FixedRateLeg(Schedule::from_dates({Date(15, Month::January, 2024)})))
                          .with_notional(1.0)
                          .coupons(),
                      "schedule with 1 date(s) spans no period");
    // The refusal comes from with_coupon_rates itself, before coupons() is called: compounding
    // needs a number of periods per year, which NoFrequency does not give.
    EXPECT_CORE_ERROR((void)FixedRateLeg(s).with_coupon_rates({0.01, 0.02}, Actual360::make(),
                                                              Compounding::Compounded, Frequency::NoFrequency),
                      "frequency not allowed for this interest rate");
}

TEST(FixedRateLeg, ScheduleFromDatesUsesTheAccrualDates) {
    const std::vector<Date> dates{Date(15, Month::January, 2024), Date(3, Month::March, 2024),
                                  Date(15, Month::July, 2024), Date(1, Month::August, 2024)};
    // The schedule has dates but no tenor or calendar, so each reference period is just the
    // accrual period and payment falls on its end date. Even Sunday 3 March 2024 is not rolled.
    // Two notionals over three periods give 1, 2 and 2, as the last one repeats.
    const auto leg = FixedRateLeg(Schedule::from_dates(dates))
                         .with_notionals({1.0, 2.0})
                         .with_coupon_rate(Actual365Fixed::make(), Compounding::Simple, Frequency::Annual, 0.02)
                         .coupons();
    ASSERT_EQ(leg.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(leg[i]->reference_period_start(), dates[i]);
        EXPECT_EQ(leg[i]->reference_period_end(), dates[i + 1]);
        EXPECT_EQ(leg[i]->date(), dates[i + 1]);
        EXPECT_EQ(leg[i]->nominal(), i == 0 ? 1.0 : 2.0);
    }
}

TEST(FixedRateLeg, StubWithoutEndOfMonthFlagIsRefused) {
    const std::vector<Date> dates{Date(15, Month::February, 2024), Date(15, Month::April, 2024),
                                  Date(15, Month::October, 2024)};
    // Builds the same two-period schedule each time, varying just the regularity flags, one per
    // period. The tenor is present but the end-of-month flag is not, and a stub's reference period
    // cannot be worked out from the tenor without it.
    const auto leg = [&](std::vector<bool> regular) {
        return FixedRateLeg(Schedule::with_metadata(dates, Target::make(), BusinessDayConvention::Following,
                                                    std::nullopt, Period(6, TimeUnit::Months), std::nullopt,
                                                    std::nullopt, std::move(regular)))
            .with_notional(1.0)
            .with_coupon_rate(Actual360::make(), Compounding::Simple, Frequency::Annual, 0.02);
    };
    EXPECT_CORE_ERROR((void)leg({false, true}).coupons(),
                      "schedule carries no end-of-month flag, which its stub period needs");
    // Without regularity flags the last period counts as a stub.
    EXPECT_CORE_ERROR((void)leg({}).coupons(), "schedule carries no end-of-month flag, which its stub period needs");
    // With both periods flagged regular, no reference period has to be derived and the missing
    // flag does no harm. The flags decide, not the lengths: the first period spans two months
    // against a six-month tenor.
    EXPECT_EQ(leg({true, true}).coupons().size(), 2u);
}

TEST(FixedRateLeg, PeriodDayCountersReplaceTheRateConventions) {
    const Schedule s = semiannual(Date(15, Month::January, 2024), Date(15, Month::July, 2025));
    const auto leg = FixedRateLeg(s)
                         .with_notional(1.0)
                         .with_coupon_rate(Actual360::make(), Compounding::Compounded, Frequency::Semiannual, 0.04)
                         .with_first_period_day_counter(Actual365Fixed::make())
                         .with_last_period_day_counter(Actual365Fixed::make())
                         .with_ex_coupon_period(Period(7, TimeUnit::Days), Target::make(),
                                                BusinessDayConvention::Preceding, false)
                         .coupons();
    // Half-years from January 2024 to July 2025 give three periods, so there is a middle coupon
    // that neither override touches.
    ASSERT_EQ(leg.size(), 3u);
    EXPECT_EQ(leg[0]->day_counter().name(), "Actual/365 (Fixed)");
    EXPECT_EQ(leg[1]->day_counter().name(), "Actual/360");
    EXPECT_EQ(leg[2]->day_counter().name(), "Actual/365 (Fixed)");
    // Replacing the day counter leaves the rate's compounding frequency as it was.
    EXPECT_EQ(leg[2]->interest_rate().frequency(), Frequency::Semiannual);
    // Seven business days before the 15 July payment.
    EXPECT_EQ(leg[0]->ex_coupon_date(), Date(4, Month::July, 2024));
}

}  // namespace fixed_rate_leg_test
}  // namespace orvane
