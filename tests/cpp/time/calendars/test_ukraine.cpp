#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/ukraine.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace ukraine_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Ukraine, Name) { EXPECT_EQ(Ukraine::make().name(), "Ukrainian stock exchange"); }

TEST(Ukraine, Holidays2024) {
    EXPECT_EQ(weekday_holidays(Ukraine::make(), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-01-08", "2024-03-08", "2024-05-01", "2024-05-02",
                                        "2024-05-06", "2024-05-09", "2024-06-24", "2024-06-28", "2024-10-14"}));
}

TEST(Ukraine, BusinessDays) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(2, M::May, 2022), false},
        {Date(3, M::May, 2021), false},  // 1 May on a Saturday
        {Date(3, M::May, 2022), true},
        {Date(8, M::January, 2018), false},  // 7 January on a Sunday
        {Date(10, M::May, 2021), false},  // 9 May on a Sunday
        {Date(10, M::March, 2025), false},  // 8 March on a Saturday
        {Date(3, M::January, 2022), false},  // 1 January on a Saturday
        {Date(14, M::October, 2014), true},
        {Date(14, M::October, 2015), false},
        {Date(13, M::June, 2022), false},  // Orthodox Whit Monday
        {Date(18, M::April, 2022), true},  // Western Easter Monday
        {Date(25, M::December, 2019), false},  // Western Christmas, from 2017
        {Date(25, M::December, 2017), false},
        {Date(26, M::December, 2016), true},
        {Date(27, M::December, 2021), false},  // 25 December on a Saturday
        {Date(25, M::December, 2024), true},  // since 2022 the rules are left as they were
        {Date(29, M::June, 2020), false},  // Constitution Day on a Sunday, until 2021
        {Date(26, M::August, 2019), false},  // Independence Day on a Saturday
        {Date(16, M::October, 2017), false},  // Defender of Ukraine Day on a Saturday
        {Date(26, M::August, 2024), true},
        {Date(2, M::May, 2017), false},  // 2 May until 2017
        {Date(2, M::May, 2018), true},
        {Date(2, M::May, 2019), true},
        // two holidays on one day: the second gives the next free working day
        {Date(3, M::May, 2016), false},  // Easter on 1 May, a Sunday; 2 May its own holiday
        {Date(4, M::May, 2021), false},  // 1 May (Saturday) takes 3 May, Easter (2 May) 4 May
        {Date(4, M::May, 2004), false},  // 1 and 2 May on the weekend
        {Date(4, M::May, 2015), false},  // 2 May on a Saturday
        {Date(3, M::May, 2000), false},  // Easter Monday on 1 May
        {Date(5, M::May, 2021), true},
        {Date(4, M::May, 2017), true},
    };
    const Calendar cal = Ukraine::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

TEST(Ukraine, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Ukraine::make());
}

}  // namespace ukraine_test
}  // namespace orvane
