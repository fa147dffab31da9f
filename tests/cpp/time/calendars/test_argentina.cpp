#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/argentina.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace argentina_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Argentina, Name) { EXPECT_EQ(Argentina::make().name(), "Buenos Aires stock exchange"); }

TEST(Argentina, Holidays2024) {
    EXPECT_EQ(weekday_holidays(Argentina::make(), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-03-28", "2024-03-29", "2024-05-01", "2024-06-17",
                                        "2024-07-09", "2024-08-19", "2024-12-24", "2024-12-31"}));
}

TEST(Argentina, BusinessDays) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(13, M::October, 2025), true},   // Day of the Americas only on 10..12, 15 and 16 October
        {Date(12, M::October, 2026), false},
        {Date(14, M::October, 2024), true},
        {Date(30, M::December, 2022), false},
        {Date(30, M::December, 2021), true},  // a Thursday
    };
    const Calendar merval = Argentina::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(merval.is_business_day(c.date), c.business) << iso(c.date);
    }
}

TEST(Argentina, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Argentina::make());
}

}  // namespace argentina_test
}  // namespace orvane
