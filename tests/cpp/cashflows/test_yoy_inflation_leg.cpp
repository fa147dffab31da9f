/*
 * Checks how a builder turns a date schedule into year-on-year inflation coupons, from rejected
 * input to the finished leg. The tests start from one helper that leaves notional and payment day
 * counter unset, then chain setters and ask for coupons() or build(). Without caps or floors the
 * coupons arrive with a swaplet pricer and can give a rate at once. With them the caller must
 * attach an optionlet pricer first, and the rate fails until that is done. Expected rates and
 * dates rest on the shared market, with today at 15 March 2024 and a flat 2.5% forecast curve.
 */
#include "core/cashflows/yoy_inflation_leg.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/cashflows/yoy_inflation_optionlet_coupon_pricer.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "tests/cpp/cashflows/yoy_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace yoy_inflation_leg_test {

using yoy_test::constant_surface;
using yoy_test::YoYMarket;

const Period THREE_MONTHS(3, TimeUnit::Months);

// Four annual periods from 15 March 2024 (TARGET, unadjusted).
Schedule annual_schedule() {
    // Leaving the dates unadjusted keeps accrual dates on weekends. The payment date test needs
    // this, because it tells a rolled payment date from an accrual date that stayed put.
    return MakeSchedule()
        .with_effective_date(Date(15, Month::March, 2024))
        .with_termination_date(Date(15, Month::March, 2028))
        .with_tenor(Period(1, TimeUnit::Years))
        .with_calendar(Target::make())
        .with_convention(BusinessDayConvention::Unadjusted)
        .build();
}

// Gives a builder with neither notional nor day counter, so each test can leave out the one whose
// absence it checks. The lag of three months puts the fixing for a period ending 15 March 2025 at
// 15 December 2024.
YoYInflationLeg leg(const YoYMarket& m, const Schedule& s) {
    return YoYInflationLeg(s, Target::make(), m.index, THREE_MONTHS, CpiInterpolationType::Flat);
}

TEST(YoYInflationLeg, BuildErrors) {
    const YoYMarket m;
    const Schedule s = annual_schedule();
    // Five dates bound four periods, which is where the "only 4 required" in the messages below
    // comes from.
    ASSERT_EQ(s.size(), 5u);
    EXPECT_CORE_ERROR((void)leg(m, s).with_notional(1.0).coupons(), "no payment daycounter given");
    // The day counter is present here and the notional absent, the reverse of the case above, so
    // each message has a single cause.
    EXPECT_CORE_ERROR((void)leg(m, s).with_payment_day_counter(Actual365Fixed::make()).raw_coupons(),
                      "no notional given");
    // A single date bounds no period. Notional and day counter are both supplied, so the schedule
    // alone can cause the error.
    EXPECT_CORE_ERROR((void)leg(m, Schedule::from_dates({m.today}))
                          .with_notional(1.0)
                          .with_payment_day_counter(Actual365Fixed::make())
                          .build(),
                      "schedule with 1 date(s) spans no period");
    // Complete apart from the faulty list that each row adds. Being const, it stays unchanged by
    // the setters called in the table, so no row inherits the list of another.
    const auto ready = leg(m, s).with_notional(1.0).with_payment_day_counter(Actual365Fixed::make());
    // Five entries are one more than the four periods, and a surplus is refused rather than cut
    // off. The last row shows that caps and floors are compared after the lists are extended: the
    // first coupon is fine with cap 0.01 and floor 0.0, but the second repeats the cap 0.01
    // against a floor of 0.02.
    struct Case {
        YoYInflationLeg builder;
        const char* message;
    } cases[] = {
        {ready.with_notionals({1, 2, 3, 4, 5}), "too many notionals (5), only 4 required"},
        {ready.with_gearings({1, 2, 3, 4, 5}), "too many gearings (5), only 4 required"},
        {ready.with_spreads({1, 2, 3, 4, 5}), "too many spreads (5), only 4 required"},
        {ready.with_caps_per_coupon({1, 2, 3, 4, 5}), "too many caps (5), only 4 required"},
        {ready.with_floors_per_coupon({1, 2, 3, 4, 5}), "too many floors (5), only 4 required"},
        {ready.with_caps_per_coupon({0.01}).with_floors_per_coupon({0.0, 0.02}),
         "cap level (0.01) less than floor level (0.02)"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        // Adds the row number to a failure, since all rows share the same assertion line.
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_CORE_ERROR((void)c.builder.build(), c.message);
    }
}

TEST(YoYInflationLeg, PerCouponListsRepeatTheirLastValue) {
    const YoYMarket m;
    const auto builder = leg(m, annual_schedule())
                             .with_notionals({100.0, 200.0})
                             .with_gearings({1.0, 2.0, 3.0})
                             .with_spreads({0.001})
                             .with_fixing_days(2)
                             .with_payment_day_counter(Actual365Fixed::make());
    const auto coupons = builder.coupons();
    ASSERT_EQ(coupons.size(), 4u);
    // With two notionals for four periods, the third and fourth coupons reuse 200. The gearings
    // run out one coupon later, so each list is extended on its own.
    const Real notionals[] = {100.0, 200.0, 200.0, 200.0};
    const Real gearings[] = {1.0, 2.0, 3.0, 3.0};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(coupons[i]->nominal(), notionals[i]);
        EXPECT_EQ(coupons[i]->gearing(), gearings[i]);
        EXPECT_EQ(coupons[i]->spread(), 0.001);
        EXPECT_EQ(coupons[i]->fixing_days(), 2u);
        EXPECT_EQ(coupons[i]->observation_lag(), THREE_MONTHS);
        EXPECT_EQ(coupons[i]->interpolation(), CpiInterpolationType::Flat);
        EXPECT_EQ(coupons[i]->index_ptr(), m.index);
        // Each coupon its own swaplet pricer.
        ASSERT_NE(coupons[i]->pricer(), nullptr);
        // The caller attached no pricer, so coupons() itself must have set this one. That holds
        // for a leg without caps or floors.
        EXPECT_NE(dynamic_cast<SwapletYoYInflationCouponPricer*>(coupons[i]->pricer().get()), nullptr);
        if (i > 0) {
            EXPECT_NE(coupons[i]->pricer(), coupons[i - 1]->pricer());
        }
    }
    // The second coupon fixes near the end of 2025, past the history that stops in January 2024,
    // so the index forecasts 2.5%. Gearing 2 and spread 0.001 then give 2 * 0.025 + 0.001 = 0.051.
    EXPECT_DOUBLE_EQ(coupons[1]->rate(), 2.0 * 0.025 + 0.001);
    // Defaults: gearing 1, spread 0, no fixing days.
    const auto plain = leg(m, annual_schedule()).with_notional(1.0).with_payment_day_counter(Actual365Fixed::make());
    // The pointer is copied out because the vector returned by coupons() is gone at the end of
    // this statement.
    const auto first = plain.coupons().front();
    EXPECT_EQ(first->gearing(), 1.0);
    EXPECT_EQ(first->spread(), 0.0);
    EXPECT_EQ(first->fixing_days(), 0u);
}

