/*
 * Checks the New Zealand calendar for its two markets, which differ in the 2024 lists only by
 * their January anniversary day. Full-year lists pin the set of closures, single dates pin the
 * years in which substitute days and Matariki begin or end, and the last tests cover the horizon.
 * Matariki comes from a table ending in 2052, so a date beyond it stops with a fatal error instead
 * of getting an answer, and whatever walks through the years must stop there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/new_zealand.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/test_support.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace newzealand_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(NewZealand, Names) {
    EXPECT_EQ(NewZealand::make(newzealand::Market::Wellington).name(), "New Zealand (Wellington)");
    EXPECT_EQ(NewZealand::make(newzealand::Market::Auckland).name(), "New Zealand (Auckland)");
}

TEST(NewZealand, HolidayLists) {
    // Wellington closes on Monday 22 January 2024 and Auckland on Monday the 29th; the other
    // eleven dates agree. The 2021 row exercises the moves off a weekend: 6 February was a
    // Saturday and gives Monday the 8th, 25 April was a Sunday and gives Monday the 26th, and
    // Christmas on a Saturday with 26 December on a Sunday gives both the 27th and the 28th. It
    // has no Matariki, which starts in 2022.
    const struct Case {
        newzealand::Market market;
        std::int32_t year;
        std::vector<std::string> holidays;
    } cases[] = {
        {newzealand::Market::Wellington,
         2024,
         {"2024-01-01", "2024-01-02", "2024-01-22", "2024-02-06", "2024-03-29", "2024-04-01", "2024-04-25",
          "2024-06-03", "2024-06-28", "2024-10-28", "2024-12-25", "2024-12-26"}},
        {newzealand::Market::Auckland,
         2024,
         {"2024-01-01", "2024-01-02", "2024-01-29", "2024-02-06", "2024-03-29", "2024-04-01", "2024-04-25",
          "2024-06-03", "2024-06-28", "2024-10-28", "2024-12-25", "2024-12-26"}},
        // 2 and 3 January are a weekend, 25 and 26 December too.
        {newzealand::Market::Auckland,
         2021,
         {"2021-01-01", "2021-01-04", "2021-02-01", "2021-02-08", "2021-04-02", "2021-04-05", "2021-04-26",
          "2021-06-07", "2021-10-25", "2021-12-27", "2021-12-28"}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(weekday_holidays(NewZealand::make(c.market), c.year), c.holidays)
            << NewZealand::make(c.market).name() << " " << c.year;
    }
}

TEST(NewZealand, BusinessDays) {
    // Weekend substitutes for Waitangi Day and Anzac Day depend on the year: 6 February was a
    // Sunday in both 2011 and 2022, yet only in 2022 does Monday the 7th close. The final row is
    // the last date the calendar answers for.
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(27, M::April, 2026), false},     // Anzac Day on a Saturday
        {Date(27, M::April, 2009), true},      // no substitute before 2014
        {Date(7, M::February, 2011), true},    // Waitangi Day on a Sunday, before 2014
        {Date(7, M::February, 2022), false},
        {Date(26, M::September, 2022), false}, // Queen's memorial day
        {Date(24, M::June, 2022), false},      // first Matariki
        {Date(21, M::June, 2052), false},      // last Matariki
        {Date(31, M::December, 2052), true},
    };
    const Calendar wellington = NewZealand::make(newzealand::Market::Wellington);
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(wellington.is_business_day(c.date), c.business) << iso(c.date);
    }
}

TEST(NewZealand, RefusesDatesAfter2052) {
    for (const auto market : {newzealand::Market::Wellington, newzealand::Market::Auckland}) {
        // 1 January 2053 would be a holiday under the ordinary rules, so the error shows that the
        // year is checked before an answer is returned. The cast discards the result, as only the
        // failure matters. The expected text includes the year asked for, so it changes with the
        // date.
        EXPECT_FATAL((void)NewZealand::make(market).is_business_day(Date(1, M::January, 2053)),
                     "New Zealand's Matariki holiday is tabulated only through 2052; year 2053 is beyond the "
                     "supported horizon");
    }
}

TEST(NewZealand, WeekendIsSaturdayAndSundayThroughTheHorizon) {
    // The second argument keeps the walk within the table; a date in 2053 would end in the fatal
    // error tested above.
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(NewZealand::make(newzealand::Market::Wellington), NewZealand::LAST_TABULATED_YEAR);
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(NewZealand::make(newzealand::Market::Auckland), NewZealand::LAST_TABULATED_YEAR);
}

}  // namespace newzealand_test
}  // namespace orvane
