#include <gtest/gtest.h>

#include "core/time/calendar_impl.hpp"
#include "core/time/calendars/holiday_rules.hpp"
#include "core/time/date.hpp"

namespace orvane {
namespace holiday_rules_test {

using M = Month;

// 4 July on a Saturday (2020), a Sunday (2021) and a Thursday (2024).
TEST(HolidayRules, ObservedDaysOfAFixedDateHoliday) {
    const struct Case {
        Date date;
        bool fri_mon;
        bool mon;
    } cases[] = {
        {Date(3, M::July, 2020), true, false},  // Friday before a Saturday
        {Date(4, M::July, 2020), true, true},
        {Date(6, M::July, 2020), false, false},
        {Date(5, M::July, 2021), true, true},   // Monday after a Sunday
        {Date(2, M::July, 2021), false, false},
        {Date(4, M::July, 2024), true, true},
        {Date(3, M::July, 2024), false, false},
        {Date(5, M::July, 2024), false, false},
        {Date(4, M::August, 2024), false, false},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const DayFields f = day_fields(c.date);
        EXPECT_EQ(market_rules::observed_fri_mon(f, 4, M::July), c.fri_mon) << c.date.serial_number();
        EXPECT_EQ(market_rules::observed_mon(f, 4, M::July), c.mon) << c.date.serial_number();
    }
}

// 8 March on a Saturday (2025), a Sunday (2026) and a Friday (2024).
TEST(HolidayRules, MondaySubstitute) {
    const struct Case {
        Date date;
        bool holiday;
    } cases[] = {
        {Date(8, M::March, 2025), true},
        {Date(10, M::March, 2025), true},   // Monday after a Saturday
        {Date(9, M::March, 2025), false},
        {Date(9, M::March, 2026), true},    // Monday after a Sunday
        {Date(10, M::March, 2026), false},
        {Date(8, M::March, 2024), true},
        {Date(11, M::March, 2024), false},  // a Monday, but the holiday fell on a Friday
        {Date(10, M::February, 2025), false},  // a Monday after a Saturday, in another month
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(market_rules::with_monday_substitute(day_fields(c.date), 8, M::March), c.holiday)
            << c.date.serial_number();
    }
}

TEST(HolidayRules, WeekdayWindows) {
    // Mondays of May 2024: 6, 13, 20, 27.
    EXPECT_TRUE(market_rules::monday_between(day_fields(Date(27, M::May, 2024)), 25, 31, M::May));
    EXPECT_FALSE(market_rules::monday_between(day_fields(Date(20, M::May, 2024)), 25, 31, M::May));
    EXPECT_FALSE(market_rules::monday_between(day_fields(Date(26, M::May, 2024)), 25, 31, M::May));
    EXPECT_FALSE(market_rules::monday_between(day_fields(Date(26, M::August, 2024)), 25, 31, M::May));
    EXPECT_TRUE(market_rules::weekday_between(day_fields(Date(28, M::November, 2024)), Weekday::Thursday, 22, 28,
                                              M::November));
    EXPECT_TRUE(market_rules::on(day_fields(Date(25, M::December, 2024)), 25, M::December));
    EXPECT_FALSE(market_rules::on(day_fields(Date(25, M::November, 2024)), 25, M::December));
}

}  // namespace holiday_rules_test
}  // namespace orvane
