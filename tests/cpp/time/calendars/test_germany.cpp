/*
 * Checks the five German calendars side by side. Each market's name and weekday closings of 2024
 * are compared with literals, and a table gives the expected state of single dates in all five
 * markets at once. A scan of the full date range then holds Frankfurt and Xetra to identical
 * business days, which samples alone could not show. The list of markets below drives both the
 * table and the weekend test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/germany.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace germany_test {

using germany::Market;
using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

// The order must match the columns of the table in BusinessDaysByMarket, because one index reads
// both arrays. A new market needs a new column there and a higher loop bound; inserting one in the
// middle would shift the expectations of those after it.
constexpr Market ALL_MARKETS[] = {Market::Settlement, Market::FrankfurtStockExchange, Market::Xetra, Market::Eurex,
                                  Market::Euwax};

TEST(Germany, MarketNames) {
    EXPECT_EQ(Germany::make(Market::Settlement).name(), "German settlement");
    EXPECT_EQ(Germany::make(Market::FrankfurtStockExchange).name(), "Frankfurt stock exchange");
    EXPECT_EQ(Germany::make(Market::Xetra).name(), "Xetra");
    EXPECT_EQ(Germany::make(Market::Eurex).name(), "Eurex");
    EXPECT_EQ(Germany::make(Market::Euwax).name(), "Euwax");
}

TEST(Germany, Holidays2024) {
    // Frankfurt and Xetra share this list, as they must agree on every date.
    const std::vector<std::string> exchange = {"2024-01-01", "2024-03-29", "2024-04-01", "2024-05-01",
                                               "2024-12-24", "2024-12-25", "2024-12-26", "2024-12-31"};
    // Settlement adds Ascension, Whit Monday, Corpus Christi and 3 October to the exchange
    // closings, but stays open on 31 December.
    EXPECT_EQ(weekday_holidays(Germany::make(Market::Settlement), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-03-29", "2024-04-01", "2024-05-01", "2024-05-09",
                                        "2024-05-20", "2024-05-30", "2024-10-03", "2024-12-24", "2024-12-25",
                                        "2024-12-26"}));
    EXPECT_EQ(weekday_holidays(Germany::make(Market::FrankfurtStockExchange), 2024), exchange);
    EXPECT_EQ(weekday_holidays(Germany::make(Market::Xetra), 2024), exchange);
    EXPECT_EQ(weekday_holidays(Germany::make(Market::Eurex), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-03-29", "2024-04-01", "2024-05-01", "2024-12-24",
                                        "2024-12-25", "2024-12-26", "2024-12-31"}));
    // Euwax closes on Whit Monday, 50 days after Easter Sunday (31 March to 20 May), and stays
    // open on 31 December, unlike the other three trading venues.
    EXPECT_EQ(weekday_holidays(Germany::make(Market::Euwax), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-03-29", "2024-04-01", "2024-05-01", "2024-05-20",
                                        "2024-12-24", "2024-12-25", "2024-12-26"}));
}

TEST(Germany, BusinessDaysByMarket) {
    // Columns: Settlement, Frankfurt, Xetra, Eurex, Euwax.
    const struct Case {
        Date date;
        // One flag per market, true for a business day. The two rows for 31 October show a closing
        // for one year: 2017 is shut for settlement, and 2018, also a weekday, is open everywhere.
        // 2 January 2024 is a plain Tuesday on which no market may close.
        bool business[5];
    } cases[] = {
        {Date(3, M::October, 2024), {false, true, true, true, true}},   // Day of German Unity
        {Date(20, M::May, 2024), {false, true, true, true, false}},     // Whit Monday
        {Date(31, M::December, 2024), {true, false, false, false, true}},  // New Year's Eve
        {Date(31, M::December, 1987), {true, false, false, false, true}},  // the DAX base is 30 December
        {Date(31, M::October, 2017), {false, true, true, true, true}},    // Reformation Day's 500th
        {Date(31, M::October, 2018), {true, true, true, true, true}},
        {Date(9, M::May, 2024), {false, true, true, true, true}},       // Ascension
        {Date(30, M::May, 2024), {false, true, true, true, true}},      // Corpus Christi
        {Date(18, M::April, 2025), {false, false, false, false, false}},  // Good Friday
        {Date(24, M::December, 2025), {false, false, false, false, false}},
        {Date(2, M::January, 2024), {true, true, true, true, true}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        // The bound equals the length of both ALL_MARKETS and the row's flags.
        for (int m = 0; m < 5; ++m) {
            const Calendar cal = Germany::make(ALL_MARKETS[m]);
            EXPECT_EQ(cal.is_business_day(c.date), c.business[m]) << cal.name() << " on " << iso(c.date);
        }
    }
}

TEST(Germany, FrankfurtAndXetraAgreeOnEveryDate) {
    const Calendar frankfurt = Germany::make(Market::FrankfurtStockExchange);
    const Calendar xetra = Germany::make(Market::Xetra);
    // Differing dates are gathered and compared once with an empty list, so a broken rule gives
    // one failure that names the dates instead of a separate failure for each day.
    std::vector<std::string> diffs;
    for (std::int32_t s = Date::MIN_SERIAL; s <= Date::MAX_SERIAL; ++s) {
        const Date d = Date::from_serial(s);
        if (frankfurt.is_business_day(d) != xetra.is_business_day(d)) diffs.push_back(iso(d));
    }
    EXPECT_EQ(diffs, std::vector<std::string>{});
}

TEST(Germany, WeekendIsSaturdayAndSunday) {
    // The weekend check runs for each market, since each one is built as its own calendar.
    for (const Market m : ALL_MARKETS) market_calendar_test::expect_saturday_sunday_weekend_everywhere(Germany::make(m));
}

}  // namespace germany_test
}  // namespace orvane
