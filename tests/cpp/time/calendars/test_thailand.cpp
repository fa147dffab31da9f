#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/time/calendars/thailand.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/test_support.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace thailand_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Thailand, Name) { EXPECT_EQ(Thailand::make().name(), "Thailand stock exchange"); }

TEST(Thailand, Holidays2024) {
    // 31 December 2023 is a Sunday (Tuesday 2 January), 6 April a Saturday
    // (Monday 8 April), 13 and 14 April a weekend.
    EXPECT_EQ(weekday_holidays(Thailand::make(), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-01-02", "2024-02-26", "2024-04-08", "2024-04-12", "2024-04-15",
                                        "2024-04-16", "2024-05-01", "2024-05-06", "2024-05-22", "2024-06-03",
                                        "2024-07-22", "2024-07-29", "2024-08-12", "2024-10-14", "2024-10-23",
                                        "2024-12-05", "2024-12-10", "2024-12-31"}));
}

TEST(Thailand, BusinessDays) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(13, M::April, 2020), true},  // no Songkran in 2020
        {Date(14, M::April, 2020), true},
        {Date(15, M::April, 2020), true},
        {Date(13, M::April, 2021), false},
        {Date(16, M::April, 2021), true},   // a Friday
        {Date(16, M::April, 2019), false},  // a Tuesday
        {Date(3, M::January, 1944), false},  // 1 January is a Saturday
        {Date(11, M::December, 1944), false},  // 10 December is a Sunday
        {Date(22, M::October, 2021), false},  // tabulated
        {Date(25, M::October, 2021), true},   // no Monday substitute in 2021
        {Date(24, M::October, 2022), false},  // 23 October 2022 is a Sunday
        {Date(23, M::October, 2023), false},
        {Date(31, M::December, 2025), false},
        {Date(30, M::December, 2025), true},
        // Songkran's substitute: the first weekday after 15 April when any of
        // 13-15 April falls on a weekend, one day however many do.
        {Date(16, M::April, 2025), false},  // 13 April a Sunday
        {Date(17, M::April, 2025), true},
        {Date(17, M::April, 2023), false},  // 15 April a Saturday
        {Date(18, M::April, 2023), true},
        {Date(16, M::April, 2024), false},  // 13 and 14 April a weekend
        {Date(17, M::April, 2024), true},
        {Date(16, M::April, 2018), false},  // 13 April a Friday, 14 and 15 a weekend
        {Date(17, M::April, 2018), true},
        {Date(16, M::April, 2026), true},   // 13-15 April Monday to Wednesday
        // New Year's Eve on a weekend: the Tuesday after.
        {Date(3, M::January, 2012), false},
        {Date(3, M::January, 2017), false},
        {Date(3, M::January, 2023), false},
        {Date(4, M::January, 2023), true},
        {Date(2, M::January, 2018), false},
        {Date(3, M::January, 2018), true},
        {Date(2, M::January, 2024), false},
        {Date(2, M::January, 2026), true},  // 31 December 2025 a Wednesday
        {Date(20, M::September, 2006), false},  // the day after the coup, a declared bank holiday
        {Date(21, M::September, 2006), true},
    };
    const Calendar set = Thailand::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(set.is_business_day(c.date), c.business) << iso(c.date);
    }
}

// The lunar and royal holidays of 2026 and 2027.
TEST(Thailand, TabulatedClosings) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(3, M::March, 2026), false},  // Makha Bucha
        {Date(1, M::June, 2026), false},  // Visakha Bucha on a Sunday
        {Date(29, M::July, 2026), false},
        {Date(22, M::February, 2027), false},  // Makha Bucha on a Saturday
        {Date(20, M::May, 2027), false},  // Visakha Bucha
        {Date(19, M::July, 2027), false},
        {Date(28, M::July, 2027), false},  // the King's birthday
        {Date(31, M::December, 2027), false},  // New Year's Eve
        {Date(30, M::December, 2027), true},
    };
    const Calendar cal = Thailand::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

// The substitutes read one way in every year of the table: the first weekday
// after 15 April when any Songkran day falls on a weekend (no Songkran in
// 2020), and the Tuesday after New Year's Eve on a weekend.
TEST(Thailand, SubstitutesCloseInEveryYear) {
    const Calendar set = Thailand::make();
    auto weekend = [](Date d) { return d.weekday() == Weekday::Saturday || d.weekday() == Weekday::Sunday; };
    for (std::int32_t y = Thailand::FIRST_TABULATED_YEAR; y <= Thailand::LAST_TABULATED_YEAR; ++y) {
        const Date eve(31, M::December, y - 1);
        if (weekend(eve)) {
            const Date tuesday = eve + (eve.weekday() == Weekday::Saturday ? 3 : 2);
            EXPECT_FALSE(set.is_business_day(tuesday)) << "New Year's Eve's substitute, " << iso(tuesday);
        }
        if (y == 2020) continue;
        bool on_weekend = false;
        for (std::int32_t day = 13; day <= 15; ++day) on_weekend = on_weekend || weekend(Date(day, M::April, y));
        Date next(16, M::April, y);
        while (weekend(next)) next = next + 1;
        EXPECT_EQ(set.is_business_day(next), !on_weekend) << "the day after Songkran, " << iso(next);
    }
}

// The Cabinet's bridge days on which the banks closed close the exchange in
// every year of the table; 2 January 2009 and 29 December 2023 are among them.
TEST(Thailand, BridgeDaysCloseInEveryYear) {
    const Calendar set = Thailand::make();
    market_calendar_test::expect_bridge_days_close(set, thailand::bridge_days());
    std::vector<std::string> listed;
    for (const HolidayDate& h : thailand::bridge_days())
        listed.push_back(iso(Date(h.day, static_cast<Month>(h.month), h.year)));
    for (const char* day : {"2009-01-02", "2013-12-30", "2023-12-29", "2024-04-12"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), day), listed.end()) << day;
}

TEST(Thailand, Horizon) {
    EXPECT_FATAL((void)Thailand::make().is_business_day(Date(1, M::January, 2028)),
                 "Thailand public/lunar holidays are tabulated only through 2027; year 2028 is beyond the "
                 "supported horizon");
}

TEST(Thailand, WeekendIsSaturdayAndSundayThroughTheHorizon) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Thailand::make(), Thailand::LAST_TABULATED_YEAR);
}

}  // namespace thailand_test
}  // namespace orvane
