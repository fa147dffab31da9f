#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/turkey.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/test_support.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace turkey_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Turkey, NameAndHorizon) {
    EXPECT_EQ(Turkey::make().name(), "Turkey");
    EXPECT_EQ(Turkey::FIRST_TABULATED_YEAR, 2000);
    EXPECT_EQ(Turkey::LAST_TABULATED_YEAR, 2034);
}

TEST(Turkey, HolidaysByYear) {
    const struct {
        std::int32_t year;
        std::vector<std::string> holidays;
    } cases[] = {
        {2024,
         {"2024-01-01", "2024-04-10", "2024-04-11", "2024-04-12", "2024-04-23", "2024-05-01", "2024-06-17",
          "2024-06-18", "2024-06-19", "2024-07-15", "2024-08-30", "2024-10-29"}},
        {2013,
         {"2013-01-01", "2013-04-23", "2013-05-01", "2013-08-07", "2013-08-08", "2013-08-09", "2013-08-30",
          "2013-10-14", "2013-10-15", "2013-10-16", "2013-10-17", "2013-10-18", "2013-10-28", "2013-10-29"}},
        // 1 May only from 2009; Kurban Bayrami from Tuesday 11 February,
        // Ramazan Bayrami from Tuesday 25 November.
        {2003,
         {"2003-01-01", "2003-02-11", "2003-02-12", "2003-02-13", "2003-02-14", "2003-04-23", "2003-05-19",
          "2003-10-29", "2003-11-25", "2003-11-26", "2003-11-27"}},
        // Before the table: the fixed holidays only.
        {1999, {"1999-01-01", "1999-04-23", "1999-05-19", "1999-08-30", "1999-10-29"}},
        // Ramazan Bayrami from Tuesday 30 August (Victory Day), Kurban
        // Bayrami from Sunday 6 November.
        {2011, {"2011-05-19", "2011-08-30", "2011-08-31", "2011-09-01", "2011-11-07", "2011-11-08", "2011-11-09"}},
        // No substitutes: 1 January, 23 April, 15 July and 29 October fall on
        // weekends. Kurban Bayrami from Wednesday 1 March (the new moon of
        // 18 February, 23:10 UT, is too late for 28 February).
        {2034,
         {"2034-03-01", "2034-03-02", "2034-03-03", "2034-05-01", "2034-05-19", "2034-08-30",
          "2034-12-12", "2034-12-13", "2034-12-14"}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(weekday_holidays(Turkey::make(), c.year), c.holidays) << c.year;
    }
}

TEST(Turkey, BusinessDays) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(15, M::July, 2016), true},  // Democracy Day only from 2017
        {Date(15, M::July, 2019), false},
        {Date(14, M::March, 2033), false},
        {Date(12, M::March, 2033), false},  // a Saturday
        {Date(13, M::March, 2033), false},  // a Sunday
        {Date(15, M::March, 2033), true},
        {Date(23, M::December, 2033), false},
        {Date(2, M::January, 2034), true},
    };
    const Calendar cal = Turkey::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

// Three Ramazan Bayrami start by the criterion's clause for the Americas: no
// sunset before 0h UTC sees the moon 5 degrees high and 8 degrees from the
// sun, a sunset in Alaska does, and the conjunction (8 March 2027 09:29,
// 25 February 2028 10:37, 13 February 2029 10:31 UTC) precedes New
// Zealand's dawn. So the feasts start on Tuesday 9 March 2027, Saturday
// 26 February 2028 and Wednesday 14 February 2029, each eve trading.
TEST(Turkey, RamazanBayramiByTheClauseForTheAmericas) {
    const market_calendar_test::DayCase cases[] = {
        {Date(8, M::March, 2027), true},  // the eve
        {Date(9, M::March, 2027), false},
        {Date(10, M::March, 2027), false},
        {Date(11, M::March, 2027), false},
        {Date(12, M::March, 2027), true},
        {Date(28, M::February, 2028), false},  // the third day
        {Date(29, M::February, 2028), true},
        {Date(13, M::February, 2029), true},  // the eve
        {Date(14, M::February, 2029), false},
        {Date(16, M::February, 2029), false},
    };
    market_calendar_test::expect_business_days(Turkey::make(), cases);
}

TEST(Turkey, HolidaysOfTheProjectedYears) {
    const struct {
        std::int32_t year;
        std::vector<std::string> holidays;
    } cases[] = {
        // Kurban Bayrami from Sunday 16 May (19 May is a national holiday).
        {2027,
         {"2027-01-01", "2027-03-09", "2027-03-10", "2027-03-11", "2027-04-23", "2027-05-17", "2027-05-18",
          "2027-05-19", "2027-07-15", "2027-08-30", "2027-10-29"}},
        // Kurban Bayrami from Friday 5 May.
        {2028, {"2028-02-28", "2028-05-01", "2028-05-05", "2028-05-08", "2028-05-19", "2028-08-30"}},
        {2029,
         {"2029-01-01", "2029-02-14", "2029-02-15", "2029-02-16", "2029-04-23", "2029-04-24", "2029-04-25",
          "2029-04-26", "2029-04-27", "2029-05-01", "2029-08-30", "2029-10-29"}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(weekday_holidays(Turkey::make(), c.year), c.holidays) << c.year;
    }
}

TEST(Turkey, RefusesDatesAfter2034) {
    const Calendar cal = Turkey::make();
    EXPECT_FATAL((void)cal.is_business_day(Date(1, M::January, 2035)),
                 "Turkey Islamic holidays are tabulated only through 2034; year 2035 is beyond the supported horizon");
    EXPECT_FATAL((void)cal.is_business_day(Date(6, M::January, 2035)),  // a Saturday
                 "Turkey Islamic holidays are tabulated only through 2034; year 2035 is beyond the supported horizon");
    EXPECT_TRUE(cal.is_holiday(Date(31, M::December, 2034)));  // a Sunday, still answered
}

TEST(Turkey, WeekendIsSaturdayAndSundayThrough2034) {
    const Calendar cal = Turkey::make();
    std::int32_t faults = 0;
    for (Date d(1, M::January, 1901); d <= Date(31, M::December, 2034); d += 1) {
        const Weekday w = d.weekday();
        const bool weekend = w == Weekday::Saturday || w == Weekday::Sunday;
        if (cal.is_weekend_on(d) != weekend || (weekend && cal.is_business_day(d)))
            if (++faults <= 5) ADD_FAILURE() << iso(d);
    }
    EXPECT_EQ(faults, 0);
}

TEST(Turkey, LabourDayFrom2009) {
    const market_calendar_test::DayCase cases[] = {
        {Date(1, M::May, 2000), true},
        {Date(1, M::May, 2008), true},
        {Date(1, M::May, 2009), false},
    };
    market_calendar_test::expect_business_days(Turkey::make(), cases);
}

// Administrative leave that the government gives its offices next to a feast
// (a bridge day) is no holiday: the exchange trades.
TEST(Turkey, AdministrativeLeaveIsABusinessDay) {
    EXPECT_TRUE(Turkey::make().is_business_day(Date(8, M::April, 2024)));
}

}  // namespace turkey_test
}  // namespace orvane
