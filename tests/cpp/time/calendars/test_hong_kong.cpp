#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/hong_kong.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/test_support.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace hongkong_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(HongKong, Name) { EXPECT_EQ(HongKong::make().name(), "Hong Kong stock exchange"); }

TEST(HongKong, HolidayLists) {
    const struct Case {
        std::int32_t year;
        std::vector<std::string> holidays;
    } cases[] = {
        {2024,
         {"2024-01-01", "2024-02-12", "2024-02-13", "2024-03-29", "2024-04-01", "2024-04-04", "2024-05-01",
          "2024-05-15", "2024-06-10", "2024-07-01", "2024-09-18", "2024-10-01", "2024-10-11", "2024-12-25",
          "2024-12-26"}},
        // Sunday 1 January moves to Monday; Christmas has no recurring substitute.
        {1989,
         {"1989-01-02", "1989-03-24", "1989-03-27", "1989-05-01", "1989-10-02", "1989-12-25", "1989-12-26"}},
        // Christmas 2016 is a Sunday: Tuesday 27 December comes from the table.
        {2016,
         {"2016-01-01", "2016-02-08", "2016-02-09", "2016-02-10", "2016-03-25", "2016-03-28", "2016-04-04",
          "2016-05-02", "2016-06-09", "2016-07-01", "2016-09-16", "2016-10-10", "2016-12-26", "2016-12-27"}},
    };
    const Calendar hkex = HongKong::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(weekday_holidays(hkex, c.year), c.holidays) << c.year;
    }
}

// Lunar closings and the substitutes of holidays on a weekend.
TEST(HongKong, TabulatedClosings) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(13, M::May, 2019), false},  // the Buddha's birthday on a Sunday
        {Date(6, M::April, 2021), false},  // Ching Ming on a Sunday, Easter Monday next
        {Date(27, M::December, 2021), false},  // Christmas on a Saturday
        {Date(27, M::December, 2022), false},  // Christmas on a Sunday
        {Date(27, M::December, 2010), false},
        {Date(27, M::December, 2004), false},
        {Date(27, M::December, 2005), false},
        {Date(10, M::May, 2012), true},  // the Buddha's birthday of 2012 fell on Saturday 28 April
        {Date(2, M::October, 2012), false},
        {Date(17, M::February, 2026), false},  // Lunar New Year
        {Date(7, M::April, 2026), false},
        {Date(25, M::May, 2026), false},
        {Date(19, M::October, 2026), false},
        {Date(8, M::February, 2027), false},
        {Date(9, M::February, 2027), false},  // Lunar New Year's second day on a Sunday
        {Date(10, M::February, 2027), true},
        {Date(16, M::September, 2027), false},
        {Date(27, M::December, 2027), false},  // Christmas on a Saturday
        {Date(31, M::December, 2027), true},
    };
    const Calendar cal = HongKong::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

TEST(HongKong, Horizon) {
    const Calendar hkex = HongKong::make();
    EXPECT_TRUE(hkex.is_business_day(Date(31, M::December, 2027)));
    EXPECT_FATAL((void)hkex.is_business_day(Date(1, M::January, 2028)),
                 "Hong Kong public/lunar holidays are tabulated only through 2027; year 2028 is beyond the "
                 "supported horizon");
}

TEST(HongKong, WeekendIsSaturdayAndSundayThroughTheHorizon) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(HongKong::make(), HongKong::LAST_TABULATED_YEAR);
}

}  // namespace hongkong_test
}  // namespace orvane
