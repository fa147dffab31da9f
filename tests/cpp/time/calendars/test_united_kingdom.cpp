/*
 * Checks the United Kingdom calendar against lists of bank holidays, against single dates chosen
 * around moved and one-off holidays, and against the free function uk_is_business_day over the
 * whole date range. The expected values are literals, so the tables do not lean on the rules under
 * test. Only the settlement market is compared with the yearly lists; the full-range test carries
 * that result over to the other two, which must agree with it on every date.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/time/calendars/united_kingdom.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace unitedkingdom_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using unitedkingdom::Market;
using M = Month;

TEST(UnitedKingdom, MarketNames) {
    // The name is the only thing these tests let differ between the three markets, since their
    // business days must be the same.
    EXPECT_EQ(UnitedKingdom::make(Market::Settlement).name(), "UK settlement");
    EXPECT_EQ(UnitedKingdom::make(Market::Exchange).name(), "London stock exchange");
    EXPECT_EQ(UnitedKingdom::make(Market::Metals).name(), "London metals exchange");
}

// The published bank holidays of England and Wales.
TEST(UnitedKingdom, BankHolidaysByYear) {
    // Holidays stand in date order on the weekday on which they are observed. In 2022, 1 January
    // is a Saturday, so the list starts with Monday 3 January; Christmas is a Sunday, so its
    // substitute is Tuesday 27 December, after Boxing Day on Monday 26.
    const struct {
        std::int32_t year;
        std::vector<std::string> holidays;
    } cases[] = {
        {2024,
         {"2024-01-01", "2024-03-29", "2024-04-01", "2024-05-06", "2024-05-27", "2024-08-26", "2024-12-25",
          "2024-12-26"}},
        {2022,
         {"2022-01-03", "2022-04-15", "2022-04-18", "2022-05-02", "2022-06-02", "2022-06-03", "2022-08-29",
          "2022-09-19", "2022-12-26", "2022-12-27"}},
        {2023,
         {"2023-01-02", "2023-04-07", "2023-04-10", "2023-05-01", "2023-05-08", "2023-05-29", "2023-08-28",
          "2023-12-25", "2023-12-26"}},
        {2020,
         {"2020-01-01", "2020-04-10", "2020-04-13", "2020-05-08", "2020-05-25", "2020-08-31", "2020-12-25",
          "2020-12-28"}},
        // the silver jubilee: the spring holiday moved from 30 May to 6 June, and 7 June
        {1977,
         {"1977-01-03", "1977-04-08", "1977-04-11", "1977-05-02", "1977-06-06", "1977-06-07", "1977-08-29",
          "1977-12-26", "1977-12-27"}},
        // the royal wedding of 29 July
        {1981,
         {"1981-01-01", "1981-04-17", "1981-04-20", "1981-05-04", "1981-05-25", "1981-07-29", "1981-08-31",
          "1981-12-25", "1981-12-28"}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        // Whole lists are compared, so an extra holiday fails the row just as a missing one does.
        EXPECT_EQ(weekday_holidays(UnitedKingdom::make(Market::Settlement), c.year), c.holidays) << c.year;
    }
}

TEST(UnitedKingdom, BusinessDays) {
    // Some rows pin a moved holiday from both sides: in 1995 Monday 1 May is open and 8 May
    // closed, in 2002 Monday 27 May is open and 3 and 4 June closed. A rule that added the new
    // date but kept the old one would fail the first row of such a pair.
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(3, M::January, 2022), false},   // 1 January on a Saturday
        {Date(2, M::January, 2023), false},   // on a Sunday
        {Date(2, M::January, 2024), true},
        {Date(1, M::May, 1995), true},
        {Date(8, M::May, 1995), false},
        {Date(4, M::May, 2020), true},
        {Date(8, M::May, 2020), false},
        {Date(27, M::May, 2002), true},
        {Date(3, M::June, 2002), false},
        {Date(4, M::June, 2002), false},
        {Date(28, M::May, 2012), true},
        {Date(4, M::June, 2012), false},  // the spring holiday, moved from 28 May
        {Date(5, M::June, 2012), false},  // the Diamond Jubilee
        {Date(30, M::May, 2022), true},
        {Date(2, M::June, 2022), false},
        {Date(3, M::June, 2022), false},
        {Date(27, M::December, 2022), false},  // Christmas on a Sunday
        {Date(27, M::December, 2021), false},  // Christmas on a Saturday
        {Date(28, M::December, 2021), false},  // and Boxing Day on a Sunday
        {Date(27, M::December, 2023), true},
        {Date(28, M::December, 2020), false},  // Boxing Day on a Saturday
        {Date(31, M::December, 1999), false},
        {Date(29, M::April, 2011), false},
        {Date(19, M::September, 2022), false},
        {Date(8, M::May, 2023), false},
        {Date(2, M::May, 2011), false},
        {Date(30, M::December, 1999), true},
        {Date(30, M::May, 1977), true},    // the spring holiday moved for the silver jubilee
        {Date(6, M::June, 1977), false},
        {Date(7, M::June, 1977), false},
        {Date(29, M::July, 1981), false},  // royal wedding
    };
    // Each row must hold in all three markets. The trace gives only the row number, so the message
    // adds the market and the date.
    for (const Market m : {Market::Settlement, Market::Exchange, Market::Metals}) {
        const Calendar cal = UnitedKingdom::make(m);
        for (std::size_t row = 0; row < std::size(cases); ++row) {
            const auto& c = cases[row];
            SCOPED_TRACE(::testing::Message() << "row " << row);
            EXPECT_EQ(cal.is_business_day(c.date), c.business) << cal.name() << " on " << iso(c.date);
        }
    }
}

TEST(UnitedKingdom, MarketsAgreeOnEveryDate) {
    const Calendar settlement = UnitedKingdom::make(Market::Settlement);
    const Calendar exchange = UnitedKingdom::make(Market::Exchange);
    const Calendar metals = UnitedKingdom::make(Market::Metals);
    std::vector<std::string> diffs;
    // Differing dates are collected and compared with an empty list after the loop, so a broken
    // rule gives one failure instead of one for each date.
    for (std::int32_t s = Date::MIN_SERIAL; s <= Date::MAX_SERIAL; ++s) {
        const Date d = Date::from_serial(s);
        const bool b = unitedkingdom::uk_is_business_day(d);
        // This shows agreement, not correctness: an error shared by the function and all three
        // calendars would pass here and has to be caught by the tables above.
        if (settlement.is_business_day(d) != b || exchange.is_business_day(d) != b || metals.is_business_day(d) != b)
            diffs.push_back(iso(d));
    }
    EXPECT_EQ(diffs, std::vector<std::string>{});
}

TEST(UnitedKingdom, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(UnitedKingdom::make(Market::Settlement));
}

}  // namespace unitedkingdom_test
}  // namespace orvane
