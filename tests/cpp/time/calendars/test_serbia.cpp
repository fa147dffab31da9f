#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/serbia.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace serbia_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Serbia, Name) { EXPECT_EQ(Serbia::make().name(), "Belgrade stock exchange"); }

TEST(Serbia, Holidays2024) {
    EXPECT_EQ(weekday_holidays(Serbia::make(), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-01-02", "2024-02-15", "2024-02-16", "2024-03-29",
                                        "2024-04-01", "2024-05-01", "2024-11-11", "2024-12-31"}));
}

TEST(Serbia, BusinessDays) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(17, M::February, 2025), false},  // 15 February on a Saturday
        {Date(17, M::February, 2014), false},  // 15 February on a Saturday
        {Date(16, M::February, 2026), false},  // 15 February on a Sunday
        {Date(17, M::February, 2026), true},
        {Date(25, M::March, 2016), false},  // Good Friday, from 2016
        {Date(3, M::April, 2015), true},
        {Date(31, M::December, 2024), false},
        {Date(7, M::January, 2025), false},
    };
    const Calendar cal = Serbia::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

TEST(Serbia, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Serbia::make());
}

}  // namespace serbia_test
}  // namespace orvane
