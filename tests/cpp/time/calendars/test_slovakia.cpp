/*
 * Checks the Bratislava calendar from Slovakia::make() by its name, its full list of weekday
 * closings in 2024, single dates and its weekend. The 2024 list catches an extra closing as well
 * as a missing one, while the dated rows cover holidays that begin, lapse or pause for a year.
 * Each test builds its own calendar, so the tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/slovakia.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace slovakia_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Slovakia, Name) { EXPECT_EQ(Slovakia::make().name(), "Bratislava stock exchange"); }

TEST(Slovakia, Holidays2024) {
    // 1 and 15 September and 17 November 2024 are Sundays, so this list cannot show them;
    // BusinessDays checks them in other years.
    EXPECT_EQ(weekday_holidays(Slovakia::make(), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-03-29", "2024-04-01", "2024-05-01", "2024-05-08",
                                        "2024-07-05", "2024-08-29", "2024-11-01", "2024-12-24", "2024-12-25",
                                        "2024-12-26"}));
}

// 8 May 2027 is a Saturday, so the return of that holiday after 2026 is checked on Monday 8 May
// 2028.
TEST(Slovakia, BusinessDays) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(27, M::December, 2004), false},  // exchange closing
        {Date(31, M::December, 2004), false},  // exchange closing
        {Date(30, M::December, 2005), false},  // exchange closing
        {Date(27, M::December, 2006), true},
        {Date(30, M::October, 2018), false},  // the centenary of the Declaration of the Slovak Nation
        {Date(30, M::October, 2019), true},
        {Date(30, M::December, 2024), true},
        {Date(15, M::September, 2025), false},
        {Date(1, M::September, 2025), true},  // no day off from 2025
        {Date(1, M::September, 2023), false},
        {Date(17, M::November, 2025), true},  // no day off from 2025
        {Date(17, M::November, 2023), false},
        // Working days in 2026 only, by the consolidation law of 2025.
        {Date(8, M::May, 2026), true},
        {Date(15, M::September, 2026), true},
        {Date(8, M::May, 2025), false},
        {Date(8, M::May, 2028), false},
        {Date(15, M::September, 2027), false},
    };
    const Calendar cal = Slovakia::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

TEST(Slovakia, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Slovakia::make());
}

}  // namespace slovakia_test
}  // namespace orvane
