/*
 * Pins the closings of the Zagreb calendar to literal dates. One test compares the full list of
 * weekday closings in 2024, and two tables ask is_business_day about single dates, many of them on
 * either side of a year in which a holiday starts, moves or ends. The tests share no state: each
 * builds its own calendar with Croatia::make().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/croatia.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace croatia_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Croatia, Name) { EXPECT_EQ(Croatia::make().name(), "Zagreb stock exchange"); }

// The vectors are compared element by element, so an extra closing fails as well as a missing one.
// Holidays that fall on a weekend do not appear: 6 January and 22 June 2024 are both Saturdays.
TEST(Croatia, Holidays2024) {
    EXPECT_EQ(weekday_holidays(Croatia::make(), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-03-29", "2024-04-01", "2024-05-01", "2024-05-30",
                                        "2024-08-05", "2024-08-15", "2024-11-01", "2024-11-18", "2024-12-24",
                                        "2024-12-25", "2024-12-26", "2024-12-31"}));
}

TEST(Croatia, BusinessDays) {
    // 30 May 2024 is both Statehood Day and Corpus Christi (60 days after Easter Sunday, 31
    // March), so it cannot tell the two rules apart. In 2025 they separate into 30 May and 19
    // June, and each has its own row. 3 April 2015 is a Good Friday that was still a trading day.
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(25, M::March, 2016), false},  // Good Friday, from 2016
        {Date(3, M::April, 2015), true},
        {Date(30, M::May, 2024), false},
        {Date(19, M::June, 2025), false},  // Corpus Christi
        {Date(30, M::May, 2025), false},
        {Date(22, M::June, 2023), false},
        {Date(6, M::January, 2025), false},
    };
    const Calendar cal = Croatia::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

TEST(Croatia, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Croatia::make());
}

// All Saints' Day, and the holidays of the laws of 2002 and 2020 in their years.
TEST(Croatia, HolidaysInTheYearsTheyHeld) {
    // The open rows must be weekdays, or the weekend would hide the rule. 30 May 2002 is closed as
    // Corpus Christi, although Statehood Day was then on 25 June.
    const market_calendar_test::DayCase cases[] = {
        {Date(1, M::November, 2024), false},  // All Saints' Day
        {Date(1, M::November, 2005), false},
        {Date(25, M::June, 2019), false},  // Statehood Day in 2002-2019
        {Date(25, M::June, 2020), true},
        {Date(8, M::October, 2019), false},  // Independence Day in 2002-2019
        {Date(8, M::October, 2020), true},
        {Date(30, M::May, 2019), true},  // Statehood Day until 2001 and from 2020
        {Date(30, M::May, 2001), false},
        {Date(18, M::November, 2019), true},  // Remembrance Day from 2020
        {Date(18, M::November, 2020), false},
        {Date(14, M::June, 2001), true},  // Corpus Christi from 2002
        {Date(30, M::May, 2002), false},
        {Date(22, M::June, 2015), false},  // Anti-Fascist Struggle Day, every year
    };
    market_calendar_test::expect_business_days(Croatia::make(), cases);
}

}  // namespace croatia_test
}  // namespace orvane
