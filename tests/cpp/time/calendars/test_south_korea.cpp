#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/south_korea.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/test_support.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace southkorea_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(SouthKorea, Names) {
    EXPECT_EQ(SouthKorea::make(southkorea::Market::Settlement).name(), "South-Korean settlement");
    EXPECT_EQ(SouthKorea::make(southkorea::Market::Krx).name(), "South-Korea exchange");
}

TEST(SouthKorea, Holidays2024) {
    const std::vector<std::string> settlement{
        "2024-01-01", "2024-02-09", "2024-02-12", "2024-03-01", "2024-04-10", "2024-05-01", "2024-05-06",
        "2024-05-15", "2024-06-06", "2024-08-15", "2024-09-16", "2024-09-17", "2024-09-18", "2024-10-01",
        "2024-10-03", "2024-10-09", "2024-12-25"};
    EXPECT_EQ(weekday_holidays(SouthKorea::make(southkorea::Market::Settlement), 2024), settlement);
    std::vector<std::string> krx = settlement;
    krx.push_back("2024-12-31");
    EXPECT_EQ(weekday_holidays(SouthKorea::make(southkorea::Market::Krx), 2024), krx);
}

// The table's first year with elections: the local elections of 13 June,
// the World Cup day off of 1 July and the presidential election of 19
// December; Buddha's Birthday (19 May) is a Sunday.
TEST(SouthKorea, Holidays2002) {
    EXPECT_EQ(SouthKorea::FIRST_TABULATED_YEAR, 2000);
    const std::vector<std::string> settlement{
        "2002-01-01", "2002-02-11", "2002-02-12", "2002-02-13", "2002-03-01", "2002-04-05", "2002-05-01",
        "2002-06-06", "2002-06-13", "2002-07-01", "2002-07-17", "2002-08-15", "2002-09-20", "2002-10-03",
        "2002-12-19", "2002-12-25"};
    EXPECT_EQ(weekday_holidays(SouthKorea::make(southkorea::Market::Settlement), 2002), settlement);
    std::vector<std::string> krx = settlement;
    krx.push_back("2002-12-31");
    EXPECT_EQ(weekday_holidays(SouthKorea::make(southkorea::Market::Krx), 2002), krx);
}

TEST(SouthKorea, BusinessDays) {
    const struct Case {
        Date date;
        bool settlement;
        bool krx;
    } cases[] = {
        {Date(31, M::December, 2021), true, false},  // a Friday
        {Date(30, M::December, 2021), true, true},
        {Date(30, M::December, 2022), true, false},  // 31 December 2022 is a Saturday
        {Date(29, M::December, 2023), true, false},  // 31 December 2023 is a Sunday: the 29th is a Friday
        {Date(6, M::May, 2016), false, false},  // temporary holidays
        {Date(2, M::October, 2017), false, false},
        {Date(3, M::March, 2025), false, false},     // 1 March 2025 is a Saturday
        {Date(3, M::June, 2025), false, false},      // presidential election
        {Date(3, M::June, 2026), false, false},      // local elections
        {Date(3, M::March, 2014), true, true},       // no substitute before 2022
        {Date(7, M::May, 2018), false, false},       // 5 May 2018 is a Saturday
        {Date(16, M::August, 2021), false, false},   // 15 August 2021 is a Sunday
        {Date(4, M::October, 2021), false, false},   // 3 October 2021 is a Sunday
        {Date(11, M::October, 2021), false, false},  // 9 October 2021 is a Saturday
        {Date(9, M::October, 2012), true, true},     // Hangul Day only from 2013
        {Date(26, M::December, 2022), true, true},   // no Christmas substitute before 2023
        {Date(25, M::December, 2023), false, false},
        {Date(5, M::April, 2005), false, false},     // Arbor Day
        {Date(5, M::April, 2006), true, true},
        {Date(17, M::July, 2007), false, false},     // Constitution Day
        {Date(17, M::July, 2008), true, true},
        {Date(30, M::May, 2050), false, false},
        {Date(30, M::December, 2050), true, false},  // a Friday before Saturday 31 December
    };
    const Calendar settlement = SouthKorea::make(southkorea::Market::Settlement);
    const Calendar krx = SouthKorea::make(southkorea::Market::Krx);
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(settlement.is_business_day(c.date), c.settlement) << iso(c.date);
        EXPECT_EQ(krx.is_business_day(c.date), c.krx) << iso(c.date);
    }
}

TEST(SouthKorea, RefusesDatesAfter2050) {
    for (const auto market : {southkorea::Market::Settlement, southkorea::Market::Krx}) {
        EXPECT_FATAL((void)SouthKorea::make(market).is_business_day(Date(1, M::January, 2051)),
                     "South Korea public/lunar holidays are tabulated only through 2050; year 2051 is beyond the "
                     "supported horizon");
    }
}

TEST(SouthKorea, WeekendIsSaturdayAndSundayThroughTheHorizon) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(SouthKorea::make(southkorea::Market::Settlement), SouthKorea::LAST_TABULATED_YEAR);
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(SouthKorea::make(southkorea::Market::Krx), SouthKorea::LAST_TABULATED_YEAR);
}

// Constitution Day until 2007 and again from 2026, with its substitute.
TEST(SouthKorea, ConstitutionDayInTheYearsItHeld) {
    const market_calendar_test::DayCase cases[] = {
        {Date(17, M::July, 2007), false},
        {Date(17, M::July, 2008), true},
        {Date(17, M::July, 2025), true},
        {Date(17, M::July, 2026), false},
        {Date(19, M::July, 2027), false},  // 17 July on a Saturday
        {Date(20, M::July, 2027), true},
    };
    for (const auto m : {southkorea::Market::Settlement, southkorea::Market::Krx})
        market_calendar_test::expect_business_days(SouthKorea::make(m), cases);
}

// The temporary holidays close both markets in every year of the list.
TEST(SouthKorea, TemporaryHolidaysCloseBothMarketsInEveryYear) {
    const Calendar settlement = SouthKorea::make(southkorea::Market::Settlement);
    const Calendar krx = SouthKorea::make(southkorea::Market::Krx);
    for (const HolidayDate& h : southkorea::temporary_holidays()) {
        const Date d(h.day, static_cast<Month>(h.month), h.year);
        EXPECT_FALSE(settlement.is_weekend_on(d)) << iso(d);
        EXPECT_FALSE(settlement.is_business_day(d)) << iso(d);
        EXPECT_FALSE(krx.is_business_day(d)) << iso(d);
    }
}

}  // namespace southkorea_test
}  // namespace orvane
