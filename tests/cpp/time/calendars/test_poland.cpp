/*
 * Checks two Polish calendars, settlement and the Warsaw exchange, which share most public
 * holidays but part on a few days. The 2024 lists show the whole difference for one year, and the
 * table of single dates asks both markets about the same days where they agree or differ. A
 * further test ties the free function for the settlement rules to the settlement calendar, so that
 * the two can't drift apart on the sampled dates.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/poland.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace poland_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using poland::Market;
using M = Month;

TEST(Poland, MarketNames) {
    EXPECT_EQ(Poland::make(Market::Settlement).name(), "Poland Settlement");
    EXPECT_EQ(Poland::make(Market::Wse).name(), "Warsaw stock exchange");
}

TEST(Poland, Holidays2024) {
    EXPECT_EQ(weekday_holidays(Poland::make(Market::Settlement), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-04-01", "2024-05-01", "2024-05-03", "2024-05-30",
                                        "2024-08-15", "2024-11-01", "2024-11-11", "2024-12-25", "2024-12-26"}));
    // The exchange closes on three more days than settlement: Good Friday on 29 March, 24 December
    // and 31 December. Epiphany is in neither list because 6 January 2024 was a Saturday.
    EXPECT_EQ(weekday_holidays(Poland::make(Market::Wse), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-03-29", "2024-04-01", "2024-05-01", "2024-05-03",
                                        "2024-05-30", "2024-08-15", "2024-11-01", "2024-11-11", "2024-12-24",
                                        "2024-12-25", "2024-12-26", "2024-12-31"}));
}

TEST(Poland, BusinessDaysByMarket) {
    constexpr Market S = Market::Settlement, W = Market::Wse;
    // The market is part of the row, so a date can appear twice with opposite answers, as 24
    // December 2024 does. 12 November 2018 was a Monday closed for that year only, and the row for
    // the 13th shows that the exchange reopened the next day.
    const struct Case {
        Date date;
        Market market;
        bool business;
    } cases[] = {
        {Date(6, M::January, 2011), S, false},  // Epiphany, from 2011
        {Date(6, M::January, 2011), W, false},
        {Date(6, M::January, 2010), S, true},
        {Date(24, M::December, 2024), W, false},
        {Date(31, M::December, 2024), W, false},
        {Date(24, M::December, 2024), S, true},
        {Date(31, M::December, 2024), S, true},
        {Date(27, M::December, 2024), W, true},
        {Date(19, M::June, 2025), W, false},  // Corpus Christi
        {Date(12, M::November, 2018), S, false},  // the centenary of independence
        {Date(12, M::November, 2018), W, false},
        {Date(13, M::November, 2018), W, true},
        {Date(18, M::April, 2025), W, false},  // Good Friday: the exchange only
        {Date(18, M::April, 2025), S, true},
        {Date(2, M::April, 2010), W, false},
        {Date(10, M::April, 2009), W, true},  // before 2010, not known to be closed
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const Calendar cal = Poland::make(c.market);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << cal.name() << " on " << iso(c.date);
    }
}

TEST(Poland, SettlementRulesAnswerForBothMarkets) {
    const Calendar settlement = Poland::make(Market::Settlement);
    // The sample mixes both answers: 1 and 3 May are holidays, while 2 May between them and Monday
    // 24 June are open. A function that returned a constant would therefore fail.
    for (const Date d : {Date(1, M::May, 2024), Date(2, M::May, 2024), Date(3, M::May, 2024), Date(24, M::June, 2024)})
        EXPECT_EQ(poland::settlement_is_business_day(d), settlement.is_business_day(d)) << iso(d);
}

TEST(Poland, WeekendIsSaturdayAndSunday) {
    for (const Market m : {Market::Settlement, Market::Wse})
        market_calendar_test::expect_saturday_sunday_weekend_everywhere(Poland::make(m));
}

// Only settlement needs this change of rule tested, as the exchange was already closed on 24
// December 2024. The three dates are weekdays, so the weekend can't account for a closure.
TEST(Poland, ChristmasEveFrom2025) {
    const market_calendar_test::DayCase cases[] = {
        {Date(24, M::December, 2024), true},
        {Date(24, M::December, 2025), false},
        {Date(24, M::December, 2026), false},
    };
    market_calendar_test::expect_business_days(Poland::make(Market::Settlement), cases);
}

}  // namespace poland_test
}  // namespace orvane
