/*
 * Checks the Swedish calendar against fixed dates: its name, the closed weekdays of 2024, single
 * days around rule changes, and the weekend. Each test builds its own calendar with
 * Sweden::make(), so the tests share no state and need no order. The single days cover what one
 * year's list cannot show.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/sweden.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace sweden_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Sweden, Name) { EXPECT_EQ(Sweden::make().name(), "Sweden"); }

TEST(Sweden, Holidays2024) {
    // 6 January 2024 is a Saturday, so it is missing here; BusinessDays covers it with 6 January
    // 2025, a Monday.
    EXPECT_EQ(weekday_holidays(Sweden::make(), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-03-29", "2024-04-01", "2024-05-01", "2024-05-09",
                                        "2024-06-06", "2024-06-21", "2024-12-24", "2024-12-25", "2024-12-26",
                                        "2024-12-31"}));
}

// Whit Monday stops closing as National Day starts, so each has a row on both sides of 2004/2005.
TEST(Sweden, BusinessDays) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(31, M::May, 2004), false},  // Whit Monday, to 2004
        {Date(16, M::May, 2005), true},
        {Date(6, M::June, 2005), false},  // National Day, from 2005
        {Date(6, M::June, 2000), true},
        {Date(21, M::June, 2024), false},  // Midsummer Eve
        {Date(20, M::June, 2025), false},  // Midsummer Eve
        {Date(24, M::June, 2024), true},
        {Date(6, M::January, 2025), false},
    };
    const Calendar cal = Sweden::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

TEST(Sweden, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Sweden::make());
}

}  // namespace sweden_test
}  // namespace orvane
