#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/time/calendars/chile.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"
#include "tests/cpp/time/calendars/seasons_test_support.hpp"

namespace orvane {

namespace chile_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Chile, Name) { EXPECT_EQ(Chile::make().name(), "Santiago Stock Exchange"); }

TEST(Chile, Holidays2024) {
    EXPECT_EQ(weekday_holidays(Chile::make(), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-03-29", "2024-05-01", "2024-05-21", "2024-06-20",
                                        "2024-07-16", "2024-08-15", "2024-09-18", "2024-09-19", "2024-09-20",
                                        "2024-10-31", "2024-11-01", "2024-12-25", "2024-12-31"}));
}

TEST(Chile, BusinessDays) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(20, M::June, 2025), false},  // National Day of Indigenous Peoples
        {Date(21, M::June, 2021), false},
        {Date(20, M::June, 2022), true},
        {Date(21, M::June, 2022), false},
        {Date(21, M::June, 2100), false},
        {Date(21, M::June, 2199), true},
        {Date(20, M::June, 2019), true},   // before 2021
        {Date(2, M::January, 2017), false},
        {Date(2, M::January, 2012), true},
        {Date(31, M::October, 2023), true},  // Reformation Day moves off a Tuesday
        {Date(27, M::October, 2023), false},
        {Date(31, M::October, 2006), true},
        {Date(31, M::October, 2008), false},
        {Date(31, M::October, 2005), true},  // before 2008
        {Date(2, M::November, 2018), false},
        {Date(20, M::September, 2024), false},
        {Date(17, M::September, 2007), false},
        {Date(17, M::September, 2010), false},  // the bicentenary, with Monday 20 September
        {Date(20, M::September, 2010), false},
        {Date(4, M::September, 2000), false},  // National Unity Day, 1999 to 2001
        {Date(3, M::September, 2001), false},
        {Date(2, M::September, 2002), true},
        {Date(24, M::April, 2002), false},  // the census
        {Date(17, M::September, 2021), false},
        {Date(29, M::June, 2020), false},
        {Date(2, M::July, 2018), false},
        {Date(15, M::October, 2018), false},
        {Date(19, M::April, 2017), false},
        {Date(16, M::January, 2018), false},
        {Date(16, M::September, 2022), false},
    };
    const Calendar sse = Chile::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(sse.is_business_day(c.date), c.business) << iso(c.date);
    }
}

// The National Day of Indigenous Peoples is the day of the June solstice in
// continental Chile (UTC-4). Years whose solstice lies within half an hour of
// midnight are left out: there the day hangs on the clock correction.
TEST(Chile, IndigenousPeoplesDayIsTheSolstice) {
    const Calendar sse = Chile::make();
    std::int32_t checked = 0;
    for (std::int32_t y = 2022; y <= Date::MAX_YEAR; ++y) {
        const double local = seasons_test::season_serial(seasons_test::Season::JuneSolstice, y) - 4.0 / 24.0;
        const double day_serial = std::floor(local);
        const double minutes = (local - day_serial) * 1440.0;
        if (minutes < 30.0 || minutes > 1410.0) continue;
        const Date solstice = Date::from_serial(static_cast<std::int32_t>(day_serial));
        ASSERT_EQ(solstice.month(), M::June);
        const Date other = solstice.day_of_month() == 20 ? solstice + 1 : solstice - 1;
        if (solstice.weekday() != Weekday::Saturday && solstice.weekday() != Weekday::Sunday) {
            EXPECT_FALSE(sse.is_business_day(solstice)) << iso(solstice);
        }
        if (other.weekday() != Weekday::Saturday && other.weekday() != Weekday::Sunday) {
            EXPECT_TRUE(sse.is_business_day(other)) << iso(other);
        }
        ++checked;
    }
    EXPECT_GT(checked, 150);
}

TEST(Chile, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Chile::make());
}

// Corpus Christi until 2006 (on the Monday of its week from 2000), Our Lady
// of Mount Carmel from 2007.
TEST(Chile, HolidaysInTheYearsTheyHeld) {
    const market_calendar_test::DayCase cases[] = {
        {Date(16, M::July, 2001), true},
        {Date(16, M::July, 2004), true},
        {Date(16, M::July, 2007), false},
        {Date(23, M::May, 2005), false},  // Corpus Christi 2005 (Thursday 26 May)
        {Date(26, M::May, 2005), true},
        {Date(19, M::June, 2000), false},
        {Date(3, M::June, 1999), false},  // on its Thursday before 2000
        {Date(4, M::June, 2007), true},
        {Date(7, M::June, 2007), true},
    };
    market_calendar_test::expect_business_days(Chile::make(), cases);
}

// The bridge days of the national holidays (18 and 19 September) read one way
// in every year from 2007: 17 September on a Monday and 20 September on a
// Friday close, and from 2017 17 September on a Friday too; before 2007 they
// trade (but for the bicentenary, Friday 17 September 2010).
TEST(Chile, NationalHolidaysBridgeDaysInEveryYear) {
    const Calendar sse = Chile::make();
    for (std::int32_t y = 1990; y <= 2199; ++y) {
        const Date seventeenth(17, M::September, y);
        const Date twentieth(20, M::September, y);
        const bool monday = seventeenth.weekday() == Weekday::Monday;
        const bool friday = seventeenth.weekday() == Weekday::Friday;
        if (monday || friday) {
            EXPECT_EQ(sse.is_business_day(seventeenth), y < 2007 || (friday && y < 2017 && y != 2010))
                << iso(seventeenth);
        }
        if (twentieth.weekday() == Weekday::Friday) {
            EXPECT_EQ(sse.is_business_day(twentieth), y < 2007) << iso(twentieth);
        }
    }
}

}  // namespace chile_test
}  // namespace orvane
