#include "core/instruments/bonds/fixed_rate_bond.hpp"

#include <gtest/gtest.h>

#include "core/cashflows/fixed_rate_coupon.hpp"
#include "core/cashflows/simple_cash_flow.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "tests/cpp/instruments/bonds/bond_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace fixed_rate_bond_test {

using bond_test::settings_on;
using bond_test::today;

const DayCounter thirty = Thirty360::with_convention(Thirty360::Convention::BondBasis);

Schedule semiannual(Date start, Date end) {
    return MakeSchedule()
        .with_effective_date(start)
        .with_termination_date(end)
        .with_tenor(Period(6, TimeUnit::Months))
        .with_calendar(Target::make())
        .with_convention(BusinessDayConvention::Unadjusted)
        .build();
}

FixedRateBond make_bond(const Schedule& schedule, std::optional<Date> issue = std::nullopt,
                        std::optional<Calendar> payment_calendar = std::nullopt,
                        std::optional<Period> ex_coupon = std::nullopt,
                        std::optional<DayCounter> first_period = std::nullopt,
                        std::vector<Real> rates = {0.04}) {
    return FixedRateBond::make(2, 1000.0, schedule, rates, thirty, BusinessDayConvention::Following, 101.0, issue,
                               payment_calendar, ex_coupon, Target::make(), BusinessDayConvention::Preceding, false,
                               first_period, settings_on());
}

TEST(FixedRateBond, TenYearSemiannualBondPaysItsCouponsAndOneRedemption) {
    const Date start(15, Month::January, 2024);
    const Date end(15, Month::January, 2034);
    const FixedRateBond frb = make_bond(semiannual(start, end));
    const auto& bond = *frb.bond();
    EXPECT_EQ(frb.frequency(), Frequency::Semiannual);
    EXPECT_EQ(frb.day_counter().name(), thirty.name());
    EXPECT_FALSE(frb.first_period_day_counter().has_value());
    ASSERT_EQ(bond.cashflows().size(), 21u);
    ASSERT_EQ(bond.redemptions().size(), 1u);
    EXPECT_EQ(bond.cashflows().back(), bond.redemptions()[0]);
    EXPECT_EQ(bond.redemptions()[0]->amount(), 1010.0);
    EXPECT_EQ(bond.maturity_date(), end);
    EXPECT_EQ(bond.settlement_days(), 2u);
    EXPECT_EQ(bond.calendar().name(), Target::make().name());
    // 15 July 2028 is a Saturday: paid on Monday 17 July, accruing to the 15th.
    const auto* c = bond.cashflows()[8]->as_coupon();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->accrual_end_date(), Date(15, Month::July, 2028));
    EXPECT_EQ(c->date(), Date(17, Month::July, 2028));
    EXPECT_NEAR(c->amount(), 20.0, 1e-12);
    EXPECT_EQ(c->rate(), 0.04);
    const auto* fixed = dynamic_cast<const FixedRateCoupon*>(c);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->interest_rate().compounding(), Compounding::Simple);
    EXPECT_EQ(bond.notional(Date(1, Month::January, 2030)), 1000.0);

    const std::shared_ptr<Bond> kept = make_bond(semiannual(start, end)).into_bond();
    EXPECT_EQ(kept->cashflows().size(), 21u);
}

TEST(FixedRateBond, ConventionsOfTheBuilderReachTheCoupons) {
    const Date start(15, Month::January, 2024);
    const Date end(15, Month::January, 2026);
    // Payment and settlement calendar given; first period on another day counter.
    const FixedRateBond frb =
        make_bond(semiannual(start, end), std::nullopt, NullCalendar::make(), Period(7, TimeUnit::Days),
                  Actual360::make());
    const auto& bond = *frb.bond();
    EXPECT_EQ(bond.calendar().name(), NullCalendar::make().name());
    const auto* first = bond.cashflows()[0]->as_coupon();
    EXPECT_EQ(first->day_counter().name(), Actual360::make().name());
    EXPECT_EQ(bond.cashflows()[1]->as_coupon()->day_counter().name(), thirty.name());
    // Ex-coupon seven TARGET business days before each payment.
    EXPECT_EQ(first->ex_coupon_date(), Date(4, Month::July, 2024));
    // Bought ex-coupon, the accrued amount is negative.
    EXPECT_LT(bond.accrued_amount(Date(4, Month::July, 2024)), 0.0);
    EXPECT_GT(bond.accrued_amount(Date(3, Month::July, 2024)), 0.0);

    // A schedule of bare dates has no tenor: no frequency, the schedule's null calendar.
    const FixedRateBond bare = make_bond(Schedule::from_dates({start, Date(15, Month::March, 2024), end}));
    EXPECT_EQ(bare.frequency(), Frequency::NoFrequency);
    EXPECT_EQ(bare.bond()->calendar().name(), NullCalendar::make().name());
    EXPECT_EQ(bare.bond()->cashflows().size(), 3u);
}

TEST(FixedRateBond, Refusals) {
    const Date start(15, Month::January, 2024);
    const Date end(15, Month::January, 2026);
    EXPECT_CORE_ERROR((void)make_bond(Schedule::from_dates({})), "schedule with 0 date(s) spans no period");
    EXPECT_CORE_ERROR((void)make_bond(Schedule::from_dates({start})), "schedule with 1 date(s) spans no period");
    EXPECT_CORE_ERROR((void)make_bond(Schedule::from_dates({start}), std::nullopt, std::nullopt, std::nullopt,
                                      std::nullopt, {}),
                      "no coupon rates given");
    EXPECT_CORE_ERROR((void)make_bond(semiannual(start, end), Date(15, Month::July, 2024)),
                      "issue date must be earlier than first payment date");
    EXPECT_CORE_ERROR((void)make_bond(semiannual(start, end), Date(1, Month::August, 2024)),
                      "issue date must be earlier than first payment date");
    EXPECT_NO_THROW((void)make_bond(semiannual(start, end), Date(14, Month::July, 2024)));
}

}  // namespace fixed_rate_bond_test
}  // namespace orvane
