#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/argentina.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace argentina_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Argentina, Name) { EXPECT_EQ(Argentina::make().name(), "Buenos Aires stock exchange"); }

TEST(Argentina, Holidays2024) {
    EXPECT_EQ(weekday_holidays(Argentina::make(), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-02-12", "2024-02-13", "2024-03-28", "2024-03-29",
                                        "2024-04-01", "2024-04-02", "2024-05-01", "2024-06-17", "2024-06-20",
                                        "2024-06-21", "2024-07-09", "2024-10-11", "2024-11-18", "2024-12-24",
                                        "2024-12-25", "2024-12-31"}));
}

TEST(Argentina, BusinessDays) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(13, M::October, 2025), true},   // Day of the Americas only on 10..12, 15 and 16 October
        {Date(12, M::October, 2026), false},
        {Date(14, M::October, 2024), true},
        {Date(30, M::December, 2022), false},
        {Date(30, M::December, 2021), true},  // a Thursday
    };
    const Calendar merval = Argentina::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(merval.is_business_day(c.date), c.business) << iso(c.date);
    }
}

TEST(Argentina, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Argentina::make());
}

// The national holidays in the years they held, as the exchange closes on them.
TEST(Argentina, HolidaysInTheYearsTheyHeld) {
    const market_calendar_test::DayCase cases[] = {
        {Date(25, M::December, 2026), false},  // Christmas
        {Date(25, M::December, 2003), false},
        {Date(7, M::March, 2011), false},  // Carnival, from 2011
        {Date(8, M::March, 2011), false},
        {Date(16, M::February, 2026), false},
        {Date(15, M::February, 2010), true},
        {Date(24, M::March, 2026), false},  // Day of Remembrance, from 2006
        {Date(24, M::March, 2004), true},
        {Date(2, M::April, 2025), false},  // Malvinas Day, fixed from 2006
        {Date(31, M::March, 2003), false},  // movable before: Wednesday 2 April 2003
        {Date(2, M::April, 2003), true},
        {Date(31, M::March, 2020), false},  // moved by decree in 2020
        {Date(2, M::April, 2020), true},
        {Date(20, M::June, 2012), false},  // Flag Day, fixed from 2011
        {Date(18, M::June, 2012), true},
        {Date(21, M::June, 2010), false},  // the third Monday before
        {Date(15, M::June, 2026), false},  // Güemes Day, from 2016, Wednesday 17 June moved
        {Date(17, M::June, 2022), false},  // a Friday stays
        {Date(17, M::June, 2015), true},
        {Date(19, M::August, 2024), true},  // San Martín Day on a Saturday stays, from 2017
        {Date(21, M::August, 2023), false},  // from Thursday 17 August
        {Date(16, M::August, 2021), false},  // from Tuesday 17 August
        {Date(22, M::August, 2011), false},  // moved by decree in 2011
        {Date(15, M::August, 2011), true},
        {Date(8, M::October, 2012), false},  // the second Monday of October in 2010-2016
        {Date(15, M::October, 2012), true},
        {Date(23, M::November, 2026), false},  // National Sovereignty Day, from 2010
        {Date(20, M::November, 2026), true},
        {Date(18, M::November, 2024), false},
        {Date(28, M::November, 2016), false},  // the fourth Monday in 2010-2016
        {Date(27, M::November, 2015), false},  // by decree
        {Date(22, M::November, 2010), false},
        {Date(20, M::November, 2009), true},
    };
    market_calendar_test::expect_business_days(Argentina::make(), cases);
}

// Every bridge day for tourism, a Monday or Friday next to the weekend,
// closes the exchange, in each year that has them.
TEST(Argentina, BridgeDaysCloseInEveryYear) {
    const Calendar merval = Argentina::make();
    for (const HolidayDate& h : argentina::bridge_days()) {
        const Date d(h.day, static_cast<Month>(h.month), h.year);
        EXPECT_TRUE(d.weekday() == Weekday::Monday || d.weekday() == Weekday::Friday) << iso(d);
        EXPECT_FALSE(merval.is_business_day(d)) << iso(d);
    }
}

// The bridge days for tourism and the one-off holidays the executive decreed.
TEST(Argentina, DecreedDaysOff) {
    const market_calendar_test::DayCase cases[] = {
        {Date(24, M::May, 2010), false},  // the Bicentenary
        {Date(27, M::October, 2010), false},  // census
        {Date(25, M::March, 2011), false},
        {Date(9, M::December, 2011), false},
        {Date(27, M::February, 2012), false},
        {Date(30, M::April, 2012), false},
        {Date(24, M::September, 2012), false},
        {Date(31, M::January, 2013), false},
        {Date(20, M::February, 2013), false},
        {Date(1, M::April, 2013), false},
        {Date(21, M::June, 2013), false},
        {Date(2, M::May, 2014), false},
        {Date(26, M::December, 2014), false},
        {Date(23, M::March, 2015), false},
        {Date(7, M::December, 2015), false},
        {Date(8, M::July, 2016), false},
        {Date(9, M::December, 2016), false},
        {Date(30, M::April, 2018), false},
        {Date(8, M::July, 2019), false},
        {Date(19, M::August, 2019), false},
        {Date(14, M::October, 2019), false},
        {Date(23, M::March, 2020), false},
        {Date(10, M::July, 2020), false},
        {Date(7, M::December, 2020), false},
        {Date(24, M::May, 2021), false},
        {Date(8, M::October, 2021), false},
        {Date(22, M::November, 2021), false},
        {Date(18, M::May, 2022), false},  // census
        {Date(7, M::October, 2022), false},
        {Date(21, M::November, 2022), false},
        {Date(9, M::December, 2022), false},
        {Date(20, M::December, 2022), false},  // the World Cup
        {Date(26, M::May, 2023), false},
        {Date(19, M::June, 2023), false},
        {Date(13, M::October, 2023), false},
        {Date(1, M::April, 2024), false},
        {Date(21, M::June, 2024), false},
        {Date(11, M::October, 2024), false},
        {Date(2, M::May, 2025), false},
        {Date(15, M::August, 2025), false},
        {Date(21, M::November, 2025), false},
        {Date(24, M::November, 2025), false},  // Sovereignty Day from Thursday 20 November
        {Date(20, M::November, 2025), true},
        {Date(22, M::December, 2022), true},
    };
    market_calendar_test::expect_business_days(Argentina::make(), cases);
}

}  // namespace argentina_test
}  // namespace orvane
