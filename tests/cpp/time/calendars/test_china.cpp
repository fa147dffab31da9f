#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/china.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/test_support.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace china_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(China, Names) {
    EXPECT_EQ(China::make(china::Market::Sse).name(), "Shanghai stock exchange");
    EXPECT_EQ(China::make(china::Market::Ib).name(), "China inter bank market");
}

TEST(China, SseHolidays2024) {
    EXPECT_EQ(weekday_holidays(China::make(china::Market::Sse), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-02-09", "2024-02-12", "2024-02-13", "2024-02-14",
                                        "2024-02-15", "2024-02-16", "2024-04-04", "2024-04-05", "2024-05-01",
                                        "2024-05-02", "2024-05-03", "2024-06-10", "2024-09-16", "2024-09-17",
                                        "2024-10-01", "2024-10-02", "2024-10-03", "2024-10-04", "2024-10-07"}));
}

// The interbank market works on these days although the exchange is shut;
// holiday_list leaves out the weekend, so only 9 February drops out of it.
TEST(China, IbHolidays2024) {
    EXPECT_EQ(weekday_holidays(China::make(china::Market::Ib), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-02-12", "2024-02-13", "2024-02-14", "2024-02-15",
                                        "2024-02-16", "2024-04-04", "2024-04-05", "2024-05-01", "2024-05-02",
                                        "2024-05-03", "2024-06-10", "2024-09-16", "2024-09-17", "2024-10-01",
                                        "2024-10-02", "2024-10-03", "2024-10-04", "2024-10-07"}));
}

TEST(China, BusinessDays) {
    const struct Case {
        Date date;
        bool sse;
        bool ib;
    } cases[] = {
        {Date(4, M::February, 2024), false, true},  // working Sunday
        {Date(9, M::February, 2024), false, true},  // the one working weekday
        {Date(18, M::February, 2024), false, true},
        {Date(7, M::April, 2024), false, true},
        {Date(28, M::April, 2024), false, true},
        {Date(11, M::May, 2024), false, true},
        {Date(14, M::September, 2024), false, true},
        {Date(29, M::September, 2024), false, true},
        {Date(12, M::October, 2024), false, true},
        {Date(12, M::February, 2024), false, false},
        {Date(10, M::February, 2024), false, false},  // an ordinary Saturday
        {Date(5, M::February, 2005), false, true},    // first entry of the list
        {Date(10, M::October, 2026), false, true},    // last entry
        // Fixed-date rules of the early years.
        {Date(1, M::January, 1990), false, false},
        {Date(4, M::April, 1990), true, true},  // Qingming is a holiday from 2008
        {Date(4, M::May, 1990), false, false},
        {Date(7, M::May, 1990), false, false},
        {Date(8, M::May, 1990), true, true},
        {Date(1, M::October, 1990), false, false},
        {Date(5, M::October, 1990), false, false},
        {Date(4, M::April, 2005), true, true},
        {Date(9, M::June, 2005), true, true},
        {Date(15, M::September, 2005), true, true},
        {Date(9, M::June, 2008), false, false},  // the Dragon Boat Festival of 2008
        {Date(15, M::September, 2008), false, false},  // Mid-Autumn of 2008, on a Sunday
        {Date(9, M::June, 2009), true, true},
        {Date(15, M::September, 2009), true, true},
        {Date(4, M::April, 2008), false, false},  // Qingming of 2008
        {Date(7, M::May, 2007), false, false},
        {Date(7, M::May, 2008), true, true},
        {Date(31, M::December, 2027), true, true},
    };
    const Calendar sse = China::make(china::Market::Sse);
    const Calendar ib = China::make(china::Market::Ib);
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(sse.is_business_day(c.date), c.sse) << iso(c.date);
        EXPECT_EQ(ib.is_business_day(c.date), c.ib) << iso(c.date);
    }
}

TEST(China, HolidaysOf1990) {
    EXPECT_EQ(weekday_holidays(China::make(china::Market::Sse), 1990),
              (std::vector<std::string>{"1990-01-01", "1990-05-01", "1990-05-02", "1990-05-03", "1990-05-04",
                                        "1990-05-07", "1990-10-01", "1990-10-02", "1990-10-03", "1990-10-04",
                                        "1990-10-05"}));
}

// A working weekend day stays a weekend day of the interbank market.
TEST(China, IbWorkingSundayIsStillWeekend) {
    const Calendar ib = China::make(china::Market::Ib);
    EXPECT_TRUE(ib.is_weekend_on(Date(4, M::February, 2024)));
    EXPECT_FALSE(ib.is_weekend_on(Date(9, M::February, 2024)));
}

// The statutory holidays of 2027.
TEST(China, TabulatedClosings) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(1, M::January, 2027), false},
        {Date(5, M::February, 2027), false},  // Spring Festival
        {Date(12, M::February, 2027), false},
        {Date(15, M::February, 2027), true},
        {Date(5, M::April, 2027), false},
        {Date(9, M::June, 2027), false},
        {Date(15, M::September, 2027), false},
        {Date(7, M::October, 2027), false},
        {Date(8, M::October, 2027), true},
    };
    const Calendar cal = China::make(china::Market::Sse);
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

TEST(China, RefusesDatesAfter2027) {
    for (const auto market : {china::Market::Sse, china::Market::Ib}) {
        EXPECT_FATAL((void)China::make(market).is_business_day(Date(1, M::January, 2028)),
                     "China public/lunar holidays are tabulated only through 2027; year 2028 is beyond the "
                     "supported horizon");
    }
    EXPECT_FATAL((void)china::sse_is_business_day(Date(31, M::December, 2199)),
                 "China public/lunar holidays are tabulated only through 2027; year 2199 is beyond the "
                 "supported horizon");
}

TEST(China, WeekendIsSaturdayAndSundayThroughTheHorizon) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(China::make(china::Market::Sse), China::LAST_TABULATED_YEAR);
}

}  // namespace china_test
}  // namespace orvane
