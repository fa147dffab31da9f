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
              (std::vector<std::string>{"2024-01-01", "2024-01-02", "2024-02-15", "2024-02-16", "2024-05-01",
                                        "2024-05-02", "2024-05-03", "2024-05-06", "2024-11-11", "2024-12-31"}));
}

TEST(Serbia, BusinessDays) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(17, M::February, 2025), false},  // 15 February on a Saturday
        {Date(17, M::February, 2014), false},  // 15 February on a Saturday
        {Date(16, M::February, 2026), false},  // 15 February on a Sunday
        {Date(17, M::February, 2026), false},  // for 15 February on a Sunday (16 February is a holiday)
        {Date(25, M::March, 2016), true},  // the Western Good Friday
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

// Orthodox Easter, the second day of Labour Day and the day off for a state
// holiday on a Sunday.
TEST(Serbia, OrthodoxEasterAndSundaySubstitutes) {
    const market_calendar_test::DayCase cases[] = {
        {Date(3, M::May, 2024), false},  // Orthodox Good Friday
        {Date(6, M::May, 2024), false},  // Orthodox Easter Monday
        {Date(29, M::March, 2024), true},  // the Western Good Friday and Easter Monday
        {Date(1, M::April, 2024), true},
        {Date(2, M::May, 2025), false},  // Labour Day, second day
        {Date(3, M::January, 2023), false},  // 1 January on a Sunday, 2 January a Monday
        {Date(3, M::January, 2022), false},  // 2 January on a Sunday
        {Date(4, M::May, 2021), false},  // 2 May on a Sunday, then Easter Monday
        {Date(12, M::November, 2018), false},  // 11 November on a Sunday
        {Date(8, M::January, 2024), true},  // Orthodox Christmas on a Sunday is not moved
        {Date(15, M::February, 2001), true},  // Statehood Day from 2002
        {Date(11, M::November, 2011), true},  // Armistice Day from 2012
    };
    market_calendar_test::expect_business_days(Serbia::make(), cases);
}

}  // namespace serbia_test
}  // namespace orvane
