/*
 * Checks the Mexican exchange calendar in two ways: one full list of weekday closures for 2024,
 * which would expose both a missing and an extra holiday, and single dates on either side of the
 * years in which a rule changed. Each test gets its own calendar from make(), so they share no
 * state and can run in any order. A last test hands the calendar to the shared weekend check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/mexico.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace mexico_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Mexico, Name) { EXPECT_EQ(Mexico::make().name(), "Mexican stock exchange"); }

TEST(Mexico, Holidays2024) {
    // Two of these are Mondays standing in for fixed dates: 18 March for the 21st and 18 November
    // for the 20th. 1 October appears only because 2024 is an inauguration year.
    EXPECT_EQ(weekday_holidays(Mexico::make(), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-02-05", "2024-03-18", "2024-03-28", "2024-03-29",
                                        "2024-05-01", "2024-09-16", "2024-10-01", "2024-11-18", "2024-12-12",
                                        "2024-12-25"}));
}

TEST(Mexico, BusinessDays) {
    // The rows use weekdays, so a false can come only from a holiday rule and not from the
    // weekend. For 2006 the February holiday has already moved to Monday the 6th, while March
    // still keeps Tuesday the 21st and leaves Monday the 20th open.
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(5, M::February, 2024), false},
        {Date(6, M::February, 2006), false},
        {Date(5, M::February, 2004), false},  // the fixed date before 2006
        {Date(2, M::February, 2004), true},
        {Date(21, M::March, 2005), false},
        {Date(20, M::March, 2006), true},  // Juárez's bicentenary kept 21 March
        {Date(21, M::March, 2006), false},
        {Date(19, M::March, 2007), false},
        {Date(20, M::November, 2006), false},
        {Date(1, M::October, 2024), false},   // inauguration years 2024, 2030, ...
        {Date(1, M::October, 2030), false},
        {Date(1, M::October, 2025), true},
        {Date(1, M::October, 2018), true},    // before 2024
        {Date(1, M::December, 2000), false},  // 1 December until 2018
        {Date(1, M::December, 2006), false},
        {Date(1, M::December, 2005), true},
        {Date(1, M::December, 2025), true},
    };
    const Calendar bmv = Mexico::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(bmv.is_business_day(c.date), c.business) << iso(c.date);
    }
}

TEST(Mexico, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Mexico::make());
}

}  // namespace mexico_test
}  // namespace orvane
