/*
 * Checks how IborLeg turns a schedule and an index into floating coupons, plain or with caps and
 * floors. The builder collects per-period vectors, and coupons(), capped_floored_coupons() or
 * build() checks them against the number of periods before creating anything usable. Plain legs
 * come with pricers already set, while legs with caps leave that to the caller. The last test
 * covers the reference periods of stubs at both ends of a schedule.
 */
#include "core/cashflows/ibor_leg.hpp"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/cashflows/black_ibor_coupon_pricer.hpp"
#include "core/indexes/ibor/euribor.hpp"
#include "core/settings.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/cashflows/coupon_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace ibor_leg_test {

using coupon_test::constant_surface;
using coupon_test::flat_curve;

// Gives each test its own settings, index and schedule. The evaluation date is the fixing date of
// the first coupon, two business days before 12 January, so that coupon is forecast as long as no
// fixing is stored.
struct Market {
    std::shared_ptr<Settings> settings = Settings::make();
    Date today{10, Month::January, 2024};
    std::shared_ptr<const IborIndex> index;
    // Five quarterly periods from 12 January 2024.
    Schedule schedule = MakeSchedule()
                            .with_effective_date(Date(12, Month::January, 2024))
                            .with_termination_date(Date(12, Month::April, 2025))
                            .with_tenor(Period(3, TimeUnit::Months))
                            .with_calendar(Target::make())
                            .with_convention(BusinessDayConvention::ModifiedFollowing)
                            .build();

    Market() {
        settings->set_evaluation_date(today);
        index = Euribor::three_months(flat_curve(today, 0.05), settings);
    }
};

TEST(IborLeg, PerPeriodVectorsRepeatTheirLastElement) {
    const Market m;
    ASSERT_EQ(m.schedule.size(), 6u);
    // Three notionals and two gearings meet five periods: the third notional serves periods three
    // to five, and the second gearing serves periods two to five.
    const auto leg = IborLeg(m.schedule, m.index)
                         .with_notionals({100.0, 200.0, 300.0})
                         .with_gearings({1.0, 2.0})
                         .with_spread(0.001)
                         .with_payment_lag(1)
                         .coupons();
    ASSERT_EQ(leg.size(), 5u);
    const Real nominals[] = {100.0, 200.0, 300.0, 300.0, 300.0};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(leg[i]->nominal(), nominals[i]);
        EXPECT_EQ(leg[i]->gearing(), i == 0 ? 1.0 : 2.0);
        EXPECT_EQ(leg[i]->spread(), 0.001);
        // Nothing was set for the fixing days or the day counter, so both come from the index.
        EXPECT_EQ(leg[i]->fixing_days(), 2u);
        EXPECT_EQ(leg[i]->day_counter().name(), "Actual/360");
        EXPECT_EQ(leg[i]->fixing_convention(), BusinessDayConvention::Preceding);
        EXPECT_FALSE(leg[i]->ex_coupon_date().has_value());
    }
    // The first accrual ends on Friday 12 April 2024, and a payment lag of one business day moves
    // payment to Monday.
    EXPECT_EQ(leg[0]->date(), Date(15, Month::April, 2024));
    // Every coupon has its own pricer.
    std::set<const void*> pricers;
    for (const auto& c : leg) pricers.insert(c->pricer().get());
    // The leg keeps its coupons and their pricers alive, so five distinct addresses mean five
    // separate pricers.
    EXPECT_EQ(pricers.size(), 5u);
    EXPECT_NO_THROW((void)leg[4]->rate());
}

TEST(IborLeg, Refusals) {
    const Market m;
    // Lacks just a notional. The chained calls below leave it unchanged, so it can serve as the
    // starting point for several cases.
    const IborLeg base(m.schedule, m.index);
    EXPECT_CORE_ERROR((void)base.coupons(), "no notional given");
    EXPECT_CORE_ERROR((void)IborLeg(Schedule::from_dates({m.today}), m.index).with_notional(1.0).coupons(),
                      "schedule with 1 date(s) spans no period");
    // With a valid notional in place, each later refusal comes from the one setting added to it.
    // Six values are the smallest number that is too many for five periods.
    const IborLeg one = base.with_notional(1.0);
    EXPECT_CORE_ERROR((void)base.with_notionals({1, 2, 3, 4, 5, 6}).coupons(),
                      "too many notionals (6), only 5 required");
    EXPECT_CORE_ERROR((void)one.with_gearings({1, 2, 3, 4, 5, 6}).coupons(), "too many gearings (6), only 5 required");
    EXPECT_CORE_ERROR((void)one.with_spreads({1, 2, 3, 4, 5, 6}).coupons(), "too many spreads (6), only 5 required");
    EXPECT_CORE_ERROR((void)one.with_caps({1, 2, 3, 4, 5, 6}).build(), "too many caps (6), only 5 required");
    EXPECT_CORE_ERROR((void)one.with_floors({1, 2, 3, 4, 5, 6}).build(), "too many floors (6), only 5 required");
    EXPECT_CORE_ERROR((void)one.with_gearing(0.0).coupons(), "Null gearing not allowed");
    // Each vector is short enough on its own; the refusal comes from comparing cap and floor
    // within a period.
    EXPECT_CORE_ERROR((void)one.with_caps({0.03}).with_floors({0.04}).capped_floored_coupons(),
                      "cap level (0.03) less than floor level (0.04)");
    // The fixing-days vector is not checked against the period count.
    EXPECT_EQ(one.with_fixing_days({1, 2, 3, 4, 5, 6, 7}).coupons().size(), 5u);
}

