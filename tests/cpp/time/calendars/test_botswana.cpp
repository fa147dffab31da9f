#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/botswana.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace botswana_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Botswana, Name) { EXPECT_EQ(Botswana::make().name(), "Botswana"); }

TEST(Botswana, Holidays2024) {
    // The New Year holiday on 2 January; Ascension Day is Thursday 9 May,
    // President's Day Monday 15 July with the holiday of Tuesday 16 July.
    EXPECT_EQ(weekday_holidays(Botswana::make(), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-01-02", "2024-03-29", "2024-04-01", "2024-05-01",
                                        "2024-05-09", "2024-07-01", "2024-07-15", "2024-07-16", "2024-09-30",
                                        "2024-10-01", "2024-12-25", "2024-12-26"}));
}

TEST(Botswana, BusinessDays) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(2, M::January, 2023), false},  // 1 January is a Sunday
        {Date(3, M::January, 2023), false},
        {Date(3, M::January, 2022), false},  // the New Year holiday, 2 January, is a Sunday
        {Date(4, M::January, 2021), true},   // 2 January is a Saturday: no substitute
        {Date(2, M::January, 2025), false},  // a Thursday
        {Date(3, M::January, 2025), true},
        {Date(22, M::July, 2025), false},  // the day after President's Day, 21 July
        {Date(15, M::July, 2025), true},
        {Date(22, M::July, 2026), true},   // President's Day is Monday 20 July 2026
        {Date(21, M::July, 2026), false},
        {Date(2, M::October, 2017), false},  // 1 October is a Sunday
        {Date(3, M::October, 2017), false},
        {Date(2, M::October, 2018), false},  // 30 September is a Sunday, 1 October a holiday
        {Date(3, M::October, 2018), true},
        {Date(27, M::December, 2022), false},  // Christmas on a Sunday, Boxing Day on the Monday
        {Date(28, M::December, 2022), true},
        {Date(27, M::December, 2023), true},   // a Wednesday
        {Date(1, M::July, 2024), false},
        {Date(2, M::July, 2024), true},
        {Date(2, M::July, 2018), false},  // 1 July 2018 is a Sunday
        {Date(3, M::July, 2023), true},   // 1 July 2023 is a Saturday: no substitute
        {Date(27, M::December, 2021), false},     // 26 December 2021 is a Sunday
    };
    const Calendar bw = Botswana::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(bw.is_business_day(c.date), c.business) << iso(c.date);
    }
}

TEST(Botswana, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Botswana::make());
}

}  // namespace botswana_test
}  // namespace orvane
