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

// Martial law: from 24 March 2022 holidays are working days and a holiday on
// a weekend gives no day off; before it, the year's holidays as the law gave
// them.
TEST(Ukraine, HolidaysUnderMartialLaw) {
    const struct Case {
        std::int32_t year;
        std::vector<std::string> holidays;
    } cases[] = {
        {2021, {"2021-01-01", "2021-01-07", "2021-03-08", "2021-05-03", "2021-05-04", "2021-05-10", "2021-06-21",
                "2021-06-28", "2021-08-24", "2021-10-14", "2021-12-27"}},
        {2022, {"2022-01-03", "2022-01-07", "2022-03-08"}},
        {2023, {}},
        {2024, {}},
        {2025, {}},
    };
    const Calendar cal = Ukraine::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(weekday_holidays(cal, c.year), c.holidays) << c.year;
    }
}

TEST(Ukraine, BusinessDays) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(3, M::May, 2021), false},  // 1 May on a Saturday
        {Date(8, M::January, 2018), false},  // 7 January on a Sunday
        {Date(10, M::May, 2021), false},  // 9 May on a Sunday
        {Date(3, M::January, 2022), false},  // 1 January on a Saturday, before martial law
        {Date(8, M::March, 2022), false},
        {Date(14, M::October, 2014), true},
        {Date(14, M::October, 2015), false},
        {Date(25, M::December, 2019), false},  // Western Christmas, from 2017
        {Date(25, M::December, 2017), false},
        {Date(26, M::December, 2016), true},
        {Date(27, M::December, 2021), false},  // 25 December on a Saturday
        {Date(29, M::June, 2020), false},  // Constitution Day on a Sunday
        {Date(26, M::August, 2019), false},  // Independence Day on a Saturday
        {Date(16, M::October, 2017), false},  // Defender of Ukraine Day on a Saturday
        {Date(2, M::May, 2017), false},  // 2 May until 2017
        {Date(2, M::May, 2018), true},
        {Date(2, M::May, 2019), true},
        // Constitution Day from 1997: the Constitution was adopted on 28 June 1996
        {Date(28, M::June, 1996), true},
        {Date(28, M::June, 1995), true},
        {Date(30, M::June, 1997), false},  // 28 June on a Saturday
        {Date(28, M::June, 2000), false},
        // two holidays on one day: the second gives the next free working day
        {Date(3, M::May, 2016), false},  // Easter on 1 May, a Sunday; 2 May its own holiday
        {Date(4, M::May, 2021), false},  // 1 May (Saturday) takes 3 May, Easter (2 May) 4 May
        {Date(4, M::May, 2004), false},  // 1 and 2 May on the weekend
        {Date(4, M::May, 2015), false},  // 2 May on a Saturday
        {Date(3, M::May, 2000), false},  // Easter Monday on 1 May
        {Date(5, M::May, 2021), true},
        {Date(4, M::May, 2017), true},
        // martial law from 24 March 2022: the holidays are working days
        {Date(25, M::April, 2022), true},  // Orthodox Easter Monday
        {Date(2, M::May, 2022), true},  // no longer a holiday since 2018 either
        {Date(9, M::May, 2022), true},
        {Date(13, M::June, 2022), true},  // Orthodox Whit Monday
        {Date(28, M::June, 2022), true},
        {Date(24, M::August, 2022), true},
        {Date(14, M::October, 2022), true},
        {Date(26, M::December, 2022), true},  // 25 December on a Sunday
        {Date(2, M::January, 2023), true},  // 1 January on a Sunday
        {Date(9, M::January, 2023), true},  // 7 January on a Saturday
        {Date(8, M::March, 2023), true},
        {Date(10, M::March, 2025), true},  // 8 March on a Saturday
        {Date(25, M::December, 2024), true},
        {Date(26, M::August, 2024), true},
        {Date(1, M::May, 2030), true},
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