TEST(IborLeg, CappedLegsNeedAPricer) {
    const Market m;
    // The single cap of 6% repeats over all five periods, and with a cap present build() returns
    // capped coupons instead of plain ones.
    const IborLeg capped = IborLeg(m.schedule, m.index).with_notional(1.0).with_caps({0.06});
    const Leg leg = capped.build();
    ASSERT_EQ(leg.size(), 5u);
    // The leg stores its cash flows by base type, so the cast shows which kind of coupon was built
    // and gives access to its underlying.
    const auto* first = dynamic_cast<const CappedFlooredCoupon*>(leg[0].get());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->is_capped());
    EXPECT_FALSE(first->is_floored());
    EXPECT_CORE_ERROR((void)leg[0]->amount(), "pricer not set");
    // Plain coupons of a capped leg come without pricers too.
    const auto plain = capped.coupons();
    EXPECT_EQ(plain[0]->pricer(), nullptr);
    EXPECT_CORE_ERROR((void)plain[0]->rate(), "pricer not set");

    // Setting the pricer on the underlying coupon is enough for the capped coupon to price as
    // well.
    first->underlying()->set_pricer(BlackIborCouponPricer::with_vol(constant_surface(m.today, 0.2)));
    const Real forward = first->underlying()->index_fixing();
    // Fixing today and not stored: forecast, with a tiny caplet of zero time.
    EXPECT_NEAR(leg[0]->as_coupon()->rate(), forward, 1e-15);
}

TEST(IborLeg, IrregularPeriodsGetTenorReferencePeriods) {
    const Market m;
    // Backward from 14 October 2024: a two-month first stub and a two-month
    // last stub after the next-to-last date.
    const Schedule s = MakeSchedule()
                           .with_effective_date(Date(12, Month::March, 2024))
                           .with_termination_date(Date(14, Month::October, 2024))
                           .with_tenor(Period(3, TimeUnit::Months))
                           .with_calendar(Target::make())
                           .with_next_to_last_date(Date(12, Month::August, 2024))
                           .build();
    const auto leg = IborLeg(s, m.index)
                         .with_notional(1.0)
                         .with_payment_day_counter(Actual365Fixed::make())
                         .with_ex_coupon_period(Period(2, TimeUnit::Days), Target::make(),
                                                BusinessDayConvention::Preceding, false)
                         .coupons();
    ASSERT_EQ(leg.size(), 3u);
    EXPECT_EQ(leg[0]->accrual_start_date(), Date(12, Month::March, 2024));
    EXPECT_EQ(leg[0]->accrual_end_date(), Date(13, Month::May, 2024));
    // The first stub keeps its end and reaches back one full tenor: three months before 13 May is
    // 13 February, ahead of the accrual start on 12 March.
    EXPECT_EQ(leg[0]->reference_period_start(), Date(13, Month::February, 2024));
    EXPECT_EQ(leg[0]->reference_period_end(), Date(13, Month::May, 2024));
    EXPECT_EQ(leg[1]->reference_period_start(), Date(13, Month::May, 2024));
    EXPECT_EQ(leg[2]->accrual_start_date(), Date(12, Month::August, 2024));
    // The last stub keeps its start instead and reaches forward: 12 August plus three months is 12
    // November, past the accrual end on 14 October.
    EXPECT_EQ(leg[2]->reference_period_end(), Date(12, Month::November, 2024));
    // The payment day counter replaces the one the coupon would take from the index.
    EXPECT_EQ(leg[2]->day_counter().name(), "Actual/365 (Fixed)");
    // Two business days before Monday 14 October, with the weekend skipped.
    EXPECT_EQ(leg[2]->ex_coupon_date(), Date(10, Month::October, 2024));
}

}  // namespace ibor_leg_test
}  // namespace orvane
