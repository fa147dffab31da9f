#include <gtest/gtest.h>

#include <string>
#include <vector>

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
                                        "2024-05-22", "2024-11-13", "2024-11-14"}));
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
    };
    const Calendar cal = Montenegro::make();
    for (const auto& c : cases) EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
}

TEST(Montenegro, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Montenegro::make());
}

}  // namespace montenegro_test
}  // namespace orvane
