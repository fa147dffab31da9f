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
        // Holidays on a Sunday move to the Monday: 1 January, Lunar New Year's
        // second day and Hari Raya Puasa in 2017; Labour Day and Christmas in 2016.
        {2017,
         {"2017-01-02", "2017-01-30", "2017-04-14", "2017-05-01", "2017-05-10", "2017-06-26", "2017-08-09",
          "2017-09-01", "2017-10-18", "2017-12-25"}},
        {2016,
         {"2016-01-01", "2016-02-08", "2016-02-09", "2016-03-25", "2016-05-02", "2016-07-06", "2016-08-09",
          "2016-09-12", "2016-12-26"}},
        // 2011: Hari Raya Haji on Sunday 6 November moves to the Monday.
        {2011,
         {"2011-02-03", "2011-02-04", "2011-04-22", "2011-05-02", "2011-05-17", "2011-08-09", "2011-08-30",
          "2011-10-26", "2011-11-07", "2011-12-26"}},
        // Before 2004, and the polling days and the SG50 holiday of 2015.
        {2001,
         {"2001-01-01", "2001-01-24", "2001-01-25", "2001-03-06", "2001-04-13", "2001-05-01", "2001-05-07",
          "2001-08-09", "2001-11-14", "2001-12-17", "2001-12-25"}},
        {2015,
         {"2015-01-01", "2015-02-19", "2015-02-20", "2015-04-03", "2015-05-01", "2015-06-01", "2015-07-17",
          "2015-08-07", "2015-08-10", "2015-09-11", "2015-09-24", "2015-11-10", "2015-12-25"}},
        // Hari Raya Puasa 2026 falls on Saturday 21 March.
        {2026,
         {"2026-01-01", "2026-02-17", "2026-02-18", "2026-04-03", "2026-05-01", "2026-05-27", "2026-06-01",
          "2026-08-10", "2026-11-09", "2026-12-25"}},
        {2027,
         {"2027-01-01", "2027-02-08", "2027-03-10", "2027-03-26", "2027-05-17", "2027-05-20", "2027-08-09",
          "2027-10-28"}},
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
    EXPECT_TRUE(sgx.is_business_day(Date(31, M::December, 2027)));
    EXPECT_FATAL((void)sgx.is_business_day(Date(1, M::January, 2028)),
                 "Singapore public/lunar holidays are tabulated only through 2027; year 2028 is beyond the "
                 "supported horizon");
}

TEST(Singapore, WeekendIsSaturdayAndSundayThroughTheHorizon) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Singapore::make(), Singapore::LAST_TABULATED_YEAR);
}

}  // namespace singapore_test
}  // namespace orvane
