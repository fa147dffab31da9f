#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/montenegro.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace montenegro_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Montenegro, Name) { EXPECT_EQ(Montenegro::make().name(), "Montenegro Stock Exchange"); }

TEST(Montenegro, Holidays2024) {
    EXPECT_EQ(weekday_holidays(Montenegro::make(), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-01-02", "2024-05-01", "2024-05-02", "2024-05-21",
                                        "2024-05-22", "2024-07-15", "2024-11-13", "2024-11-14"}));
}

TEST(Montenegro, BusinessDays) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(3, M::April, 2026), true},  // Good Friday
        {Date(6, M::April, 2026), true},  // Easter Monday
        {Date(13, M::April, 2026), true},  // Orthodox Easter Monday
        {Date(14, M::July, 2026), false},
        {Date(13, M::July, 2026), false},
        {Date(15, M::July, 2026), true},
        {Date(15, M::July, 2024), false},   // 14 July on a Sunday
        {Date(3, M::May, 2022), false},     // 1 May on a Sunday, 2 May on the Monday
        {Date(23, M::May, 2016), false},    // 22 May on a Sunday
        {Date(3, M::January, 2006), true},  // before the law of 2007
    };
    const Calendar cal = Montenegro::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}
// Good Friday and Easter Monday, which always fall in March or April, are
// business days in every year.
TEST(Montenegro, NoEasterHolidays) {
    const Calendar cal = Montenegro::make();
    std::vector<std::string> closed;
    for (std::int32_t y = Date::MIN_YEAR; y <= Date::MAX_YEAR; ++y) {
        const Date em = Date(1, M::January, y) + (easter_monday(y) - 1);
        for (const Date d : {em - 3, em})
            if (!cal.is_business_day(d)) closed.push_back(iso(d));
    }
    EXPECT_EQ(closed, std::vector<std::string>{});
}

TEST(Montenegro, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Montenegro::make());
}

}  // namespace montenegro_test
}  // namespace orvane
