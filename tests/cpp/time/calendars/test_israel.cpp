#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/israel.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/test_support.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace israel_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;
using W = Weekday;

TEST(Israel, Names) {
    EXPECT_EQ(Israel::make(israel::Market::Settlement).name(), "Tel Aviv stock exchange");
    EXPECT_EQ(Israel::make(israel::Market::Tase).name(), "Tel Aviv stock exchange");
    EXPECT_EQ(Israel::make(israel::Market::Shir).name(), "SHIR fixing calendar");
    EXPECT_EQ(Israel::make(israel::Market::Telbor).name(), "Telbor fixing calendar");
}

// Holiday lists leave out each market's weekend: Friday and Saturday on the
// exchange before 2026, Saturday and Sunday on the fixing calendars.
TEST(Israel, HolidayLists) {
    const struct Case {
        israel::Market market;
        std::int32_t year;
        std::vector<std::string> holidays;
    } cases[] = {
        {israel::Market::Tase,
         2024,
         {"2024-02-27", "2024-03-24", "2024-04-22", "2024-04-23", "2024-04-28", "2024-04-29", "2024-05-13", "2024-05-14",
          "2024-06-11", "2024-06-12", "2024-08-13", "2024-10-02", "2024-10-03", "2024-10-16", "2024-10-17",
          "2024-10-23", "2024-10-24"}},
        {israel::Market::Tase,
         2019,
         {"2019-03-21", "2019-04-09", "2019-04-25", "2019-05-08", "2019-05-09", "2019-06-09", "2019-08-11",
          "2019-09-17", "2019-09-29", "2019-09-30", "2019-10-01", "2019-10-08", "2019-10-09", "2019-10-13", "2019-10-14", "2019-10-20",
          "2019-10-21"}},
        // No Jewish holidays before 2000.
        {israel::Market::Tase, 1999, {}},
        {israel::Market::Shir, 1999, {"1999-01-01", "1999-04-02", "1999-05-31"}},
        {israel::Market::Telbor, 1999, {"1999-01-01", "1999-05-31"}},
        {israel::Market::Shir,
         2024,
         {"2024-01-01", "2024-02-27", "2024-03-25", "2024-03-29", "2024-04-22", "2024-04-23", "2024-04-29",
          "2024-05-14", "2024-05-27", "2024-06-12", "2024-08-13", "2024-10-02", "2024-10-03", "2024-10-04",
          "2024-10-11", "2024-10-17", "2024-10-24", "2024-12-25", "2024-12-26"}},
        {israel::Market::Telbor,
         2024,
         {"2024-01-01", "2024-02-27", "2024-03-25", "2024-04-22", "2024-04-23", "2024-04-29", "2024-05-14", "2024-05-27",
          "2024-06-12", "2024-08-13", "2024-10-03", "2024-10-04", "2024-10-17", "2024-10-24", "2024-12-25",
          "2024-12-26"}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(weekday_holidays(Israel::make(c.market), c.year), c.holidays)
            << Israel::make(c.market).name() << " " << c.year;
    }
}

TEST(Israel, BusinessDays) {
    const struct Case {
        israel::Market market;
        Date date;
        bool business;
    } cases[] = {
        // The festivals' eves close the exchange in every year.
        {israel::Market::Tase, Date(22, M::April, 2024), false},    // Passover
        {israel::Market::Tase, Date(11, M::June, 2024), false},     // Shavuot
        {israel::Market::Tase, Date(2, M::October, 2024), false},   // the New Year
        {israel::Market::Settlement, Date(5, M::April, 2023), false},  // Passover
        {israel::Market::Settlement, Date(6, M::September, 2021), false},  // the New Year
        {israel::Market::Tase, Date(29, M::September, 2019), false},
        {israel::Market::Tase, Date(23, M::April, 2024), false},    // Passover
        {israel::Market::Tase, Date(24, M::April, 2024), true},     // an intermediate day
        // The weekend moves.
        {israel::Market::Tase, Date(2, M::January, 2026), false},  // Friday
        {israel::Market::Tase, Date(4, M::January, 2026), false},  // Sunday: the new weekend
        {israel::Market::Settlement, Date(4, M::January, 2026), false},
        {israel::Market::Tase, Date(5, M::January, 2026), true},   // the new week's first day
        {israel::Market::Tase, Date(9, M::January, 2026), true},   // Friday
        {israel::Market::Tase, Date(11, M::January, 2026), false}, // Sunday
        // A Friday before a Sunday without clearing: Shavuot on Sunday 20 May 2029.
        {israel::Market::Tase, Date(18, M::May, 2029), false},
        {israel::Market::Settlement, Date(18, M::May, 2029), false},
        {israel::Market::Tase, Date(11, M::May, 2029), true},  // before an ordinary Sunday
        {israel::Market::Tase, Date(18, M::September, 2026), false},  // before the eve of Yom Kippur: no clearing
        {israel::Market::Tase, Date(14, M::April, 2028), true},  // before the eve of Passover's seventh day: clearing
        {israel::Market::Shir, Date(18, M::May, 2029), true},  // the fixings keep their week
        {israel::Market::Shir, Date(28, M::February, 2024), true},
        {israel::Market::Shir, Date(3, M::June, 2022), false},
        {israel::Market::Shir, Date(30, M::May, 2022), true},  // no late May holiday in 2022
        {israel::Market::Shir, Date(27, M::May, 2024), false},
        {israel::Market::Shir, Date(29, M::March, 2024), false},  // Good Friday
        {israel::Market::Shir, Date(1, M::April, 2024), true},    // Easter Monday
        {israel::Market::Shir, Date(10, M::April, 2023), false},
        {israel::Market::Shir, Date(25, M::March, 2024), false},  // Shushan Purim
        {israel::Market::Telbor, Date(27, M::May, 2002), true},
        {israel::Market::Telbor, Date(28, M::May, 2012), true},
        {israel::Market::Telbor, Date(26, M::May, 2003), false},
        {israel::Market::Telbor, Date(26, M::December, 1997), true},  // Boxing Day only from 2000
        {israel::Market::Telbor, Date(25, M::December, 1997), false},
        {israel::Market::Telbor, Date(30, M::April, 2024), true},  // no sixth day of Passover
        {israel::Market::Telbor, Date(2, M::October, 2024), true},  // no eve of the New Year
        {israel::Market::Shir, Date(2, M::October, 2024), false},
        // The last tabulated year answers to its end.
        {israel::Market::Tase, Date(26, M::September, 2050), false},  // Yom Kippur
        {israel::Market::Telbor, Date(30, M::December, 2050), true},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const Calendar cal = Israel::make(c.market);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << cal.name() << " " << iso(c.date);
    }
}

TEST(Israel, Weekends) {
    const Calendar tase = Israel::make(israel::Market::Tase);
    EXPECT_TRUE(tase.is_weekend_on(Date(2, M::January, 2026)));
    EXPECT_TRUE(tase.is_weekend_on(Date(3, M::January, 2026)));
    EXPECT_TRUE(tase.is_weekend_on(Date(4, M::January, 2026)));
    EXPECT_FALSE(tase.is_weekend_on(Date(5, M::January, 2026)));
    EXPECT_FALSE(tase.is_weekend_on(Date(9, M::January, 2026)));
    EXPECT_TRUE(tase.is_weekend_on(Date(11, M::January, 2026)));
    for (const auto market : {israel::Market::Tase, israel::Market::Shir, israel::Market::Telbor}) {
        const Calendar cal = Israel::make(market);
        EXPECT_TRUE(cal.impl().is_weekend(W::Sunday)) << cal.name();
        EXPECT_TRUE(cal.impl().is_weekend(W::Saturday)) << cal.name();
        EXPECT_FALSE(cal.impl().is_weekend(W::Friday)) << cal.name();
    }
    const Calendar shir = Israel::make(israel::Market::Shir);
    EXPECT_TRUE(shir.is_weekend_on(Date(4, M::January, 2026)));
    EXPECT_FALSE(shir.is_weekend_on(Date(2, M::January, 2026)));
}

TEST(Israel, FeastFunctions) {
    const struct Case {
        bool (*feast)(Date);
        Date date;
        bool expected;
    } cases[] = {
        {israel::is_new_years_day, Date(3, M::October, 2024), true},
        {israel::is_new_years_day, Date(4, M::October, 2024), false},
        {israel::is_yom_kippur, Date(12, M::October, 2024), true},
        {israel::is_sukkot, Date(17, M::October, 2024), true},
        {israel::is_simchat_torah, Date(24, M::October, 2024), true},
        {israel::is_passover1st, Date(23, M::April, 2024), true},
        {israel::is_shavuot, Date(12, M::June, 2024), true},
        {israel::is_fast_day, Date(13, M::August, 2024), true},
        {israel::is_new_years_day, Date(30, M::September, 2000), true},
        {israel::is_simchat_torah, Date(8, M::October, 2050), true},
        // Rosh Hashanah falls 163 days after the first day of Passover: 2001's
        // New Year was Tuesday 18 September, and the feasts follow from it.
        {israel::is_new_years_day, Date(18, M::September, 2001), true},
        {israel::is_new_years_day, Date(17, M::September, 2001), false},
        {israel::is_yom_kippur, Date(27, M::September, 2001), true},
        // Outside the tables, including offsets that reach before 1901.
        {israel::is_new_years_day, Date(17, M::September, 2051), false},
        {israel::is_simchat_torah, Date(1, M::January, 1901), false},
        {israel::is_yom_kippur, Date(31, M::December, 2199), false},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(c.feast(c.date), c.expected) << iso(c.date);
    }
}

// Each kind of festival eve reads one way on each market in every year of the
// tables: the exchange closes every eve; SHIR the eves of Passover, the New
// Year and Yom Kippur; Telbor the eve of Passover. An eve a market keeps open
// is closed only where a foreign holiday or a listed one-off falls on it.
TEST(Israel, EachKindOfEveReadsOneWayInEveryYear) {
    using israel::Market;
    struct Eve {
        const char* name;
        bool (*feast)(Date);
        std::int32_t offset;  // the eve's distance from the feast
        std::array<bool, 3> closed;  // exchange, SHIR, Telbor
    };
    const Eve eves[] = {
        {"Passover", israel::is_passover1st, -1, {true, true, true}},
        {"Passover's seventh day", israel::is_passover1st, 5, {true, false, false}},
        {"Memorial Day", israel::is_independence_day, -1, {true, false, false}},
        {"Shavuot", israel::is_shavuot, -1, {true, false, false}},
        {"the New Year", israel::is_new_years_day, -1, {true, true, false}},
        {"Yom Kippur", israel::is_yom_kippur, -1, {true, true, false}},
        {"Sukkot", israel::is_sukkot, -1, {true, false, false}},
        {"Simchat Torah", israel::is_simchat_torah, -1, {true, false, false}},
    };
    // The fixing calendars' foreign holidays and listed one-offs, which may
    // fall on an eve they keep open.
    auto foreign = [](Market market, Date d) {
        const bool late_may_monday = d.month() == M::May && d.day_of_month() >= 25 && d.weekday() == W::Monday;
        if (market == Market::Telbor) return late_may_monday || iso(d) == "2020-04-10" || iso(d) == "2020-04-13";
        const bool good_friday = d.day_of_year() == easter_monday(d.year()) - 3;
        return late_may_monday || good_friday || iso(d) == "2023-04-10";
    };
    const Market markets[] = {Market::Settlement, Market::Tase, Market::Shir, Market::Telbor};
    for (const Market market : markets) {
        const Calendar cal = Israel::make(market);
        const std::size_t column = market == Market::Shir ? 1 : market == Market::Telbor ? 2 : 0;
        for (const Eve& eve : eves) {
            std::int32_t years = 0;
            for (std::int32_t y = Israel::FIRST_TABULATED_YEAR; y <= Israel::LAST_TABULATED_YEAR; ++y) {
                for (Date d(1, M::January, y); d.year() == y; d = d + 1) {
                    if (!eve.feast(d)) continue;
                    ++years;
                    const Date day = d + eve.offset;
                    if (cal.is_weekend_on(day)) continue;
                    const bool expected = eve.closed[column] || (column != 0 && foreign(market, day));
                    EXPECT_EQ(!cal.is_business_day(day), expected)
                        << cal.name() << ": the eve of " << eve.name << ", " << iso(day);
                }
            }
            EXPECT_EQ(years, Israel::LAST_TABULATED_YEAR - Israel::FIRST_TABULATED_YEAR + 1) << eve.name;
        }
    }
}

TEST(Israel, IndependenceDayOnAMondayMovesToTuesday) {
    // 5 Iyar 5798 is Monday 10 May 2038; from 2004 the day is kept on Tuesday.
    // The exchange also closes the day before (Memorial Day); SHIR only the day itself.
    const Calendar tase = Israel::make(israel::Market::Tase);
    const Calendar shir = Israel::make(israel::Market::Shir);
    EXPECT_FALSE(tase.is_business_day(Date(10, M::May, 2038)));
    EXPECT_FALSE(tase.is_business_day(Date(11, M::May, 2038)));
    EXPECT_TRUE(tase.is_business_day(Date(12, M::May, 2038)));
    EXPECT_TRUE(shir.is_business_day(Date(10, M::May, 2038)));
    EXPECT_FALSE(shir.is_business_day(Date(11, M::May, 2038)));
}

TEST(Israel, RefusesDatesAfter2050) {
    for (const auto market : {israel::Market::Settlement, israel::Market::Tase, israel::Market::Shir,
                              israel::Market::Telbor}) {
        EXPECT_FATAL((void)Israel::make(market).is_business_day(Date(1, M::January, 2051)),
                     "Israel Jewish holidays are tabulated only through 2050; year 2051 is beyond the supported "
                     "horizon");
    }
}

TEST(Israel, FixingCalendarsWeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Israel::make(israel::Market::Shir), Israel::LAST_TABULATED_YEAR);
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Israel::make(israel::Market::Telbor), Israel::LAST_TABULATED_YEAR);
}

