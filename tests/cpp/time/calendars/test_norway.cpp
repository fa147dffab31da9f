/*
 * Checks the Norwegian calendar against a full list of weekday closures for 2024 and then against
 * single dates that the list can't settle, such as the year in which Christmas Eve starts to
 * close. Each test builds its own calendar, so none depends on another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/norway.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace norway_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Norway, Name) { EXPECT_EQ(Norway::make().name(), "Norway"); }

TEST(Norway, Holidays2024) {
    EXPECT_EQ(weekday_holidays(Norway::make(), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-03-28", "2024-03-29", "2024-04-01", "2024-05-01",
                                        "2024-05-09", "2024-05-17", "2024-05-20", "2024-12-24", "2024-12-25",
                                        "2024-12-26"}));
}

TEST(Norway, BusinessDays) {
    // 24 December was a weekday in both 2001 and 2002, so the differing answers come from the
    // start year alone. 31 December stays open, unlike Christmas Eve.
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(24, M::December, 2002), false},  // Christmas Eve, from 2002
        {Date(24, M::December, 2001), true},
        {Date(17, M::April, 2025), false},  // Holy Thursday
        {Date(17, M::May, 2023), false},
        {Date(31, M::December, 2024), true},
    };
    const Calendar cal = Norway::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

TEST(Norway, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Norway::make());
}

}  // namespace norway_test
}  // namespace orvane
