/*
 * Checks the test for being an IMM date and the searches for the next IMM and ASX date, with the
 * main flag narrowing both calendars to March, June, September and December. Tables fix single
 * answers, a day by day walk compares search and test with each other over ten years, and a last
 * test covers the upper end of the supported dates.
 */
#include <gtest/gtest.h>

#include "core/time/imm.hpp"
#include "support/format.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

TEST(ImmDates, IsImmDate) {
    // An IMM date is the third Wednesday of its month, which can fall on days 15 to 21. With main
    // set the month must also be one of the four quarterly ones, so 17 January 2024 passes only
    // when main is false. 22 June 2022 is a Wednesday, but the fourth.
    struct Case {
        Date d;
        bool main, expected;
    } cases[] = {
        {Date(20, Month::March, 2024), true, true},
        {Date(20, Month::March, 2024), false, true},
        {Date(17, Month::January, 2024), false, true},
        {Date(17, Month::January, 2024), true, false},
        {Date(13, Month::March, 2024), false, false},  // a Wednesday, but the second one
        {Date(21, Month::March, 2024), false, false},  // day in range, not a Wednesday
        {Date(15, Month::December, 2021), true, true},  // earliest possible day
        {Date(21, Month::September, 2022), true, true},  // latest possible day
        {Date(22, Month::June, 2022), true, false},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(imm::is_imm_date(c.d, c.main), c.expected) << to_display(c.d) << c.main;
    }
}

TEST(ImmDates, NextImmAndAsxDates) {
    // Both searches are strict: from 20 March 2024, itself an IMM date, the next is 19 June. ASX
    // dates are second Fridays, days 8 to 14, so from 8 March the ASX search already moves to 14
    // June while the IMM search still finds 20 March.
    struct Case {
        Date from;
        bool main;
        Date imm, asx;
    } cases[] = {
        {Date(1, Month::January, 2024), true, Date(20, Month::March, 2024), Date(8, Month::March, 2024)},
        {Date(1, Month::January, 2024), false, Date(17, Month::January, 2024), Date(12, Month::January, 2024)},
        {Date(20, Month::March, 2024), true, Date(19, Month::June, 2024), Date(14, Month::June, 2024)},
        {Date(19, Month::March, 2024), true, Date(20, Month::March, 2024), Date(14, Month::June, 2024)},
        {Date(8, Month::March, 2024), true, Date(20, Month::March, 2024), Date(14, Month::June, 2024)},
        {Date(7, Month::March, 2024), true, Date(20, Month::March, 2024), Date(8, Month::March, 2024)},
        {Date(18, Month::December, 2024), true, Date(19, Month::March, 2025), Date(14, Month::March, 2025)},
        {Date(17, Month::January, 2024), false, Date(21, Month::February, 2024), Date(9, Month::February, 2024)},
        {Date(31, Month::December, 2024), false, Date(15, Month::January, 2025), Date(10, Month::January, 2025)},
        {Date(30, Month::November, 2024), true, Date(18, Month::December, 2024), Date(13, Month::December, 2024)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt("{} main={}", c.from, c.main));
        EXPECT_EQ(imm::next_date(c.from, c.main), c.imm);
        EXPECT_EQ(asx::next_date(c.from, c.main), c.asx);
        EXPECT_TRUE(imm::is_imm_date(c.imm, c.main));
    }
}

// Walking the search through a whole decade visits every IMM date in order.
TEST(ImmDates, SearchVisitsEveryImmDate) {
    for (const bool main : {false, true}) {
        Date d(1, Month::January, 2020);
        Date next = imm::next_date(d, main);
        const Date end(1, Month::January, 2030);
        for (; d < end; d = d + 1) {
            // The target moves on only once the walk reaches it, which keeps next strictly ahead
            // of d. With main false it starts at 15 January 2020, and on that day it becomes 19
            // February.
            if (d == next) next = imm::next_date(d, main);
            ASSERT_EQ(imm::is_imm_date(d + 1, main), next == d + 1) << to_display(d);
            ASSERT_GT(next, d);
        }
    }
}

TEST(ImmDates, SearchPastTheDateRangeIsFatal) {
    // The last quarterly date in range is still found from the day before. Starting on it, the
    // search needs March 2200, and the ASX search from 13 December 2199 needs January 2200, so
    // both stop on the year bound.
    EXPECT_EQ(imm::next_date(Date(17, Month::December, 2199), true), Date(18, Month::December, 2199));
    EXPECT_FATAL((void)imm::next_date(Date(18, Month::December, 2199), true),
                 "year 2200 out of bound. It must be in [1901,2199]");
    EXPECT_FATAL((void)asx::next_date(Date(13, Month::December, 2199), false),
                 "year 2200 out of bound. It must be in [1901,2199]");
}

}  // namespace
}  // namespace orvane
