/*
 * Checks the Ljubljana calendar from Slovenia::make() by comparing one whole year of weekday
 * closings, then single dates whose status depends on the year, then the weekend. Dates that close
 * in some years and open in others are tested on both sides of the change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/slovenia.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace slovenia_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Slovenia, Name) { EXPECT_EQ(Slovenia::make().name(), "Ljubljana stock exchange"); }

TEST(Slovenia, Holidays2024) {
    // The vectors are compared element by element, so the dates must stay in ascending order. 27
    // April 2024 is a Saturday and therefore absent; BusinessDays checks that holiday on Thursday
    // 27 April 2023.
    EXPECT_EQ(weekday_holidays(Slovenia::make(), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-01-02", "2024-02-08", "2024-03-29", "2024-04-01",
                                        "2024-05-01", "2024-05-02", "2024-06-25", "2024-08-15", "2024-10-31",
                                        "2024-11-01", "2024-12-24", "2024-12-25", "2024-12-26", "2024-12-31"}));
}

TEST(Slovenia, BusinessDays) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(2, M::January, 2025), false},
        {Date(2, M::May, 2025), false},
        {Date(3, M::January, 2025), true},
        {Date(1, M::November, 2024), false},  // Remembrance Day
        {Date(8, M::February, 2024), false},  // Prešeren Day
        {Date(27, M::April, 2023), false},    // Day of Uprising Against Occupation
        {Date(14, M::August, 2023), false},   // the Day of Solidarity after the floods
        {Date(14, M::August, 2024), true},
    };
    const Calendar cal = Slovenia::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        // EXPECT_EQ does not stop the loop, so one run can report several wrong rows; the index
        // counts from 0.
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

TEST(Slovenia, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Slovenia::make());
}

// The rows for 2012 and 2017 fix both ends of the gap. 2 January 2016 has no row because it is a
// Saturday, closed with or without the holiday.
TEST(Slovenia, SecondOfJanuaryNoHolidayIn2013To2016) {
    const market_calendar_test::DayCase cases[] = {
        {Date(2, M::January, 2012), false},
        {Date(2, M::January, 2013), true},
        {Date(2, M::January, 2014), true},
        {Date(2, M::January, 2015), true},
        {Date(2, M::January, 2017), false},
    };
    market_calendar_test::expect_business_days(Slovenia::make(), cases);
}

}  // namespace slovenia_test
}  // namespace orvane
