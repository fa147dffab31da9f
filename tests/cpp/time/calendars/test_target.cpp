/*
 * Checks the TARGET calendar, whose holidays depend on the year, from both sides of each change.
 * Year lists pin the complete set of closed weekdays, so an extra holiday fails as well as a
 * missing one, and single days then probe the years between. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/time/calendars/target.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace target_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Target, Name) { EXPECT_EQ(Target::make().name(), "TARGET"); }

// Through 1999 the lists hold only 1 January, 25 December and, in 1998 and 1999, 31 December. The
// Easter days, 1 May and 26 December join from 2000. 31 December closes again in 2001 but not in
// 2024.
TEST(Target, HolidaysByYear) {
    const struct {
        std::int32_t year;
        std::vector<std::string> holidays;
    } cases[] = {
        {2024, {"2024-01-01", "2024-03-29", "2024-04-01", "2024-05-01", "2024-12-25", "2024-12-26"}},
        {2001, {"2001-01-01", "2001-04-13", "2001-04-16", "2001-05-01", "2001-12-25", "2001-12-26", "2001-12-31"}},
        {1999, {"1999-01-01", "1999-12-31"}},  // 25 December 1999 is a Saturday
        {1998, {"1998-01-01", "1998-12-25", "1998-12-31"}},
        {1997, {"1997-01-01", "1997-12-25"}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(weekday_holidays(Target::make(), c.year), c.holidays) << c.year;
    }
}

// Open rows need a weekday to prove anything: 26 December 1997 and 1 May 1998 are both Fridays, so
// only the missing holiday keeps them open.
TEST(Target, BusinessDays) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(31, M::December, 1999), false},
        {Date(31, M::December, 2001), false},
        {Date(31, M::December, 1998), false},
        {Date(31, M::December, 2004), true},
        {Date(31, M::December, 2002), true},
        {Date(21, M::April, 2000), false},  // Good Friday
        {Date(24, M::April, 2000), false},  // Easter Monday
        {Date(2, M::April, 1999), true},    // Good Friday before 2000
        {Date(5, M::April, 1999), true},    // Easter Monday before 2000
        {Date(1, M::May, 2000), false},
        {Date(1, M::May, 1998), true},
        {Date(26, M::December, 2000), false},
        {Date(26, M::December, 1997), true},
        {Date(25, M::December, 1997), false},
        {Date(1, M::January, 1901), false},
    };
    const Calendar target = Target::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(target.is_business_day(c.date), c.business) << iso(c.date);
    }
}

// No last year is passed, unlike for the calendars whose tables end at a horizon.
TEST(Target, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Target::make());
}

}  // namespace target_test
}  // namespace orvane
