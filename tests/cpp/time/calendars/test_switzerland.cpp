/*
 * Checks the Swiss calendar by its name, the closed weekdays of 2024, a few single days and the
 * weekend, each test on a calendar it builds itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/switzerland.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace switzerland_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Switzerland, Name) { EXPECT_EQ(Switzerland::make().name(), "Switzerland"); }

TEST(Switzerland, Holidays2024) {
    // Easter 2024 is 31 March, so Good Friday is 29 March, Easter Monday 1 April, Ascension (39
    // days after) 9 May and Whit Monday (50 days after) 20 May.
    EXPECT_EQ(weekday_holidays(Switzerland::make(), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-01-02", "2024-03-29", "2024-04-01", "2024-05-01",
                                        "2024-05-09", "2024-05-20", "2024-08-01", "2024-12-25", "2024-12-26"}));
}

TEST(Switzerland, BusinessDays) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(1, M::August, 2024), false},
        {Date(2, M::January, 2025), false},
        {Date(30, M::May, 2024), true},  // Ascension 2024 fell on 9 May
        {Date(9, M::May, 2024), false},
        {Date(31, M::December, 2024), true},
    };
    const Calendar cal = Switzerland::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        // The trace names the row, and EXPECT_EQ does not stop the loop, so one run reports all
        // failing rows.
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

TEST(Switzerland, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Switzerland::make());
}

}  // namespace switzerland_test
}  // namespace orvane
