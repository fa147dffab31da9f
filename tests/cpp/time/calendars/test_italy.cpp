/*
 * Checks that the two calendars built by Italy::make, one per Market value, differ where they
 * should. Two tests compare a whole year's weekday closures with literal lists, others probe
 * chosen dates in tables, and one scans the whole supported range of years. Helpers from
 * market_calendar_test list closures, format dates and run the shared weekend check, so the tests
 * here mainly supply dates and expected answers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/italy.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace italy_test {

using italy::Market;
using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Italy, MarketNames) {
    EXPECT_EQ(Italy::make(Market::Settlement).name(), "Italian settlement");
    EXPECT_EQ(Italy::make(Market::Exchange).name(), "Milan stock exchange");
}

TEST(Italy, Holidays2024) {
    // Only closures that fall on a weekday are listed. 6 January 2024 is a Saturday and 8 December
    // 2024 a Sunday, so neither appears, though the table in BusinessDaysByMarket has both closing
    // settlement in 2025.
    EXPECT_EQ(weekday_holidays(Italy::make(Market::Settlement), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-04-01", "2024-04-25", "2024-05-01", "2024-08-15",
                                        "2024-11-01", "2024-12-25", "2024-12-26"}));
    // The exchange trades on 25 April and 1 November, but closes on Good Friday (29 March), 24
    // December and 31 December, when settlement is open.
    EXPECT_EQ(weekday_holidays(Italy::make(Market::Exchange), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-03-29", "2024-04-01", "2024-05-01", "2024-08-15",
                                        "2024-12-24", "2024-12-25", "2024-12-26", "2024-12-31"}));
}

TEST(Italy, BusinessDaysByMarket) {
    constexpr Market S = Market::Settlement, E = Market::Exchange;
    // Rows mostly come in pairs that change one thing, either the market on a fixed date or the
    // year on a fixed day, so a failing row points to the rule at fault.
    const struct Case {
        Date date;
        Market market;
        bool business;
    } cases[] = {
        {Date(2, M::June, 2001), S, false},  // Republic Day, from 2001 (law 336 of 2000)
        {Date(2, M::June, 2000), S, true},   // kept on the first Sunday of June
        {Date(2, M::June, 1999), S, true},
        {Date(31, M::December, 1999), S, false},
        {Date(31, M::December, 2001), S, true},
        {Date(31, M::December, 2001), E, false},
        {Date(31, M::December, 1999), E, false},
        {Date(31, M::December, 2025), E, false},
        {Date(25, M::April, 2025), S, false},  // Liberation Day
        {Date(25, M::April, 2025), E, true},
        {Date(6, M::January, 2025), S, false},
        {Date(6, M::January, 2025), E, true},
        {Date(8, M::December, 2025), S, false},
        {Date(8, M::December, 2025), E, true},
        {Date(18, M::April, 2025), E, false},  // Good Friday
        {Date(18, M::April, 2025), S, true},
        {Date(17, M::March, 2011), S, false},  // 150 years of unification; the exchange traded
        {Date(17, M::March, 2011), E, true},
        {Date(17, M::March, 2010), S, true},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const Calendar cal = Italy::make(c.market);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << cal.name() << " on " << iso(c.date);
    }
}

// Every 31 December off the weekend closes the exchange; settlement closed on
// it in 1999 only.
TEST(Italy, NewYearsEveOverTheYears) {
    const Calendar settlement = Italy::make(Market::Settlement);
    const Calendar exchange = Italy::make(Market::Exchange);
    std::vector<std::string> settlement_closed, exchange_open;
    for (std::int32_t y = Date::MIN_YEAR; y <= Date::MAX_YEAR; ++y) {
        const Date d(31, M::December, y);
        // The exchange's weekend test serves for both calendars because both have a Saturday and
        // Sunday weekend. Without this skip, weekend dates would flood settlement_closed. 31
        // December 1999 was a Friday, so it gets through.
        if (exchange.is_weekend_on(d)) continue;
        if (!settlement.is_business_day(d)) settlement_closed.push_back(iso(d));
        if (exchange.is_business_day(d)) exchange_open.push_back(iso(d));
    }
    // Comparing collected lists makes a failure print the offending dates.
    EXPECT_EQ(settlement_closed, std::vector<std::string>{"1999-12-31"});
    EXPECT_EQ(exchange_open, std::vector<std::string>{});
}

TEST(Italy, WeekendIsSaturdayAndSunday) {
    for (const Market m : {Market::Settlement, Market::Exchange})
        market_calendar_test::expect_saturday_sunday_weekend_everywhere(Italy::make(m));
}

TEST(Italy, SaintFrancisFrom2026) {
    // 4 October falls on a Saturday in 2025 and a Sunday in 2026, so Monday 4 October 2027 is the
    // first weekday on which the new holiday shows.
    const market_calendar_test::DayCase settlement[] = {
        {Date(4, M::October, 2024), true},
        {Date(4, M::October, 2027), false},
    };
    market_calendar_test::expect_business_days(Italy::make(Market::Settlement), settlement);
    const market_calendar_test::DayCase exchange[] = {{Date(4, M::October, 2027), true}};
    market_calendar_test::expect_business_days(Italy::make(Market::Exchange), exchange);
}

}  // namespace italy_test
}  // namespace orvane
