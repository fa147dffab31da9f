/*
 * Checks the Danish calendar by its name, its weekday closings of 2024, its weekend and a few
 * dates around the years in which a holiday was dropped or added.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/denmark.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace denmark_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Denmark, Name) { EXPECT_EQ(Denmark::make().name(), "Denmark"); }

TEST(Denmark, Holidays2024) {
    EXPECT_EQ(weekday_holidays(Denmark::make(), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-03-28", "2024-03-29", "2024-04-01", "2024-05-09",
                                        "2024-05-10", "2024-05-20", "2024-06-05", "2024-12-24", "2024-12-25",
                                        "2024-12-26", "2024-12-31"}));
}

TEST(Denmark, BusinessDays) {
    // Each dated rule is tried on the same feast in a year with it and a year without. General
    // Prayer Day is 26 days after Easter Sunday: 5 May in 2023, and 26 April in 2024, when it is a
    // business day. The day after Ascension is 40 days after Easter Sunday: 22 May in 2009, and 2
    // May in 2008, before it became a closing.
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(5, M::May, 2023), false},  // General Prayer Day, to 2023
        {Date(26, M::April, 2024), true},
        {Date(22, M::May, 2009), false},  // day after Ascension, from 2009
        {Date(2, M::May, 2008), true},
        {Date(1, M::May, 2024), true},
    };
    const Calendar cal = Denmark::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

TEST(Denmark, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Denmark::make());
}

}  // namespace denmark_test
}  // namespace orvane