// The exchange's weekend by date, over every answered date: never a
// business day, and Friday-Saturday exactly up to Friday 2 January 2026.
TEST(Israel, ExchangeWeekendThroughTheHorizon) {
    const Calendar tase = Israel::make(israel::Market::Tase);
    const std::int32_t switch_serial = Date(2, M::January, 2026).serial_number();
    std::int32_t faults = 0;
    for (std::int32_t s = Date::MIN_SERIAL; s <= Date(31, M::December, 2050).serial_number(); ++s) {
        const Date d = Date::from_serial(s);
        const W w = d.weekday();
        const bool weekend = s <= switch_serial ? (w == W::Friday || w == W::Saturday)
                                                : (w == W::Saturday || w == W::Sunday);
        if (tase.is_weekend_on(d) != weekend || (weekend && tase.is_business_day(d))) {
            if (++faults <= 5) ADD_FAILURE() << iso(d);
        }
    }
    EXPECT_EQ(faults, 0);
}

// Every election day that was a day of rest closes all four calendars,
// whatever their week: the Knesset's and, from 2018, the municipal ones.
TEST(Israel, ElectionDaysCloseEveryCalendar) {
    const Date elections[] = {
        Date(6, M::February, 2001),   // Prime Minister
        Date(28, M::January, 2003),   // Knesset
        Date(28, M::March, 2006),     // Knesset
        Date(10, M::February, 2009),  // Knesset
        Date(22, M::January, 2013),   // Knesset
        Date(17, M::March, 2015),     // Knesset
        Date(30, M::October, 2018),   // municipal
        Date(9, M::April, 2019),      // Knesset
        Date(17, M::September, 2019), // Knesset
        Date(2, M::March, 2020),      // Knesset
        Date(23, M::March, 2021),     // Knesset
        Date(1, M::November, 2022),   // Knesset
        Date(27, M::February, 2024),  // municipal
    };
    // Municipal election days before the day became one of rest: working days.
    const Date worked[] = {Date(28, M::October, 2003), Date(11, M::November, 2008), Date(22, M::October, 2013)};
    for (const auto market : {israel::Market::Settlement, israel::Market::Tase, israel::Market::Shir,
                              israel::Market::Telbor}) {
        const Calendar cal = Israel::make(market);
        for (const Date d : elections) {
            EXPECT_FALSE(cal.is_weekend_on(d)) << cal.name() << " " << iso(d);
            EXPECT_FALSE(cal.is_business_day(d)) << cal.name() << " " << iso(d);
            // The day after is an ordinary day in every case.
            EXPECT_TRUE(cal.is_business_day(d + 1)) << cal.name() << " " << iso(d + 1);
        }
        for (const Date d : worked) EXPECT_TRUE(cal.is_business_day(d)) << cal.name() << " " << iso(d);
    }
}

