/*
 * Checks the Icelandic exchange calendar with the full closing list of 2024 and with single dates
 * for the holidays that move by weekday. The list catches extra closings as well as missing ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/iceland.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace iceland_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Iceland, Name) { EXPECT_EQ(Iceland::make().name(), "Iceland stock exchange"); }

TEST(Iceland, Holidays2024) {
    EXPECT_EQ(weekday_holidays(Iceland::make(), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-03-28", "2024-03-29", "2024-04-01", "2024-04-25",
                                        "2024-05-01", "2024-05-09", "2024-05-20", "2024-06-17", "2024-08-05",
                                        "2024-12-25", "2024-12-26"}));
}

TEST(Iceland, BusinessDays) {
    // The First Day of Summer is the first Thursday after 18 April; in 2024 the 18th is itself a
    // Thursday, so the holiday falls a week later, on the 25th. Commerce Day is the first Monday
    // of August, and 12 August 2024 shows that the second Monday stays open. Christmas Eve is a
    // business day.
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(25, M::April, 2024), false},  // First Day of Summer
        {Date(24, M::April, 2025), false},  // First Day of Summer
        {Date(5, M::August, 2024), false},  // Commerce Day
        {Date(4, M::August, 2025), false},  // Commerce Day
        {Date(12, M::August, 2024), true},
        {Date(24, M::December, 2024), true},
    };
    const Calendar cal = Iceland::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

TEST(Iceland, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Iceland::make());
}

}  // namespace iceland_test
}  // namespace orvane
