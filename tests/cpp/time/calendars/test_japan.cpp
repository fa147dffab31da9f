#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/time/calendars/japan.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"
#include "tests/cpp/time/calendars/seasons_test_support.hpp"

namespace orvane {

namespace japan_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Japan, Name) { EXPECT_EQ(Japan::make().name(), "Japan"); }

TEST(Japan, Holidays2024) {
    EXPECT_EQ(weekday_holidays(Japan::make(), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-01-02", "2024-01-03", "2024-01-08", "2024-02-12",
                                        "2024-02-23", "2024-03-20", "2024-04-29", "2024-05-03", "2024-05-06",
                                        "2024-07-15", "2024-08-12", "2024-09-16", "2024-09-23", "2024-10-14",
                                        "2024-11-04", "2024-12-31"}));
}

TEST(Japan, EquinoxDays) {
    const struct Case {
        std::int32_t year;
        std::int32_t vernal;
        std::int32_t autumnal;
    } cases[] = {
        {1997, 20, 23},  // truncating the leap-day count toward zero gave 19 March
        {1999, 21, 23},  // and 22 September
        {2000, 20, 23},
        {2024, 20, 22},
        {2025, 20, 23},
        {1901, 21, 24},
        {2100, 20, 23},  // 2100 is not leap: counting it as one put both two days early
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(japan::vernal_equinox_day(c.year), c.vernal) << c.year;
        EXPECT_EQ(japan::autumnal_equinox_day(c.year), c.autumnal) << c.year;
    }
}

// The formula against the astronomical equinox in Japan (UTC+9), over every
// year whose equinox lies more than half an hour from midnight.
TEST(Japan, EquinoxDaysFollowTheSun) {
    std::int32_t checked = 0;
    for (std::int32_t y = Date::MIN_YEAR; y <= Date::MAX_YEAR; ++y) {
        for (const bool vernal : {true, false}) {
            using seasons_test::Season;
            const Season season = vernal ? Season::MarchEquinox : Season::SeptemberEquinox;
            const double local = seasons_test::season_serial(season, y) + 9.0 / 24.0;
            const double day_serial = std::floor(local);
            const double minutes = (local - day_serial) * 1440.0;
            if (minutes < 30.0 || minutes > 1410.0) continue;
            const Date equinox = Date::from_serial(static_cast<std::int32_t>(day_serial));
            const std::int32_t day = vernal ? japan::vernal_equinox_day(y) : japan::autumnal_equinox_day(y);
            EXPECT_EQ(equinox.day_of_month(), day) << iso(equinox);
            ++checked;
        }
    }
    EXPECT_GT(checked, 500);
}

TEST(Japan, BusinessDays) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(20, M::March, 1997), false},     // vernal equinox
        {Date(19, M::March, 1997), true},
        {Date(23, M::September, 1997), false},
        {Date(22, M::March, 1999), false},     // 21 March 1999 is a Sunday
        {Date(23, M::September, 1999), false}, // autumnal equinox
        {Date(22, M::September, 1999), true},
        {Date(20, M::March, 2025), false},
        {Date(23, M::September, 2025), false},
        {Date(22, M::September, 2025), true},
        {Date(30, M::April, 2019), false},
        {Date(1, M::May, 2019), false},
        {Date(2, M::May, 2019), false},
        {Date(22, M::October, 2019), false},
        {Date(23, M::December, 2019), true},  // the December Emperor's Birthday ends in 2018
        {Date(24, M::December, 2018), false}, // 23 December 2018 is a Sunday
        {Date(24, M::February, 2020), false}, // 23 February 2020 is a Sunday
        {Date(22, M::September, 2009), false}, // Citizens' Holiday
        {Date(21, M::September, 2009), false},
        {Date(23, M::September, 2009), false},
        {Date(15, M::January, 1999), false},
        {Date(11, M::January, 1999), true},
        {Date(11, M::October, 1999), false},  // 10 October 1999 is a Sunday: the substitute
        {Date(10, M::January, 2000), false},
        {Date(9, M::October, 2000), false},
        {Date(10, M::October, 2000), true},
        {Date(20, M::July, 1999), false},     // Marine Day on its date
        {Date(21, M::July, 2003), false},     // third Monday
        {Date(20, M::July, 2020), true},      // moved to 23 July
        {Date(23, M::July, 2020), false},
        {Date(12, M::October, 2020), true},   // no Sports Day Monday in 2020
        {Date(11, M::August, 2015), true},    // before Mountain Day
        {Date(11, M::August, 2016), false},
        {Date(6, M::May, 2026), false},       // a Wednesday
        {Date(6, M::May, 2027), true},        // a Thursday
        {Date(10, M::April, 1959), false},
        {Date(24, M::February, 1989), false},
        {Date(12, M::November, 1990), false},
        {Date(9, M::June, 1993), false},
    };
    const Calendar japan = Japan::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(japan.is_business_day(c.date), c.business) << iso(c.date);
    }
}

TEST(Japan, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Japan::make());
}

// 6 May is the Monday after a Sunday 5 May; only from 2007 is it also the day
// off for a Sunday 3 or 4 May.
TEST(Japan, GoldenWeekSubstituteFrom2007) {
    const market_calendar_test::DayCase cases[] = {
        {Date(6, M::May, 2003), true},  // 4 May on a Sunday
        {Date(6, M::May, 1998), true},  // 3 May on a Sunday
        {Date(6, M::May, 2002), false},  // 5 May on a Sunday
        {Date(6, M::May, 2008), false},  // 4 May on a Sunday
        {Date(6, M::May, 2009), false},  // 3 May on a Sunday
        {Date(6, M::May, 2024), false},
    };
    market_calendar_test::expect_business_days(Japan::make(), cases);
}

}  // namespace japan_test
}  // namespace orvane
