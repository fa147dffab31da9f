/*
 * Tests how a swaption is prepared for a lattice: swap period starts close to an exercise date are
 * moved onto it, and the coupons of moved periods are marked to join before or after the exercise.
 * snap_dates() is tested alone first, on plain date vectors. DiscretizedSwaption is then built
 * from arguments filled by a real swap, and its snapped schedules, coupon adjustments and times
 * are compared with the expected ones. The swaps come from the Hull-White market, but no lattice
 * is rolled back here.
 */
#include "core/pricingengines/swaption/discretized_swaption.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/settings.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/models/shortrate/short_rate_test_market.hpp"
#include "tests/cpp/pricingengines/swaption/hull_white_swaption_market.hpp"

namespace orvane::discretized_swaption_test {

using hull_white_swaption_test::bermudan;
using hull_white_swaption_test::european;
using hull_white_swaption_test::HwMarket;

// Two consecutive half-year periods, D0 to D1 and D1 to D2. They are far longer than the one-week
// window, so an exercise near one date cannot reach another.
const Date D0(15, Month::January, 2025);
const Date D1(15, Month::July, 2025);
const Date D2(15, Month::January, 2026);

TEST(SnapDates, MovesPeriodStartsWithinAWeekOfAnExercise) {
    struct Case {
        const char* name;
        std::vector<Date> exercises;
        std::vector<Date> expected;
        // One flag per period, so one fewer than the dates. True means the period's start moved
        // forward onto a later exercise.
        std::vector<bool> flags;
    };
    // The last row shows that exercises are applied in turn to the already moved dates. D1 first
    // moves to D1 + 6, which is 6 days from the second exercise and moves again to D1 + 12.
    // Measured from the original D1, that exercise would be 12 days away and out of reach.
    const Case cases[] = {
        {"start 3 days before the exercise moves forward, flag set", {D1 + 3}, {D0, D1 + 3, D2}, {false, true}},
        {"start 3 days after the exercise moves back, flag clear", {D1 - 3}, {D0, D1 - 3, D2}, {false, false}},
        {"7 days away still moves", {D1 + 7}, {D0, D1 + 7, D2}, {false, true}},
        {"8 days away stays", {D1 + 8}, {D0, D1, D2}, {false, false}},
        {"8 days before stays", {D1 - 8}, {D0, D1, D2}, {false, false}},
        {"exercise on a schedule date changes nothing", {D1}, {D0, D1, D2}, {false, false}},
        {"the last date never moves", {D2 + 3}, {D0, D1, D2}, {false, false}},
        {"the first date moves like any start", {D0 + 2}, {D0 + 2, D1, D2}, {true, false}},
        {"several exercises, each on its own start", {D0 - 1, D1 + 5}, {D0 - 1, D1 + 5, D2}, {false, true}},
        {"a moved date is compared in its moved form",
         {D1 + 6, D1 + 12},
         {D0, D1 + 12, D2},
         {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, because snap_dates() changes the vector in place and returns
        // the flags.
        std::vector<Date> dates{D0, D1, D2};
        const std::vector<bool> flags = snap_dates(dates, c.exercises);
        EXPECT_EQ(dates, c.expected);
        EXPECT_EQ(flags, c.flags);
    }
}

TEST(SnapDates, RefusesSchedulesItCannotKeepIncreasing) {
    struct Case {
        const char* name;
        std::vector<Date> dates;
        std::vector<Date> exercises;
        const char* message;
    };
    // In the first case D1 and D1 + 5 are 2 and 3 days from the exercise at D1 + 2. Both would
    // land on it and leave a period of zero length.
    const Case cases[] = {
        {"two starts 5 days apart near one exercise", {D0, D1, D1 + 5, D2}, {D1 + 2},
         "snapped swap schedule must remain strictly increasing"},
        {"one date", {D0}, {D0}, "swap schedule requires at least two dates"},
        {"no dates", {}, {D0}, "swap schedule requires at least two dates"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Date> dates = c.dates;
        EXPECT_ERROR_MESSAGE((void)snap_dates(dates, c.exercises), c.message);
    }
}

// Builds the arguments by hand, which lets the tests leave out the swap or the exercise. The leg
// data is copied from the swap when there is one.
SwaptionArguments arguments(const std::shared_ptr<VanillaSwap>& swap, std::shared_ptr<const Exercise> exercise) {
    SwaptionArguments a;
    a.swap = swap;
    a.exercise = std::move(exercise);
    if (swap) swap->fill_arguments(a.swap_arguments);
    return a;
}

TEST(DiscretizedSwaption, RebuildsTheSwapOnTheSnappedSchedules) {
    const HwMarket hw;
    const Date start = hw.years(1);
    const auto swap = hw.swap(SwapType::Payer, start, 3, 0.05);
    const DayCounter dc = Actual365Fixed::make();
    struct Case {
        const char* name;
        int shift;  // exercise date minus swap start, days
        CouponAdjustment first;
    };
    // The adjustment follows the snap flag. A start moved forward by 3 days gives Post; one moved
    // back, or already on the exercise, gives Pre.
    const Case cases[] = {
        {"exercise after the start: the coupon joins after the exercise", 3, CouponAdjustment::Post},
        {"exercise before the start: the coupon joins before it", -3, CouponAdjustment::Pre},
        {"exercise on the start", 0, CouponAdjustment::Pre},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Date exercise = start + c.shift;
        const DiscretizedSwaption s(arguments(swap, european(exercise)), hw.m.today, dc, *hw.m.settings);
        const FixedVsFloatingSwapArguments& snapped = s.snapped_arguments();
        ASSERT_FALSE(snapped.fixed_start_dates.empty());
        // Both legs start on the same day here, so both first periods must move to the exercise.
        EXPECT_EQ(snapped.fixed_start_dates.front(), exercise);
        EXPECT_EQ(snapped.floating_start_dates.front(), exercise);
        EXPECT_EQ(s.underlying()->fixed_adjustments().front(), c.first);
        EXPECT_EQ(s.underlying()->floating_adjustments().front(), c.first);
        // The last period starts a year or half a year later, outside the window, and keeps the
        // default Pre.
        EXPECT_EQ(s.underlying()->fixed_adjustments().back(), CouponAdjustment::Pre);
        // Snapping touches period starts near an exercise; the final payment stays on the swap's
        // own end date, three years after the start.
        EXPECT_EQ(snapped.fixed_payment_dates.back(), start + Period(3, TimeUnit::Years));
        EXPECT_DOUBLE_EQ(s.last_payment_time(), dc.year_fraction(hw.m.today, start + Period(3, TimeUnit::Years)));
        ASSERT_EQ(s.exercise_times().size(), 1u);
        EXPECT_DOUBLE_EQ(s.exercise_times()[0], dc.year_fraction(hw.m.today, exercise));
    }
}

// Snapping the start (12 January) onto an exercise tomorrow would move the
// first fixing from today to 9 January, a past date this swap never fixes on:
// that exercise is left unsnapped, the later one of a Bermudan still snaps.
TEST(DiscretizedSwaption, LeavesAnExerciseUnsnappedWhereAFixingWouldMoveIntoThePast) {
    const HwMarket hw;
    // A Friday, whose fixing two business days earlier falls on the market date, Wednesday 10
    // January.
    const Date start(12, Month::January, 2024);
    const auto swap = hw.swap(SwapType::Payer, start, 3, 0.05);
    const DayCounter dc = Actual365Fixed::make();
    const Date tomorrow = hw.m.today + 1;
    const Date later(10, Month::January, 2025);  // two days before the second fixed period
    const DiscretizedSwaption s(arguments(swap, bermudan({tomorrow, later})), hw.m.today, dc, *hw.m.settings);
    const FixedVsFloatingSwapArguments& snapped = s.snapped_arguments();
    ASSERT_EQ(snapped.fixed_start_dates.size(), 3u);
    ASSERT_EQ(snapped.floating_start_dates.size(), 6u);
    EXPECT_EQ(snapped.fixed_start_dates[0], start);
    EXPECT_EQ(snapped.floating_start_dates[0], start);
    // The first fixing stays on today, so the coupon needs no past fixing that the market does not
    // hold.
    EXPECT_EQ(snapped.floating_fixing_dates[0], hw.m.today);
    EXPECT_EQ(snapped.fixed_start_dates[1], later);
    // Floating periods are half-yearly: index 0 starts in January 2024, 1 in July 2024 and 2 in
    // January 2025, the same date as the second fixed period.
    EXPECT_EQ(snapped.floating_start_dates[2], later);
    EXPECT_EQ(s.underlying()->floating_adjustments().front(), CouponAdjustment::Pre);
    ASSERT_EQ(s.exercise_times().size(), 2u);
    // The unsnapped exercise keeps its own time, 1/365, instead of being dropped or moved to the
    // swap start.
    EXPECT_DOUBLE_EQ(s.exercise_times()[0], dc.year_fraction(hw.m.today, tomorrow));
}

TEST(DiscretizedSwaption, RefusesIncompleteArguments) {
    const HwMarket hw;
    const auto swap = hw.swap(SwapType::Payer, hw.years(1), 3, 0.05);
    const DayCounter dc = Actual365Fixed::make();
    struct Case {
        const char* name;
        SwaptionArguments args;
        const char* message;
    };
    // Filled from a real swap before the pointer is cleared, so the leg data is complete and the
    // missing source swap is the one thing to complain about.
    SwaptionArguments no_swap = arguments(swap, european(hw.years(1)));
    no_swap.swap = nullptr;
    const Case cases[] = {
        {"no exercise", arguments(swap, nullptr), "exercise not set"},
        {"no source swap", no_swap, "source swap not set"},
        {"a null exercise date", arguments(swap, bermudan({Date(), hw.years(1)})), "null exercise date"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The constructor itself must throw, before there is an object to put on a lattice.
        EXPECT_ERROR_MESSAGE(DiscretizedSwaption(c.args, hw.m.today, dc, *hw.m.settings), c.message);
    }
}

}  // namespace orvane::discretized_swaption_test
