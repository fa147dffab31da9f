/*
 * Checks the Indonesian exchange calendar, in which fixed and Easter-based holidays are joined by
 * tabulated feasts, election days and collective leave. Two complete yearly lists fix the
 * recurring rules, and single dates sample the later table entries. A separate list of leave days
 * for each year from 2013 is searched for in the calendar's own closings. The final tests cover
 * the end of the table in 2027, after which a question must end in a fatal error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/time/calendars/indonesia.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/test_support.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace indonesia_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Indonesia, Name) { EXPECT_EQ(Indonesia::make().name(), "Jakarta stock exchange"); }

// Ascension Day is 39 days after Easter: from 19 April 1908 that leads to 28 May. In 1908 neither
// Friday 1 May nor Thursday 31 December is a closing, while 2014 has both. 17 August 2014 is a
// Sunday and brings no Monday closing.
TEST(Indonesia, HolidayLists) {
    const struct Case {
        std::int32_t year;
        std::vector<std::string> holidays;
    } cases[] = {
        // Ascension Day is Thursday 28 May.
        {1908, {"1908-01-01", "1908-04-17", "1908-05-28", "1908-08-17", "1908-12-25"}},
        // Ascension Day is Thursday 29 May; the two election days closed the exchange.
        {2014,
         {"2014-01-01", "2014-01-14", "2014-01-31", "2014-03-31", "2014-04-09", "2014-04-18", "2014-05-01",
          "2014-05-15", "2014-05-27", "2014-05-29", "2014-07-09", "2014-07-28", "2014-07-29", "2014-07-30",
          "2014-07-31", "2014-08-01", "2014-12-25", "2014-12-26", "2014-12-31"}},
    };
    const Calendar bej = Indonesia::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(weekday_holidays(bej, c.year), c.holidays) << c.year;
    }
}

// Islamic, Buddhist, Hindu, lunar and one-off closings after 2014.
TEST(Indonesia, TabulatedClosings) {
    // Some rows work in pairs. Pancasila Day closes 1 June in 2017 but not in 2016, both weekdays,
    // so its first year is fixed; 30 December 2027 is open just before the year-end closing.
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(17, M::July, 2015), false},  // Eid al-Fitr
        {Date(20, M::July, 2015), false},  // collective leave
        {Date(4, M::July, 2016), false},
        {Date(1, M::June, 2017), false},  // Pancasila Day
        {Date(1, M::June, 2016), true},
        {Date(17, M::April, 2019), false},  // election day
        {Date(24, M::April, 2023), false},
        {Date(14, M::February, 2024), false},  // election day
        {Date(31, M::March, 2025), false},  // Eid al-Fitr
        {Date(10, M::March, 2027), false},  // Eid al-Fitr
        {Date(17, M::May, 2027), false},  // Eid al-Adha
        {Date(20, M::May, 2027), false},  // Vesak
        {Date(31, M::December, 2027), false},  // year-end closing
        {Date(30, M::December, 2027), true},
    };
    const Calendar cal = Indonesia::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

// From 2013 the exchange's list of each year holds every collective leave day
// of the government's joint ministerial decree of the year, as revised.
TEST(Indonesia, ClosesTheDecreesCollectiveLeaveDaysFrom2013) {
    // Only leave days belong here, not the feasts they adjoin: 2014 lists 30 July to 1 August but
    // not the holidays of 28 and 29 July. Each day must be a weekday in ISO form, since it is
    // looked up among the strings of weekday_holidays and a weekend date would be reported as
    // open.
    const struct {
        std::int32_t year;
        std::vector<std::string> days;
    } decrees[] = {
        {2013, {"2013-08-05", "2013-08-06", "2013-08-07", "2013-10-14", "2013-12-26"}},
        {2014, {"2014-07-30", "2014-07-31", "2014-08-01", "2014-12-26"}},
        {2015, {"2015-07-16", "2015-07-20", "2015-07-21"}},
        {2016, {"2016-07-04", "2016-07-05", "2016-07-08", "2016-12-26"}},
        {2017, {"2017-01-02", "2017-06-23", "2017-06-27", "2017-06-28", "2017-06-29", "2017-06-30", "2017-12-26"}},
        {2018,
         {"2018-06-11", "2018-06-12", "2018-06-13", "2018-06-14", "2018-06-18", "2018-06-19", "2018-06-20",
          "2018-12-24"}},
        {2019, {"2019-06-03", "2019-06-04", "2019-06-07", "2019-12-24"}},
        {2020, {"2020-08-21", "2020-10-28", "2020-10-30", "2020-12-24", "2020-12-31"}},
        {2021, {"2021-05-12"}},
        {2022, {"2022-04-29", "2022-05-04", "2022-05-05", "2022-05-06"}},
        {2023,
         {"2023-01-23", "2023-03-23", "2023-04-19", "2023-04-20", "2023-04-21", "2023-04-24", "2023-04-25",
          "2023-06-02", "2023-06-28", "2023-06-30", "2023-12-26"}},
        {2024,
         {"2024-02-09", "2024-03-12", "2024-04-08", "2024-04-09", "2024-04-12", "2024-04-15", "2024-05-10",
          "2024-05-24", "2024-06-18", "2024-12-26"}},
        {2025,
         {"2025-01-28", "2025-03-28", "2025-04-02", "2025-04-03", "2025-04-04", "2025-04-07", "2025-05-13",
          "2025-05-30", "2025-06-09", "2025-08-18", "2025-12-26"}},
        {2026,
         {"2026-02-16", "2026-03-18", "2026-03-20", "2026-03-23", "2026-03-24", "2026-05-15", "2026-05-28",
          "2026-12-24"}},
    };
    const Calendar cal = Indonesia::make();
    for (const auto& decree : decrees) {
        const std::vector<std::string> closed = weekday_holidays(cal, decree.year);
        // Collects the leave days on which the calendar is open. Comparing this list with an empty
        // one, rather than testing each day, makes a failure print all the dates of the year that
        // lack a closing.
        std::vector<std::string> open;
        for (const std::string& day : decree.days)
            if (std::find(closed.begin(), closed.end(), day) == closed.end()) open.push_back(day);
        // The check runs one way: closings outside the decree pass, and so does a leave day that
        // is closed for another reason.
        EXPECT_EQ(open, std::vector<std::string>{}) << decree.year;
    }
}

// The last open day is 30 December, as the exchange closes on 31 December. 1 January 2028 is a
// Saturday, so the fatal error must come even where the weekend alone would decide the answer.
TEST(Indonesia, Horizon) {
    const Calendar bej = Indonesia::make();
    EXPECT_TRUE(bej.is_business_day(Date(30, M::December, 2027)));
    EXPECT_FATAL((void)bej.is_business_day(Date(1, M::January, 2028)),
                 "Indonesia public holidays are tabulated only through 2027; year 2028 is beyond the supported "
                 "horizon");
}

// The weekend check is given the last tabulated year, because questions about later dates are
// refused.
TEST(Indonesia, WeekendIsSaturdayAndSundayThroughTheHorizon) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Indonesia::make(), Indonesia::LAST_TABULATED_YEAR);
}

}  // namespace indonesia_test
}  // namespace orvane