// From 9 January 2026 a Friday's trades clear on the Sunday, so the exchange
// does not trade on a Friday before a Sunday with neither trading nor
// clearing (a feast, Purim, Tisha B'Av, the eve of Yom Kippur); a Friday
// before a Sunday that is a clearing eve (the eves of Passover's seventh day,
// Shavuot, the New Year, Sukkot and Simchat Torah) trades. The two lists are
// every such Friday of 2026 to 2050, found from the Hebrew calendar's
// arithmetic (the molad and the postponement rules), not from the calendar's
// own feast table. 2026-09-11, the eve of the New Year, is closed on its own
// account too.
TEST(Israel, FridayBeforeASundayWithoutClearingFrom2026) {
    const std::vector<std::string> closed = {
        "2026-09-11", "2026-09-18", "2027-10-01", "2027-10-08", "2028-03-10", "2029-05-18", "2029-07-20",
        "2030-09-27", "2030-10-04", "2031-03-07", "2032-05-14", "2032-07-16", "2033-09-23", "2033-09-30",
        "2034-03-03", "2035-03-23", "2036-05-30", "2036-08-01", "2037-02-27", "2038-03-19", "2039-05-27",
        "2039-07-29", "2040-09-07", "2040-09-14", "2041-03-15", "2042-05-23", "2042-07-25", "2043-06-12",
        "2043-08-14", "2044-03-11", "2045-03-31", "2045-07-21", "2046-06-08", "2046-08-10", "2047-09-20",
        "2047-09-27", "2048-03-27", "2048-07-17", "2049-06-04", "2049-08-06", "2050-09-16", "2050-09-23",
    };
    const std::vector<std::string> before_a_clearing_eve = {
        "2028-04-14", "2029-09-07", "2029-09-21", "2029-09-28", "2031-04-11", "2032-09-03", "2032-09-17",
        "2032-09-24", "2034-04-07", "2035-04-27", "2036-09-19", "2036-10-03", "2036-10-10", "2037-04-03",
        "2038-04-23", "2039-09-16", "2039-09-30", "2039-10-07", "2041-04-19", "2042-09-12", "2042-09-26",
        "2042-10-03", "2043-10-02", "2043-10-16", "2043-10-23", "2044-04-15", "2045-05-19", "2046-09-28",
        "2046-10-12", "2046-10-19", "2048-05-15", "2049-09-24", "2049-10-08", "2049-10-15",
    };
    // The exchange's own closings that may fall on a Friday: (feast, offset).
    const struct Own {
        bool (*feast)(Date);
        std::int32_t offset;
    } own[] = {
        {israel::is_passover1st, -30},  // Purim
        {israel::is_passover1st, -1},   {israel::is_passover1st, 0},    {israel::is_passover1st, 5},
        {israel::is_passover1st, 6},    {israel::is_independence_day, -1}, {israel::is_independence_day, 0},
        {israel::is_shavuot, -1},       {israel::is_shavuot, 0},        {israel::is_fast_day, 0},
        {israel::is_new_years_day, -1}, {israel::is_new_years_day, 0},  {israel::is_new_years_day, 1},
        {israel::is_yom_kippur, -1},    {israel::is_yom_kippur, 0},     {israel::is_sukkot, -1},
        {israel::is_sukkot, 0},         {israel::is_simchat_torah, -1}, {israel::is_simchat_torah, 0},
    };
    auto listed = [](const std::vector<std::string>& days, Date d) {
        return std::find(days.begin(), days.end(), iso(d)) != days.end();
    };
    const Calendar tase = Israel::make(israel::Market::Tase);
    const Calendar settlement = Israel::make(israel::Market::Settlement);
    std::size_t found_closed = 0;
    std::size_t found_open = 0;
    for (Date d(9, M::January, 2026); d.year() <= Israel::LAST_TABULATED_YEAR; d = d + 7) {
        ASSERT_EQ(d.weekday(), W::Friday);
        const bool no_clearing_sunday = listed(closed, d);
        const bool clearing_eve_sunday = listed(before_a_clearing_eve, d);
        bool own_closing = false;
        for (const Own& o : own) own_closing = own_closing || o.feast(d - o.offset);
        found_closed += no_clearing_sunday;
        found_open += clearing_eve_sunday;
        EXPECT_EQ(tase.is_business_day(d), !no_clearing_sunday && !own_closing) << iso(d);
        if (clearing_eve_sunday) {
            EXPECT_TRUE(tase.is_business_day(d)) << iso(d);
        }
        EXPECT_EQ(settlement.is_business_day(d), tase.is_business_day(d)) << iso(d);
    }
    EXPECT_EQ(found_closed, closed.size());
    EXPECT_EQ(found_open, before_a_clearing_eve.size());
}

}  // namespace israel_test
}  // namespace orvane
