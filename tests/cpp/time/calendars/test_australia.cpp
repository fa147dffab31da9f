/*
 * Checks the Australian calendars from two sides: complete yearly holiday lists for the settlement
 * and exchange markets, and single dates asked of the settlement calendar. The lists pin what a
 * year contains; the single dates mostly pin how a holiday on a weekend is, or is not, carried to
 * a weekday. Calendars are built afresh in each test, so none depends on another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/australia.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace australia_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Australia, Names) {
    EXPECT_EQ(Australia::make(australia::Market::Settlement).name(), "Australia settlement");
    EXPECT_EQ(Australia::make(australia::Market::Asx).name(), "Australia exchange");
}

// Whole vectors are compared, so order and count matter as well as the dates. The two 2024 rows
// differ only by 5 August and 7 October, first Mondays on which the settlement market alone
// closes.
TEST(Australia, HolidayLists) {
    // In the 2022 row Boxing Day keeps Monday 26 December and Christmas, a Sunday, takes Tuesday
    // the 27th. Thursday 22 September is a one-off, the national day of mourning.
    const struct Case {
        australia::Market market;
        std::int32_t year;
        std::vector<std::string> holidays;
    } cases[] = {
        {australia::Market::Settlement,
         2024,
         {"2024-01-01", "2024-01-26", "2024-03-29", "2024-04-01", "2024-04-25", "2024-06-10", "2024-08-05",
          "2024-10-07", "2024-12-25", "2024-12-26"}},
        {australia::Market::Asx,
         2024,
         {"2024-01-01", "2024-01-26", "2024-03-29", "2024-04-01", "2024-04-25", "2024-06-10", "2024-12-25",
          "2024-12-26"}},
        // 1 January is a Saturday, 26 January a Wednesday, 25 December a Sunday.
        {australia::Market::Asx,
         2022,
         {"2022-01-03", "2022-01-26", "2022-04-15", "2022-04-18", "2022-04-25", "2022-06-13", "2022-09-22",
          "2022-12-26", "2022-12-27"}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(weekday_holidays(Australia::make(c.market), c.year), c.holidays)
            << Australia::make(c.market).name() << " " << c.year;
    }
}

// With Christmas 2021 on a Saturday and Boxing Day on a Sunday, the substitutes fill both Monday
// 27 and Tuesday 28 December.
TEST(Australia, BusinessDays) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(27, M::April, 2026), true},     // Anzac Day on a Saturday has no substitute
        {Date(2, M::January, 2023), false},   // 1 January 2023 is a Sunday
        {Date(27, M::January, 2025), false},  // 26 January 2025 is a Sunday
        {Date(28, M::January, 2019), false},  // 26 January 2019 is a Saturday
        {Date(28, M::December, 2021), false}, // 25 December 2021 is a Saturday
        {Date(27, M::December, 2021), false},
        {Date(1, M::January, 2053), false},
        {Date(31, M::December, 2199), true},
    };
    const Calendar settlement = Australia::make(australia::Market::Settlement);
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(settlement.is_business_day(c.date), c.business) << iso(c.date);
    }
}

TEST(Australia, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Australia::make(australia::Market::Settlement));
}

}  // namespace australia_test
}  // namespace orvane
