/*
 * Checks the Indian exchange calendar, whose closings combine yearly recurring holidays with
 * religious feasts and polling days that come from a table. Complete yearly lists catch surplus
 * closings, and single dates probe further entries of the table. The table ends in 2027, and the
 * last tests hold the calendar to that horizon: it must answer through the final day and stop with
 * a fatal error on the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/india.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/test_support.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace india_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(India, Name) { EXPECT_EQ(India::make().name(), "National Stock Exchange of India"); }

// The 1950 row shows the calendar without religious feasts from the table: the fixed dates and
// Good Friday, 7 April. Holidays on a weekend get no substitute, so 2016 has no closing on Monday
// 3 October or Monday 26 December.
TEST(India, HolidayLists) {
    const struct Case {
        std::int32_t year;
        std::vector<std::string> holidays;
    } cases[] = {
        {2024,
         {"2024-01-22", "2024-01-26", "2024-02-19", "2024-03-08", "2024-03-25", "2024-03-29", "2024-04-01",
          "2024-04-09", "2024-04-11", "2024-04-17", "2024-05-01", "2024-05-20", "2024-05-23", "2024-06-17",
          "2024-07-17", "2024-08-15", "2024-09-16", "2024-10-02", "2024-11-01", "2024-11-15", "2024-11-20",
          "2024-12-25"}},
        // 2 October and 25 December are Sundays; Diwali's Laxmi Puja on Sunday 30 October.
        {2016,
         {"2016-01-26", "2016-03-07", "2016-03-24", "2016-03-25", "2016-04-14", "2016-04-15", "2016-04-19",
          "2016-07-06", "2016-08-15", "2016-09-05", "2016-09-13", "2016-10-11", "2016-10-12", "2016-10-31",
          "2016-11-14"}},
        {1950, {"1950-01-26", "1950-04-07", "1950-04-14", "1950-05-01", "1950-08-15", "1950-10-02",
                "1950-12-25"}},
        {2026,
         {"2026-01-15", "2026-01-26", "2026-02-19", "2026-03-03", "2026-03-19", "2026-03-26", "2026-03-31",
          "2026-04-01", "2026-04-03", "2026-04-14", "2026-05-01", "2026-05-28", "2026-06-26", "2026-08-26",
          "2026-09-14", "2026-10-02", "2026-10-20", "2026-11-10", "2026-11-24", "2026-12-25"}},
    };
    const Calendar nse = India::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        // The row number counts from 0 and is added to any failure in this pass of the loop.
        // EXPECT_EQ does not stop the test, so one wrong year does not hide the others.
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(weekday_holidays(nse, c.year), c.holidays) << c.year;
    }
}

// The religious holidays of 2027.
TEST(India, TabulatedClosings) {
    // Two open days, 28 October 2027 and 21 November 2024, lie right beside a closing, so an entry
    // that is a day off or a day too long shows up here.
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(26, M::January, 2027), false},
        {Date(10, M::March, 2027), false},  // Id-ul-Fitr
        {Date(26, M::March, 2027), false},  // Good Friday
        {Date(17, M::May, 2027), false},  // Bakri Id
        {Date(16, M::June, 2027), false},  // Muharram
        {Date(2, M::April, 2015), false},  // Ram Navami
        {Date(19, M::October, 2017), false},  // Diwali
        {Date(7, M::November, 2018), false},
        {Date(13, M::May, 2021), false},  // Id-ul-Fitr
        {Date(24, M::October, 2022), false},  // Diwali
        {Date(27, M::August, 2025), false},  // Ganesh Chaturthi
        {Date(21, M::October, 2025), false},  // Diwali
        {Date(29, M::October, 2027), false},  // Diwali
        {Date(28, M::October, 2027), true},
        // Polling days in Mumbai
        {Date(20, M::November, 2024), false},  // Maharashtra assembly
        {Date(21, M::November, 2024), true},
        {Date(30, M::April, 2009), false},  // general election
        {Date(13, M::October, 2009), false},  // Maharashtra assembly
        {Date(24, M::April, 2014), false},  // general election
        {Date(15, M::October, 2014), false},  // Maharashtra assembly
        {Date(21, M::February, 2017), false},  // municipal
    };
    const Calendar cal = India::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

// Diwali's Laxmi Pujan on a weekday closes in every year of the table (the
// evening muhurat session aside); it fell on a weekend in 2006, 2009, 2013,
// 2016, 2019, 2020, 2023 and 2026.
TEST(India, LaxmiPujanOnAWeekdayCloses) {
    // These fifteen dates and the eight weekend years named above account for each year from 2005
    // to 2027. A year added to the table needs its date here if the feast falls on a weekday.
    const Date laxmi_pujan[] = {
        Date(1, M::November, 2005), Date(9, M::November, 2007),  Date(28, M::October, 2008),
        Date(5, M::November, 2010), Date(26, M::October, 2011),  Date(13, M::November, 2012),
        Date(23, M::October, 2014), Date(11, M::November, 2015), Date(19, M::October, 2017),
        Date(7, M::November, 2018), Date(4, M::November, 2021),  Date(24, M::October, 2022),
        Date(1, M::November, 2024), Date(21, M::October, 2025),  Date(29, M::October, 2027),
    };
    const Calendar nse = India::make();
    for (const Date d : laxmi_pujan) EXPECT_FALSE(nse.is_business_day(d)) << iso(d);
    // the day after it is Balipratipada, closed as well in these two years
    EXPECT_FALSE(nse.is_business_day(Date(14, M::November, 2012)));
    EXPECT_FALSE(nse.is_business_day(Date(24, M::October, 2014)));
}

// 1 January is no holiday in this calendar, so the first date, a Tuesday, is open. 1 January 2028
// is a Saturday, yet the call must still fail: the horizon applies to weekends too, and a plain
// answer of closed would be wrong.
TEST(India, AnswersFrom1901AndRefusesAfter2027) {
    const Calendar nse = India::make();
    EXPECT_TRUE(nse.is_business_day(Date(1, M::January, 1901)));
    EXPECT_TRUE(nse.is_business_day(Date(31, M::December, 2027)));
    // The message is part of the contract: it names both the last year of the table and the year
    // asked for.
    EXPECT_FATAL((void)nse.is_business_day(Date(1, M::January, 2028)),
                 "India religious holidays are tabulated only through 2027; year 2028 is beyond the supported "
                 "horizon");
}

// The last tabulated year is passed along because this calendar gives no answer after it; the
// calendars of Hungary and Iceland are checked without such a year.
TEST(India, WeekendIsSaturdayAndSundayThroughTheHorizon) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(India::make(), India::LAST_TABULATED_YEAR);
}

}  // namespace india_test
}  // namespace orvane
