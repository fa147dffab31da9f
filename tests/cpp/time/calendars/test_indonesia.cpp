#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/indonesia.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/test_support.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace indonesia_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Indonesia, Name) { EXPECT_EQ(Indonesia::make().name(), "Jakarta stock exchange"); }

TEST(Indonesia, HolidayLists) {
    const struct Case {
        std::int32_t year;
        std::vector<std::string> holidays;
    } cases[] = {
        // Ascension Day is Thursday 28 May.
        {1908, {"1908-01-01", "1908-04-17", "1908-05-28", "1908-08-17", "1908-12-25"}},
        // Ascension Day is Thursday 29 May; the two election days closed the exchange.
        {2014,
         {"2014-01-01", "2014-01-14", "2014-01-31", "2014-03-31", "2014-04-09", "2014-04-18", "2014-05-01",
          "2014-05-15", "2014-05-27", "2014-05-29", "2014-07-09", "2014-07-28", "2014-07-29", "2014-07-30",
          "2014-07-31", "2014-08-01", "2014-12-25", "2014-12-26", "2014-12-31"}},
    };
    const Calendar bej = Indonesia::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(weekday_holidays(bej, c.year), c.holidays) << c.year;
    }
}

// Islamic, Buddhist, Hindu, lunar and one-off closings after 2014.
TEST(Indonesia, TabulatedClosings) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(17, M::July, 2015), false},  // Eid al-Fitr
        {Date(20, M::July, 2015), false},  // collective leave
        {Date(4, M::July, 2016), false},
        {Date(1, M::June, 2017), false},  // Pancasila Day
        {Date(1, M::June, 2016), true},
        {Date(17, M::April, 2019), false},  // election day
        {Date(24, M::April, 2023), false},
        {Date(14, M::February, 2024), false},  // election day
        {Date(31, M::March, 2025), false},  // Eid al-Fitr
        {Date(10, M::March, 2027), false},  // Eid al-Fitr
        {Date(17, M::May, 2027), false},  // Eid al-Adha
        {Date(20, M::May, 2027), false},  // Vesak
        {Date(31, M::December, 2027), false},  // year-end closing
        {Date(30, M::December, 2027), true},
    };
    const Calendar cal = Indonesia::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

TEST(Indonesia, Horizon) {
    const Calendar bej = Indonesia::make();
    EXPECT_TRUE(bej.is_business_day(Date(30, M::December, 2027)));
    EXPECT_FATAL((void)bej.is_business_day(Date(1, M::January, 2028)),
                 "Indonesia public holidays are tabulated only through 2027; year 2028 is beyond the supported "
                 "horizon");
}

TEST(Indonesia, WeekendIsSaturdayAndSundayThroughTheHorizon) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Indonesia::make(), Indonesia::LAST_TABULATED_YEAR);
}

}  // namespace indonesia_test
}  // namespace orvane
