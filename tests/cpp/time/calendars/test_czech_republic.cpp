/*
 * Checks the Prague calendar by its name, its weekday closings of 2024, its weekend and a table of
 * single dates. The table covers holidays that the 2024 list cannot show and closings that held in
 * some years but not in others.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/czech_republic.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace czechrepublic_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(CzechRepublic, Name) { EXPECT_EQ(CzechRepublic::make().name(), "Prague stock exchange"); }

TEST(CzechRepublic, Holidays2024) {
    // 6 July, 28 September and 17 November 2024 fall on a weekend, so they are missing from this
    // list; the table below checks the last two in 2023, when they are weekdays.
    EXPECT_EQ(weekday_holidays(CzechRepublic::make(), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-03-29", "2024-04-01", "2024-05-01", "2024-05-08",
                                        "2024-07-05", "2024-10-28", "2024-12-24", "2024-12-25", "2024-12-26"}));
}

TEST(CzechRepublic, BusinessDays) {
    // 2 January is a Friday in both 2004 and 2015, so the differing results come from the year and
    // not from the weekday. In the same way 3 April 2015 and 25 March 2016 are both Good Fridays,
    // one before the rule starts and one in its first year.
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(2, M::January, 2004), false},  // exchange closing
        {Date(31, M::December, 2004), false},  // exchange closing
        {Date(2, M::January, 2015), true},
        {Date(25, M::March, 2016), false},  // Good Friday, from 2016
        {Date(3, M::April, 2015), true},
        {Date(28, M::September, 2023), false},
        {Date(17, M::November, 2023), false},
    };
    const Calendar cal = CzechRepublic::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

TEST(CzechRepublic, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(CzechRepublic::make());
}

}  // namespace czechrepublic_test
}  // namespace orvane
