/*
 * Checks the Austrian settlement and Vienna exchange calendars, which share some holidays and
 * differ on others. The 2024 lists fix a full year for each market, and the dated rows then probe
 * the first and last years of a holiday and the days on which the markets part. Each row carries
 * its own market, so the calendar is made per row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/austria.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace austria_test {

using austria::Market;
using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Austria, MarketNames) {
    EXPECT_EQ(Austria::make(Market::Settlement).name(), "Austrian settlement");
    EXPECT_EQ(Austria::make(Market::Exchange).name(), "Vienna stock exchange");
}

// Easter 2024 is 31 March, which puts Ascension (39 days later) on 9 May, Whit Monday (50) on 20
// May and Corpus Christi (60) on 30 May. National Day is in neither list because 26 October 2024
// is a Saturday.
TEST(Austria, Holidays2024) {
    EXPECT_EQ(weekday_holidays(Austria::make(Market::Settlement), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-04-01", "2024-05-01", "2024-05-09", "2024-05-20",
                                        "2024-05-30", "2024-08-15", "2024-11-01", "2024-12-25", "2024-12-26"}));
    EXPECT_EQ(weekday_holidays(Austria::make(Market::Exchange), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-03-29", "2024-04-01", "2024-05-01", "2024-05-20",
                                        "2024-12-24", "2024-12-25", "2024-12-26", "2024-12-31"}));
}

// The rows that bracket a holiday's span, such as 12 November in 1918, 1919, 1934 and 1935, all
// fall on weekdays. On a weekend the date would be closed anyway and would prove nothing about the
// span.
TEST(Austria, BusinessDaysByMarket) {
    constexpr Market S = Market::Settlement, E = Market::Exchange;
    const struct Case {
        Date date;
        Market market;
        bool business;
    } cases[] = {
        {Date(26, M::October, 1966), S, true},  // National Day, from 1967
        {Date(26, M::October, 1967), S, false},
        {Date(26, M::October, 1967), E, false},
        {Date(26, M::October, 1966), E, true},
        {Date(12, M::November, 1934), S, false},  // Republic Day, 1919 to 1934
        {Date(12, M::November, 1934), E, false},
        {Date(12, M::November, 1935), S, true},
        {Date(12, M::November, 1918), S, true},
        {Date(12, M::November, 1919), S, false},
        {Date(19, M::June, 2025), S, false},  // Corpus Christi
        {Date(19, M::June, 2025), E, true},
        {Date(29, M::May, 2025), S, false},   // Ascension
        {Date(29, M::May, 2025), E, true},
        {Date(9, M::June, 2025), E, false},   // Whit Monday
        {Date(8, M::December, 2025), S, false},
        {Date(8, M::December, 2025), E, true},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        // The market changes from row to row, and its name goes into the failure message to tell
        // apart rows that share a date.
        const Calendar cal = Austria::make(c.market);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << cal.name() << " on " << iso(c.date);
    }
}

TEST(Austria, WeekendIsSaturdayAndSunday) {
    for (const Market m : {Market::Settlement, Market::Exchange})
        market_calendar_test::expect_saturday_sunday_weekend_everywhere(Austria::make(m));
}

}  // namespace austria_test
}  // namespace orvane