TEST(YoYInflationLeg, PaymentDatesRollOnThePaymentCalendar) {
    const YoYMarket m;
    // 15 March 2025 is a Saturday, 15 March 2026 a Sunday.
    const auto coupons = leg(m, annual_schedule())
                             .with_notional(1.0)
                             .with_payment_day_counter(Actual365Fixed::make())
                             .coupons();
    // The accrual end stays on the Saturday while the payment moves to Monday the 17th. No
    // adjustment was set, so this also fixes the default as a roll forward.
    EXPECT_EQ(coupons[0]->accrual_end_date(), Date(15, Month::March, 2025));
    EXPECT_EQ(coupons[0]->date(), Date(17, Month::March, 2025));
    // The second period starts on the unrolled Saturday, not on the first coupon's payment date,
    // so the accrual periods join without a gap.
    EXPECT_EQ(coupons[1]->accrual_start_date(), Date(15, Month::March, 2025));
    EXPECT_EQ(coupons[1]->date(), Date(16, Month::March, 2026));
    const auto preceding = leg(m, annual_schedule())
                               .with_notional(1.0)
                               .with_payment_day_counter(Actual365Fixed::make())
                               .with_payment_adjustment(BusinessDayConvention::Preceding)
                               .coupons();
    // Rolling backwards from Saturday the 15th gives Friday the 14th.
    EXPECT_EQ(preceding[0]->date(), Date(14, Month::March, 2025));
    const auto unrolled = YoYInflationLeg(annual_schedule(), NullCalendar::make(), m.index, THREE_MONTHS,
                                          CpiInterpolationType::Linear)
                              .with_notional(1.0)
                              .with_payment_day_counter(Actual365Fixed::make())
                              .coupons();
    // The schedule still carries the TARGET calendar, yet the Saturday stands. Payment dates
    // therefore follow the calendar passed to the builder and not the one in the schedule.
    EXPECT_EQ(unrolled[0]->date(), Date(15, Month::March, 2025));
    EXPECT_EQ(unrolled[0]->interpolation(), CpiInterpolationType::Linear);
}

