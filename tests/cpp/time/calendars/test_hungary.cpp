/*
 * Checks the Hungarian calendar against full-year holiday lists, chosen dates and a table of
 * decreed rest days. Some tests ask is_business_day about single dates, while others take a year's
 * weekday closings as ISO strings from weekday_holidays. The broadest test rebuilds each year's
 * public holidays from fixed dates and Easter, removes them from the closings, and compares what
 * is left with the decrees. A closing that is missing or one too many therefore fails it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/hungary.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace hungary_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Hungary, Name) { EXPECT_EQ(Hungary::make().name(), "Hungary"); }

// Easter Monday is 1 April, which gives Good Friday on 29 March and Whit Monday on 20 May. The
// closings of 19 August, 24 December and 27 December are rest days rather than public holidays.
TEST(Hungary, Holidays2024) {
    EXPECT_EQ(weekday_holidays(Hungary::make(), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-03-15", "2024-03-29", "2024-04-01", "2024-05-01",
                                        "2024-05-20", "2024-08-19", "2024-08-20", "2024-10-23", "2024-11-01",
                                        "2024-12-24", "2024-12-25", "2024-12-26", "2024-12-27"}));
}

// 25 March 2016 was Good Friday too, but a working day, so the first two rows pin the change to
// 2017.
TEST(Hungary, BusinessDays) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(14, M::April, 2017), false},  // Good Friday, from 2017
        {Date(25, M::March, 2016), true},
        {Date(20, M::May, 2024), false},  // Whit Monday
        {Date(24, M::December, 2024), false},  // a decreed rest day
    };
    const Calendar cal = Hungary::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

TEST(Hungary, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Hungary::make());
}

// Between 2000 and 2025 the eve closes as a rest day, so the years without 12-24 in the table of
// RestDaysOfEveryDecree are those in which it fell on a weekend. From 2026 it counts as a public
// holiday.
TEST(Hungary, ChristmasEveClosedFrom2000) {
    const market_calendar_test::DayCase cases[] = {
        {Date(24, M::December, 1999), true},
        {Date(24, M::December, 2025), false},  // a decreed rest day
        {Date(24, M::December, 2026), false},  // a holiday
    };
    market_calendar_test::expect_business_days(Hungary::make(), cases);
}

// The decreed rest days: the Monday before a Tuesday holiday, the Friday
// after a Thursday one; 27 December 2002 stayed a working day.
TEST(Hungary, BridgeDays) {
    // The open days mark the limits of the rule: 21 August 1998 follows a Thursday holiday but
    // predates the decrees, 16 August 2024 is the Friday before a bridge Monday, and 21 August
    // 2023 is a Monday after a Sunday holiday, which gets no substitute.
    const market_calendar_test::DayCase cases[] = {
        {Date(19, M::August, 2024), false}, {Date(2, M::May, 2025), false},     {Date(24, M::October, 2025), false},
        {Date(2, M::January, 2026), false}, {Date(21, M::August, 2026), false}, {Date(31, M::December, 2018), false},
        {Date(14, M::March, 2022), false},  {Date(31, M::October, 2022), false}, {Date(27, M::December, 2019), false},
        {Date(27, M::December, 2002), true}, {Date(21, M::August, 1998), true},  {Date(16, M::August, 2024), true},
        {Date(21, M::August, 2023), true},
    };
    market_calendar_test::expect_business_days(Hungary::make(), cases);
}

// Every decree's rest days, 2000 to 2026, each worked on a Saturday: in each
// year the weekday closings besides the public holidays are exactly these.
TEST(Hungary, RestDaysOfEveryDecree) {
    // The position in the list is the year less 2000, so a year without rest days still needs its
    // empty entry. Days must be in date order, because the lists are compared element by element.
    const std::vector<std::vector<std::string>> rest_days = {
        /* 2000 */ {},
        /* 2001 */ {"03-16", "04-30", "10-22", "11-02", "12-24", "12-31"},
        /* 2002 */ {"08-19", "12-24"},
        /* 2003 */ {"05-02", "10-24", "12-24"},
        /* 2004 */ {"01-02", "12-24"},
        /* 2005 */ {"03-14", "10-31"},
        /* 2006 */ {},
        /* 2007 */ {"03-16", "04-30", "10-22", "11-02", "12-24", "12-31"},
        /* 2008 */ {"05-02", "10-24", "12-24"},
        /* 2009 */ {"01-02", "08-21", "12-24"},
        /* 2010 */ {"12-24"},
        /* 2011 */ {"03-14", "10-31"},
        /* 2012 */ {"03-16", "04-30", "10-22", "11-02", "12-24", "12-31"},
        /* 2013 */ {"08-19", "12-24", "12-27"},
        /* 2014 */ {"05-02", "10-24", "12-24"},
        /* 2015 */ {"01-02", "08-21", "12-24"},
        /* 2016 */ {"03-14", "10-31"},
        /* 2017 */ {},
        /* 2018 */ {"03-16", "04-30", "10-22", "11-02", "12-24", "12-31"},
        /* 2019 */ {"08-19", "12-24", "12-27"},
        /* 2020 */ {"08-21", "12-24"},
        /* 2021 */ {"12-24"},
        /* 2022 */ {"03-14", "10-31"},
        /* 2023 */ {},
        /* 2024 */ {"08-19", "12-24", "12-27"},
        /* 2025 */ {"05-02", "10-24", "12-24"},
        /* 2026 */ {"01-02", "08-21"},
    };
    const Calendar cal = Hungary::make();
    for (std::int32_t year = 2000; year <= 2026; ++year) {
        // This is a day of the year counted from 1. In 2024 it is 92, 1 April; 92 + 49 = 141 is 20
        // May, and 92 - 3 = 89 is 29 March.
        const std::int32_t em = easter_monday(year);
        std::vector<std::string> holidays = {"01-01", "03-15", "05-01", "08-20", "10-23", "11-01", "12-25", "12-26"};
        // Before 2017 Easter Monday stands in twice, in place of Good Friday; the list is only
        // searched, so a duplicate changes nothing.
        for (const std::int32_t day : {em, em + 49, year >= 2017 ? em - 3 : em}) {
            const Date d = Date(1, M::January, year) + (day - 1);
            holidays.push_back(iso(d).substr(5));
        }
        // Without this line the eve of 2026 would be left over as a rest day, which its entry in
        // the table does not name.
        if (year >= 2026) holidays.push_back("12-24");
        std::vector<std::string> closed;
        for (const std::string& day : weekday_holidays(cal, year))
            if (std::find(holidays.begin(), holidays.end(), day.substr(5)) == holidays.end())
                closed.push_back(day.substr(5));
        EXPECT_EQ(closed, rest_days[static_cast<std::size_t>(year - 2000)]) << year;
    }
}

}  // namespace hungary_test
}  // namespace orvane
