#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/south_africa.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace southafrica_test {

using market_calendar_test::weekday_holidays;

TEST(SouthAfrica, Name) { EXPECT_EQ(SouthAfrica::make().name(), "South Africa"); }

TEST(SouthAfrica, HolidayLists) {
    const struct Case {
        std::int32_t year;
        std::vector<std::string> holidays;
    } cases[] = {
        {2024,
         {"2024-01-01", "2024-03-21", "2024-03-29", "2024-04-01", "2024-05-01", "2024-05-29", "2024-06-17",
          "2024-08-09", "2024-09-24", "2024-12-16", "2024-12-25", "2024-12-26"}},
        // 25 December is a Sunday: Monday 26 and Tuesday 27 December.
        {2022,
         {"2022-03-21", "2022-04-15", "2022-04-18", "2022-04-27", "2022-05-02", "2022-06-16", "2022-08-09",
          "2022-12-16", "2022-12-26", "2022-12-27"}},
        // Friday 15 December; Saturday 16 December has no substitute.
        {2023,
         {"2023-01-02", "2023-03-21", "2023-04-07", "2023-04-10", "2023-04-27", "2023-05-01", "2023-06-16",
          "2023-08-09", "2023-09-25", "2023-12-15", "2023-12-25", "2023-12-26"}},
    };
    const Calendar za = SouthAfrica::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(weekday_holidays(za, c.year), c.holidays) << c.year;
    }
}

// Election days and other days declared public holidays.
TEST(SouthAfrica, DeclaredHolidays) {
    const market_calendar_test::DayCase cases[] = {
        {Date(2, Month::June, 1999), false},      // general election
        {Date(5, Month::December, 2000), false},  // municipal
        {Date(14, Month::April, 2004), false},
        {Date(1, Month::March, 2006), false},  // municipal
        {Date(2, Month::May, 2008), false},    // Human Rights Day fell on Good Friday
        {Date(22, Month::April, 2009), false},
        {Date(18, Month::May, 2011), false},  // municipal
        {Date(7, Month::May, 2014), false},
        {Date(3, Month::August, 2016), false},
        {Date(27, Month::December, 2016), false},  // Christmas on a Sunday
        {Date(8, Month::May, 2019), false},
        {Date(1, Month::November, 2021), false},
        {Date(29, Month::May, 2024), false},
        {Date(31, Month::December, 1999), false},  // the millennium changeover
        {Date(30, Month::December, 1999), true},
        {Date(3, Month::January, 2000), false},    // likewise, for 2 January on a Sunday
        {Date(27, Month::December, 2011), false},  // Christmas on a Sunday
        {Date(4, Month::January, 2000), true},
        {Date(9, Month::May, 2019), true},
        {Date(28, Month::December, 2016), true},
    };
    market_calendar_test::expect_business_days(SouthAfrica::make(), cases);
}

TEST(SouthAfrica, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(SouthAfrica::make());
}

}  // namespace southafrica_test
}  // namespace orvane
