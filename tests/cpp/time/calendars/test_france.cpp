/*
 * Checks the two French calendars, settlement and exchange, which differ in more than their names.
 * Settlement is compared with whole lists of closings in three years, the exchange with one, and a
 * table then asks each market about single dates. Some dates are put to both markets, since a
 * closing of one can be a business day of the other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/france.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace france_test {

using france::Market;
using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(France, MarketNames) {
    EXPECT_EQ(France::make(Market::Settlement).name(), "French settlement");
    EXPECT_EQ(France::make(Market::Exchange).name(), "Paris stock exchange");
}

// Ascension and Whit Monday move with Easter: in 2027 they fall on 6 and
// 17 May, and 10 and 21 May are ordinary days.
TEST(France, SettlementHolidaysByYear) {
    // Three years are needed because a fixed holiday vanishes from the list when it falls on a
    // weekend. 14 July is a Saturday in 2018 and a Sunday in 2024, so the 2027 row is the one that
    // shows it, while 1 May, 8 May, 15 August and 25 December are missing from 2027. 10 and 21 May
    // are the Ascension and Whit Monday of 2018.
    const struct {
        std::int32_t year;
        std::vector<std::string> holidays;
    } cases[] = {
        {2027,
         {"2027-01-01", "2027-03-29", "2027-05-06", "2027-05-17", "2027-07-14", "2027-11-01", "2027-11-11"}},
        {2024,
         {"2024-01-01", "2024-04-01", "2024-05-01", "2024-05-08", "2024-05-09", "2024-05-20", "2024-08-15",
          "2024-11-01", "2024-11-11", "2024-12-25"}},
        {2018,
         {"2018-01-01", "2018-04-02", "2018-05-01", "2018-05-08", "2018-05-10", "2018-05-21", "2018-08-15",
          "2018-11-01", "2018-12-25"}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(weekday_holidays(France::make(Market::Settlement), c.year), c.holidays) << c.year;
    }
}

// Unlike settlement, the exchange closes on Good Friday and 26 December, and it trades on 8 May,
// Ascension, Whit Monday, 15 August and both November holidays.
TEST(France, ExchangeHolidays2024) {
    EXPECT_EQ(weekday_holidays(France::make(Market::Exchange), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-03-29", "2024-04-01", "2024-05-01", "2024-12-25",
                                        "2024-12-26"}));
}

TEST(France, BusinessDaysByMarket) {
    constexpr Market S = Market::Settlement, E = Market::Exchange;
    // The two rows for 31 December on the exchange, 2001 and 2025, are both weekdays and fix the
    // change in that closing. 29 March 2024 and 14 July 2025 are asked of both markets with
    // opposite results.
    const struct Case {
        Date date;
        Market market;
        bool business;
    } cases[] = {
        {Date(6, M::May, 2027), S, false},      // Ascension
        {Date(17, M::May, 2027), S, false},     // Whit Monday
        {Date(10, M::May, 2027), S, true},
        {Date(21, M::May, 2027), S, true},
        {Date(8, M::May, 2026), S, false},      // Victory Day, a Friday
        {Date(10, M::May, 2024), S, true},      // the day after Ascension
        {Date(21, M::May, 2024), S, true},      // the day after Whit Monday
        {Date(29, M::March, 2024), E, false},   // Good Friday
        {Date(29, M::March, 2024), S, true},
        {Date(14, M::July, 2025), S, false},
        {Date(14, M::July, 2025), E, true},
        {Date(31, M::December, 2025), E, true},  // Euronext trades, closing early
        {Date(24, M::December, 2024), E, true},
        {Date(31, M::December, 2001), E, false},  // the closings before 2002 are kept
        {Date(26, M::December, 2025), E, false},
        {Date(31, M::December, 2025), S, true},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        // The market changes from row to row, so the calendar is built inside the loop, and its
        // name goes into the failure message.
        const Calendar cal = France::make(c.market);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << cal.name() << " on " << iso(c.date);
    }
}

TEST(France, WeekendIsSaturdayAndSunday) {
    for (const Market m : {Market::Settlement, Market::Exchange})
        market_calendar_test::expect_saturday_sunday_weekend_everywhere(France::make(m));
}

}  // namespace france_test
}  // namespace orvane
