/*
 * Checks the Brazilian settlement and exchange calendars against each other. Full lists for 2024
 * show the year-end days on which only the exchange closes, and dated rows cover holidays that
 * start or stop in a given year, often with a different year for each market. A change to one
 * market's rules should leave the other's expectations as they are.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/brazil.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace brazil_test {

using brazil::Market;
using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Brazil, MarketNames) {
    EXPECT_EQ(Brazil::make(Market::Settlement).name(), "Brazil");
    EXPECT_EQ(Brazil::make(Market::Exchange).name(), "BOVESPA");
}

// The exchange list is the settlement list plus 24 and 31 December. Carnival Monday and Tuesday
// are 48 and 47 days before Easter, 31 March 2024, hence 12 and 13 February.
TEST(Brazil, Holidays2024) {
    EXPECT_EQ(weekday_holidays(Brazil::make(Market::Settlement), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-02-12", "2024-02-13", "2024-03-29", "2024-05-01",
                                        "2024-05-30", "2024-11-15", "2024-11-20", "2024-12-25"}));
    EXPECT_EQ(weekday_holidays(Brazil::make(Market::Exchange), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-02-12", "2024-02-13", "2024-03-29", "2024-05-01",
                                        "2024-05-30", "2024-11-15", "2024-11-20", "2024-12-24", "2024-12-25",
                                        "2024-12-31"}));
}

// For 20 November the exchange closes in 2007, trades in 2023 and closes again in 2024, so its
// rule has a gap, while settlement goes from open in 2023 to closed in 2024. The year-end closing
// moves back to a Friday: 30 December in 2022, 29 December in 2023, with Thursday 29 December 2022
// still trading.
TEST(Brazil, BusinessDaysByMarket) {
    constexpr Market S = Market::Settlement, E = Market::Exchange;
    const struct Case {
        Date date;
        Market market;
        bool business;
    } cases[] = {
        {Date(20, M::November, 2023), E, true},
        {Date(20, M::November, 2023), S, true},
        {Date(20, M::November, 2024), E, false},
        {Date(20, M::November, 2024), S, false},
        {Date(20, M::November, 2007), E, false},
        {Date(20, M::November, 2006), E, true},
        {Date(25, M::January, 2022), E, true},
        {Date(25, M::January, 2021), E, false},
        {Date(25, M::January, 2021), S, true},
        {Date(9, M::July, 2021), E, false},
        {Date(9, M::July, 2024), E, true},
        {Date(30, M::December, 2022), E, false},  // 31 December on a Saturday
        {Date(30, M::December, 2022), S, true},
        {Date(29, M::December, 2022), E, true},
        {Date(29, M::December, 2023), E, false},  // 31 December on a Sunday
        {Date(24, M::December, 2024), S, true},
    };
    // EXPECT_EQ does not stop the loop, so one run reports every failing row, each with its index
    // from the trace.
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const Calendar cal = Brazil::make(c.market);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << cal.name() << " on " << iso(c.date);
    }
}

TEST(Brazil, WeekendIsSaturdayAndSunday) {
    for (const Market m : {Market::Settlement, Market::Exchange})
        market_calendar_test::expect_saturday_sunday_weekend_everywhere(Brazil::make(m));
}

}  // namespace brazil_test
}  // namespace orvane