TEST(YoYInflationLeg, ReferencePeriods) {
    const YoYMarket m;
    // One short period: both reference dates come from the one-year tenor.
    const Schedule stub = MakeSchedule()
                              .with_effective_date(Date(12, Month::March, 2024))
                              .with_termination_date(Date(14, Month::October, 2024))
                              .with_tenor(Period(1, TimeUnit::Years))
                              .with_calendar(Target::make())
                              .with_convention(BusinessDayConvention::Following)
                              .build();
    // The end comes before the first yearly step from 12 March 2024, so the schedule holds just
    // its two end dates.
    ASSERT_EQ(stub.size(), 2u);
    const auto single = leg(m, stub).with_notional(1.0).with_payment_day_counter(Actual365Fixed::make()).coupons();
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0]->accrual_start_date(), Date(12, Month::March, 2024));
    EXPECT_EQ(single[0]->accrual_end_date(), Date(14, Month::October, 2024));
    // 14 October 2023 is a Saturday.
    EXPECT_EQ(single[0]->reference_period_start(), Date(16, Month::October, 2023));
    // The reference end is the accrual start plus one year, a Wednesday that needs no roll. The
    // reference start is the accrual end less one year, moved from Saturday to Monday by the
    // schedule's Following convention.
    EXPECT_EQ(single[0]->reference_period_end(), Date(12, Month::March, 2025));

    // Explicit dates: no tenor, reference = accrual.
    const Schedule dates = Schedule::from_dates(
        {Date(12, Month::March, 2024), Date(14, Month::October, 2024), Date(1, Month::February, 2025)});
    const auto explicit_leg =
        leg(m, dates).with_notional(1.0).with_payment_day_counter(Actual365Fixed::make()).coupons();
    ASSERT_EQ(explicit_leg.size(), 2u);
    for (const auto& c : explicit_leg) {
        // With no tenor there is nothing to extend a period by, so the uneven periods of about
        // seven and four months serve as their own reference.
        EXPECT_EQ(c->reference_period_start(), c->accrual_start_date());
        EXPECT_EQ(c->reference_period_end(), c->accrual_end_date());
    }
}

TEST(YoYInflationLeg, CapsAndFloorsGiveCappedFlooredCoupons) {
    const YoYMarket m;
    const auto builder = leg(m, annual_schedule())
                             .with_notional(100.0)
                             .with_payment_day_counter(Actual365Fixed::make())
                             .with_caps_per_coupon({0.03, 0.04});
    // Caps alone are enough; no floor was given.
    EXPECT_TRUE(builder.has_caps_or_floors());
    const auto coupons = builder.coupons();
    ASSERT_EQ(coupons.size(), 4u);
    // Once a cap is set, coupons() leaves the swaplet pricer off, unlike the uncapped leg above,
    // so asking for a rate is an error until one is attached.
    EXPECT_EQ(coupons[0]->pricer(), nullptr);
    EXPECT_CORE_ERROR((void)coupons[0]->rate(), "pricer not set");

    const Leg built = builder.build();
    ASSERT_EQ(built.size(), 4u);
    const Real caps[] = {0.03, 0.04, 0.04, 0.04};
    for (std::size_t i = 0; i < 4; ++i) {
        // Leg holds its entries through a more general type, so the cast is needed to reach the
        // cap and floor queries.
        const auto* c = dynamic_cast<const CappedFlooredYoYInflationCoupon*>(built[i].get());
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->is_capped());
        EXPECT_FALSE(c->is_floored());
        EXPECT_EQ(c->cap(), caps[i]);
        EXPECT_CORE_ERROR((void)c->amount(), "pricer not set");
    }
    const auto capped = builder.capped_floored_coupons();
    const auto pricer = YoYInflationOptionletCouponPricer::black(
        constant_surface(Date(15, Month::December, 2023), 0.3), m.nominal);
    // One pricer can serve all four coupons.
    for (const auto& c : capped) c->attach_pricer(pricer);
    // The forecast of 2.5% lies below the 3% cap, so the cap has no intrinsic value. The rate
    // still drops below 0.025 because the time value of the sold caplet is taken off.
    EXPECT_LT(capped[0]->rate(), 0.025);
    EXPECT_GT(capped[0]->rate(), 0.0);

    // Without caps or floors build() gives the plain coupons.
    const Leg plain =
        leg(m, annual_schedule()).with_notional(1.0).with_payment_day_counter(Actual365Fixed::make()).build();
    EXPECT_NE(dynamic_cast<const YoYInflationCoupon*>(plain[0].get()), nullptr);
}

}  // namespace yoy_inflation_leg_test
}  // namespace orvane
