/*
 * Checks the Canadian settlement and Toronto exchange calendars. The 2024 lists fix a full year
 * for each market; the dated rows cover the year a holiday begins, the weekday that replaces one
 * lost to a weekend, and the days when settlement closes but the exchange trades. Many dates
 * appear once per market, so that a rule meant for one cannot slip into the other unseen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/canada.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace canada_test {

using canada::Market;
using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Canada, MarketNames) {
    EXPECT_EQ(Canada::make(Market::Settlement).name(), "Canada");
    EXPECT_EQ(Canada::make(Market::Tsx).name(), "TSX");
}

// The settlement list has two days the exchange list lacks: 30 September and 11 November, both
// Mondays in 2024.
TEST(Canada, Holidays2024) {
    EXPECT_EQ(weekday_holidays(Canada::make(Market::Settlement), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-02-19", "2024-03-29", "2024-05-20", "2024-07-01",
                                        "2024-08-05", "2024-09-02", "2024-09-30", "2024-10-14", "2024-11-11",
                                        "2024-12-25", "2024-12-26"}));
    EXPECT_EQ(weekday_holidays(Canada::make(Market::Tsx), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-02-19", "2024-03-29", "2024-05-20", "2024-07-01",
                                        "2024-08-05", "2024-09-02", "2024-10-14", "2024-12-25", "2024-12-26"}));
}

// 30 September closes settlement from 2021 and moves to Monday only from a weekend: in 2021 it is
// a Thursday, so Monday 4 October trades, while in 2023 it is a Saturday and Monday 2 October
// closes. The third Monday of February closes both markets in 2008 (the 18th) but neither in 2007
// (the 19th).
TEST(Canada, BusinessDaysByMarket) {
    // The year-end rows depend on how the two days fall. In 2021 they are Saturday and Sunday, so
    // the closing runs to Tuesday the 28th; in 2022 Christmas is a Sunday and takes Tuesday the
    // 27th; in 2023 both are weekdays and the 27th trades.
    constexpr Market S = Market::Settlement, T = Market::Tsx;
    const struct Case {
        Date date;
        Market market;
        bool business;
    } cases[] = {
        {Date(4, M::October, 2021), S, true},
        {Date(4, M::October, 2021), T, true},
        {Date(30, M::September, 2021), S, false},
        {Date(30, M::September, 2021), T, true},
        {Date(30, M::September, 2020), S, true},   // before 2021
        {Date(2, M::October, 2023), S, false},     // 30 September on a Saturday
        {Date(2, M::October, 2023), T, true},
        {Date(1, M::October, 2029), S, false},     // 30 September on a Sunday
        {Date(2, M::October, 2029), S, true},
        {Date(12, M::November, 2018), S, false},   // 11 November on a Sunday
        {Date(12, M::November, 2018), T, true},
        {Date(18, M::February, 2008), S, false},
        {Date(18, M::February, 2008), T, false},
        {Date(19, M::February, 2007), S, true},
        {Date(19, M::February, 2007), T, true},
        {Date(28, M::December, 2021), S, false},   // Christmas and Boxing Day on the weekend
        {Date(28, M::December, 2021), T, false},
        {Date(27, M::December, 2022), T, false},
        {Date(27, M::December, 2023), T, true},
        {Date(3, M::January, 2022), T, false},     // 1 January on a Saturday
        {Date(3, M::July, 2023), T, false},        // 1 July on a Sunday
        {Date(4, M::July, 2023), T, true},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const Calendar cal = Canada::make(c.market);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << cal.name() << " on " << iso(c.date);
    }
}

// Each market makes its own calendar, so the weekend is checked for both and not inferred from
// one.
TEST(Canada, WeekendIsSaturdayAndSunday) {
    for (const Market m : {Market::Settlement, Market::Tsx})
        market_calendar_test::expect_saturday_sunday_weekend_everywhere(Canada::make(m));
}

}  // namespace canada_test
}  // namespace orvane
