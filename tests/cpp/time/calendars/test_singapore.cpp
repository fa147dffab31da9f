#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/singapore.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/test_support.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace singapore_test {

using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Singapore, Name) { EXPECT_EQ(Singapore::make().name(), "Singapore exchange"); }

TEST(Singapore, HolidayLists) {
    const struct Case {
        std::int32_t year;
        std::vector<std::string> holidays;
    } cases[] = {
        {2024,
         {"2024-01-01", "2024-02-12", "2024-03-29", "2024-04-10", "2024-05-01", "2024-05-22", "2024-06-17",
          "2024-08-09", "2024-10-31", "2024-12-25"}},
        // 9 August is a Sunday: Monday 10 August.
        {1953, {"1953-01-01", "1953-04-03", "1953-05-01", "1953-08-10", "1953-12-25"}},
        // A year with no tabulated closings: Sunday 1 January moves to Monday.
        {2017, {"2017-01-02", "2017-04-14", "2017-05-01", "2017-08-09", "2017-12-25"}},
    };
    const Calendar sgx = Singapore::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(weekday_holidays(sgx, c.year), c.holidays) << c.year;
    }
}

TEST(Singapore, Horizon) {
    const Calendar sgx = Singapore::make();
    EXPECT_TRUE(sgx.is_business_day(Date(31, M::December, 2026)));
    EXPECT_FATAL((void)sgx.is_business_day(Date(1, M::January, 2027)),
                 "Singapore public/lunar holidays are tabulated only through 2026; year 2027 is beyond the "
                 "supported horizon");
}

TEST(Singapore, WeekendIsSaturdayAndSundayThroughTheHorizon) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Singapore::make(), Singapore::LAST_TABULATED_YEAR);
}

}  // namespace singapore_test
}  // namespace orvane
