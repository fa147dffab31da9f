/*
 * Checks the Romanian public calendar and the Bucharest exchange calendar, which give the same
 * closures in 2024 but differed at the end of 2014. Movable feasts follow Orthodox Easter, so
 * several rows set an Orthodox date against the Western one or against a year before the feast was
 * a day off. Tables without a market column are run against both calendars, which holds the shared
 * rules equal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/romania.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace romania_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using romania::Market;
using M = Month;

TEST(Romania, MarketNames) {
    EXPECT_EQ(Romania::make(Market::Public).name(), "Romania");
    EXPECT_EQ(Romania::make(Market::Bvb).name(), "Bucharest stock exchange");
}

// Orthodox Easter 2024 was on 5 May.
TEST(Romania, Holidays2024) {
    // Holidays on a weekend drop out and give no Monday: 6 and 7 January, 1 June, 30 November and
    // 1 December 2024 all fell on one, and neither 8 January nor 2 December is listed. Orthodox
    // Easter on 5 May puts Good Friday on the 3rd, Easter Monday on the 6th and Whit Monday, 50
    // days after Easter, on 24 June.
    const std::vector<std::string> expected = {"2024-01-01", "2024-01-02", "2024-01-24", "2024-05-01",
                                               "2024-05-03", "2024-05-06", "2024-06-24", "2024-08-15",
                                               "2024-12-25", "2024-12-26"};
    EXPECT_EQ(weekday_holidays(Romania::make(Market::Public), 2024), expected);
    EXPECT_EQ(weekday_holidays(Romania::make(Market::Bvb), 2024), expected);
}

TEST(Romania, BusinessDaysByMarket) {
    constexpr Market P = Market::Public, B = Market::Bvb;
    // 1 June 2026 is reached by two rules, since Orthodox Easter on 12 April plus 50 days is also
    // 1 June. The 2017 row isolates Children's Day, as Whit Monday was 5 June that year. The
    // exchange closed on 24 and 31 December 2014 while the public calendar stayed open, and by 24
    // December 2015 it was open too.
    const struct Case {
        Date date;
        Market market;
        bool business;
    } cases[] = {
        {Date(13, M::April, 2026), P, false},  // Orthodox Easter Monday
        {Date(6, M::April, 2026), P, true},    // Western Easter Monday
        {Date(1, M::June, 2017), P, false},    // Children's Day, from 2017
        {Date(1, M::June, 2016), P, true},
        {Date(1, M::June, 2026), P, false},    // Orthodox Whit Monday and Children's Day
        {Date(24, M::December, 2014), B, false},
        {Date(31, M::December, 2014), B, false},
        {Date(24, M::December, 2014), P, true},
        {Date(31, M::December, 2014), P, true},
        {Date(24, M::December, 2015), B, true},
        {Date(1, M::December, 2025), B, false},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const Calendar cal = Romania::make(c.market);
        // Rows mix markets, so the message names the calendar as well as the date.
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << cal.name() << " on " << iso(c.date);
    }
}

TEST(Romania, WeekendIsSaturdayAndSunday) {
    for (const Market m : {Market::Public, Market::Bvb})
        market_calendar_test::expect_saturday_sunday_weekend_everywhere(Romania::make(m));
}

TEST(Romania, HolidaysInTheYearsTheyHeld) {
    // A holiday counts only from the year it came into force, so older dates must stay open:
    // Orthodox Good Friday is a business day on 14 April 2017 but closes on 6 April 2018. The
    // dates are weekdays, so an open answer is possible for each.
    const market_calendar_test::DayCase cases[] = {
        {Date(24, M::January, 2017), false},  // Unification Day from 2017
        {Date(24, M::January, 2014), true},
        {Date(15, M::August, 2008), true},  // Assumption from 2009
        {Date(15, M::August, 2011), false},
        {Date(30, M::November, 2012), false},  // Saint Andrew from 2012
        {Date(30, M::November, 2011), true},
        {Date(16, M::June, 2008), false},  // Orthodox Whit Monday from 2008
        {Date(4, M::June, 2007), true},
        {Date(6, M::April, 2018), false},  // Orthodox Good Friday from 2018
        {Date(14, M::April, 2017), true},
        {Date(3, M::May, 2024), false},
        {Date(6, M::January, 2025), false},  // Epiphany and Saint John from 2024
        {Date(7, M::January, 2025), false},
        {Date(6, M::January, 2023), true},
    };
    for (const Market m : {Market::Public, Market::Bvb})
        market_calendar_test::expect_business_days(Romania::make(m), cases);
}

}  // namespace romania_test
}  // namespace orvane
