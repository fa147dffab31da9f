/*
 * Checks the Malta calendar in three ways: a literal list of its weekday closures in 2024, a table
 * of single dates, and the shared test of a Saturday and Sunday weekend. The table covers rules
 * that the 2024 list cannot show.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/malta.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace malta_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Malta, Name) { EXPECT_EQ(Malta::make().name(), "Malta Stock Exchange"); }

TEST(Malta, Holidays2024) {
    // 10 February and 29 June 2024 are Saturdays and 31 March is a Sunday, so these holidays are
    // missing here. The table below tests them in 2025 and 2026, when they fall on Mondays.
    EXPECT_EQ(weekday_holidays(Malta::make(), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-03-19", "2024-03-29", "2024-04-01", "2024-05-01",
                                        "2024-06-07", "2024-08-15", "2024-12-13", "2024-12-24", "2024-12-25",
                                        "2024-12-26", "2024-12-31"}));
}

TEST(Malta, BusinessDays) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(7, M::April, 2024), false},   // a Sunday
        {Date(5, M::April, 2024), true},    // a Friday
        {Date(31, M::March, 2025), false},  // Freedom Day, a Monday
        {Date(1, M::April, 2024), false},   // Easter Monday
        {Date(29, M::June, 2026), false},   // Saints Peter and Paul, a Monday
        {Date(29, M::March, 2024), false},  // Good Friday
        {Date(7, M::June, 2023), false},    // Sette Giugno, from 1989
        {Date(7, M::June, 1988), true},
        {Date(10, M::February, 2025), false},
        {Date(2, M::April, 2024), true},
    };
    const Calendar cal = Malta::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        // The row number identifies the failing case, and EXPECT_EQ lets the remaining rows run.
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

TEST(Malta, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Malta::make());
}

}  // namespace malta_test
}  // namespace orvane
