#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/uzbekistan.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/test_support.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace uzbekistan_test {

using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Uzbekistan, Name) { EXPECT_EQ(Uzbekistan::make().name(), "Uzbekistan Stock Exchange"); }

TEST(Uzbekistan, HolidayLists) {
    const struct Case {
        std::int32_t year;
        std::vector<std::string> holidays;
    } cases[] = {
        // No Eid holidays before the tables start; 21 March is a Friday.
        {2025, {"2025-01-01", "2025-03-21", "2025-05-09", "2025-09-01", "2025-10-01", "2025-12-08"}},
        // Eid al-Fitr on Friday 20 March, Eid al-Adha on Wednesday 27 May;
        // 8 March and 21 March are a weekend.
        {2026, {"2026-01-01", "2026-03-20", "2026-05-27", "2026-09-01", "2026-10-01", "2026-12-08"}},
        // Eid al-Adha falls twice in 2039: 5 January and 26 December.
        {2039,
         {"2039-01-05", "2039-03-08", "2039-03-21", "2039-05-09", "2039-09-01", "2039-10-19", "2039-12-08",
          "2039-12-26"}},
    };
    const Calendar uzse = Uzbekistan::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(weekday_holidays(uzse, c.year), c.holidays) << c.year;
    }
}

// The projected feasts on the dates of the Turkish criterion, and the days
// the tables held before them, now business days.
TEST(Uzbekistan, ProjectedFeasts) {
    const market_calendar_test::DayCase cases[] = {
        {Date(9, M::March, 2027), false},      {Date(10, M::March, 2027), true},
        {Date(17, M::May, 2027), true},        {Date(14, M::February, 2029), false},
        {Date(15, M::February, 2029), true},   {Date(4, M::February, 2030), false},
        {Date(5, M::February, 2030), true},    {Date(24, M::January, 2031), false},
        {Date(2, M::April, 2031), false},      {Date(3, M::April, 2031), true},
        {Date(28, M::February, 2034), true},   {Date(1, M::March, 2034), false},
        {Date(7, M::February, 2036), true},    {Date(8, M::February, 2036), false},
        {Date(14, M::December, 2040), false},
    };
    market_calendar_test::expect_business_days(Uzbekistan::make(), cases);
}

TEST(Uzbekistan, Horizon) {
    EXPECT_EQ(Uzbekistan::FIRST_TABULATED_YEAR, 2026);
    const Calendar uzse = Uzbekistan::make();
    EXPECT_TRUE(uzse.is_business_day(Date(31, M::December, 2040)));
    EXPECT_FATAL((void)uzse.is_business_day(Date(1, M::January, 2041)),
                 "Uzbekistan Islamic (Eid) holidays are tabulated only through 2040; year 2041 is beyond the "
                 "supported horizon");
}

TEST(Uzbekistan, WeekendIsSaturdayAndSundayThroughTheHorizon) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Uzbekistan::make(), Uzbekistan::LAST_TABULATED_YEAR);
}

}  // namespace uzbekistan_test
}  // namespace orvane
