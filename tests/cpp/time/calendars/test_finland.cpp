/*
 * Checks the Finnish calendar by its name, its weekday closings of 2024, its weekend and a few
 * single dates, both closed and open.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/finland.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace finland_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Finland, Name) { EXPECT_EQ(Finland::make().name(), "Finland"); }

TEST(Finland, Holidays2024) {
    EXPECT_EQ(weekday_holidays(Finland::make(), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-03-29", "2024-04-01", "2024-05-01", "2024-05-09",
                                        "2024-06-21", "2024-12-06", "2024-12-24", "2024-12-25", "2024-12-26"}));
}

TEST(Finland, BusinessDays) {
    // Midsummer Eve is a Friday whose date moves: 23 June in 2023 here and 21 June in the 2024
    // list, so a rule with a fixed date would fail one of the two tests. 20 May 2024 is Whit
    // Monday and 31 December 2024 is a Tuesday, and both must stay business days.
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(6, M::December, 2023), false},
        {Date(23, M::June, 2023), false},  // Midsummer Eve
        {Date(20, M::May, 2024), true},
        {Date(31, M::December, 2024), true},
    };
    const Calendar cal = Finland::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

TEST(Finland, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Finland::make());
}

}  // namespace finland_test
}  // namespace orvane
