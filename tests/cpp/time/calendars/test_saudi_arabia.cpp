#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/saudi_arabia.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/test_support.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace saudiarabia_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(SaudiArabia, NameAndHorizon) {
    EXPECT_EQ(SaudiArabia::make().name(), "Tadawul");
    EXPECT_EQ(SaudiArabia::LAST_TABULATED_YEAR, 2027);
}

// The holidays off the weekend of their day: in 2022 Founding Day (a holiday
// from that year), the two Eid windows, Thursday 22 September for National
// Day on a Friday and the one-off closing of 23 November; in 2027 Founding Day, the
// two Eid windows and National Day; in 2006 an Eid al-Adha window at
// each end of the year, running into 2007, and National Day on a Saturday.
TEST(SaudiArabia, HolidaysByYear) {
    const struct {
        std::int32_t year;
        std::vector<std::string> holidays;
    } cases[] = {
        {2022,
         {"2022-02-22", "2022-05-01", "2022-05-02", "2022-05-03", "2022-05-04", "2022-05-05", "2022-07-10", "2022-07-11",
          "2022-07-12", "2022-07-13", "2022-09-22", "2022-11-23"}},
        {2027,
         {"2027-02-22", "2027-03-08", "2027-03-09", "2027-03-10", "2027-03-11", "2027-05-16", "2027-05-17",
          "2027-05-18", "2027-05-19", "2027-05-20", "2027-09-23"}},
        {2021, {"2021-05-12", "2021-05-13", "2021-05-16", "2021-05-17", "2021-07-19", "2021-07-20", "2021-07-21",
                "2021-07-22", "2021-09-23"}},
        {2006,
         {"2006-01-09", "2006-01-10", "2006-01-11", "2006-01-14", "2006-09-23", "2006-10-22", "2006-10-23",
          "2006-10-24", "2006-10-25", "2006-12-30", "2006-12-31"}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(weekday_holidays(SaudiArabia::make(), c.year), c.holidays) << c.year;
    }
}

TEST(SaudiArabia, BusinessDays) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(6, M::May, 2022), false},        // a Friday inside the Eid al-Fitr window
        {Date(8, M::May, 2022), true},
        {Date(9, M::July, 2022), false},
        {Date(17, M::July, 2022), true},
        {Date(2, M::June, 2019), true},        // the day before the window
        {Date(3, M::June, 2019), false},       // the window's first day
        {Date(9, M::June, 2019), true},        // the day after its last
        {Date(27, M::June, 2013), false},      // a Thursday of the old weekend
        {Date(29, M::June, 2013), false},      // the first Saturday of the new one
        {Date(4, M::July, 2013), true},
        {Date(30, M::June, 2013), true},
        {Date(26, M::February, 2011), false},  // a working Saturday then
        {Date(19, M::March, 2011), false},
        {Date(5, M::March, 2011), true},
        {Date(23, M::September, 2012), false},  // National Day
        {Date(23, M::September, 2006), false},  // a Saturday, a working day then
        {Date(23, M::September, 2002), true},   // National Day is a holiday from 2005
        {Date(23, M::September, 2003), true},
        {Date(2, M::January, 2007), false},    // the window of 30 December 2006
        {Date(3, M::January, 2007), false},
        {Date(6, M::January, 2007), true},
        {Date(6, M::April, 1998), false},      // the first window
        {Date(5, M::April, 1998), true},
    };
    const Calendar cal = SaudiArabia::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

// The Eid windows around the days Saudi Arabia kept, where these differ from
// the computed calendar: Eid al-Adha on 19 December 2007 and 21 August 2018,
// Eid al-Fitr on 5 July 2016. The days before and after each window are open.
TEST(SaudiArabia, EidWindowsAroundTheDaysKept) {
    const market_calendar_test::DayCase cases[] = {
        {Date(18, M::December, 2007), false}, {Date(24, M::December, 2007), true},
        {Date(20, M::August, 2018), false},   {Date(21, M::August, 2018), false},
        {Date(26, M::August, 2018), true},    {Date(27, M::August, 2018), true},
        {Date(4, M::July, 2016), false},      {Date(10, M::July, 2016), true},
    };
    market_calendar_test::expect_business_days(SaudiArabia::make(), cases);
}

// The windows of Eid al-Adha as Saudi Arabia announced it, where the feast
// came a day before the next day of the computed calendar: Arafat on Monday
// 10 February 2003 and on Wednesday 19 January 2005 (Thursday-Friday weekend),
// on Friday 8 July 2022 (Friday-Saturday weekend). Each window opens and closes
// a weekday earlier.
TEST(SaudiArabia, EidAlAdhaWindowsAsAnnounced) {
    const market_calendar_test::DayCase cases[] = {
        {Date(9, M::February, 2003), true},   {Date(10, M::February, 2003), false},
        {Date(15, M::February, 2003), false}, {Date(16, M::February, 2003), true},
        {Date(18, M::January, 2005), true},   {Date(19, M::January, 2005), false},
        {Date(24, M::January, 2005), false},  {Date(25, M::January, 2005), true},
        {Date(7, M::July, 2022), true},       {Date(13, M::July, 2022), false},
        {Date(14, M::July, 2022), true},
    };
    market_calendar_test::expect_business_days(SaudiArabia::make(), cases);
}

// Mended first days, two of them with windows that move only across weekend
// days: Saturday 30 December 2006 (Arafat on Friday the 29th), Monday 12
// September 2016 (Arafat on the 11th), Sunday 11 August 2019 (Arafat on
// Saturday the 10th); and the three above.
TEST(SaudiArabia, EidAlAdhaAsKept) {
    const auto tagged = [](std::int32_t day, std::int32_t month, std::int32_t year) {
        for (const IslamicFeastDate& t : saudiarabia::islamic_feast_dates())
            if (t.feast == IslamicFeast::EidAlAdha && t.day.day == day && t.day.month == month && t.day.year == year)
                return true;
        return false;
    };
    const struct {
        std::int32_t day, month, year;
        bool tagged;
    } cases[] = {
        {30, 12, 2006, true}, {31, 12, 2006, false}, {12, 9, 2016, true}, {11, 9, 2016, false},
        {11, 8, 2019, true},  {12, 8, 2019, false},  {11, 2, 2003, true}, {12, 2, 2003, false},
        {20, 1, 2005, true},  {21, 1, 2005, false},  {9, 7, 2022, true},  {10, 7, 2022, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tagged(c.day, c.month, c.year), c.tagged) << c.year << "-" << c.month << "-" << c.day;
}

// From 2017 National Day and Founding Day on the weekend give the Thursday
// before a Friday or the Sunday after a Saturday.
TEST(SaudiArabia, WeekendSubstitutesOfNationalDays) {
    const market_calendar_test::DayCase cases[] = {
        {Date(24, M::September, 2017), false},  // Saturday 23 September
        {Date(22, M::September, 2022), false},  // Friday 23 September
        {Date(24, M::September, 2023), false},  // Saturday
        {Date(23, M::February, 2025), false},   // Founding Day on Saturday 22 February
        {Date(24, M::September, 2024), true},   // Monday 23 September: no substitute
        {Date(23, M::February, 2026), true},
        {Date(22, M::September, 2016), true},   // before the rule
        {Date(21, M::February, 2019), true},    // before Founding Day
    };
    market_calendar_test::expect_business_days(SaudiArabia::make(), cases);
}

TEST(SaudiArabia, WeekendMovedOn29June2013) {
    const Calendar cal = SaudiArabia::make();
    EXPECT_EQ(Date(28, M::June, 2013).serial_number(), 41453);
    std::int32_t faults = 0;
    for (Date d(1, M::January, 1901); d <= Date(31, M::December, 2027); d += 1) {
        const Weekday w = d.weekday();
        const bool weekend = d <= Date(28, M::June, 2013) ? (w == Weekday::Thursday || w == Weekday::Friday)
                                                          : (w == Weekday::Friday || w == Weekday::Saturday);
        if (cal.is_weekend_on(d) != weekend || (weekend && cal.is_business_day(d)))
            if (++faults <= 5) ADD_FAILURE() << iso(d);
    }
    EXPECT_EQ(faults, 0);
    EXPECT_TRUE(cal.impl().is_weekend(Weekday::Friday));
    EXPECT_TRUE(cal.impl().is_weekend(Weekday::Saturday));
    EXPECT_FALSE(cal.impl().is_weekend(Weekday::Thursday));
    EXPECT_FALSE(cal.impl().is_weekend(Weekday::Sunday));
}

TEST(SaudiArabia, RefusesDatesAfter2027) {
    const Calendar cal = SaudiArabia::make();
    EXPECT_FATAL((void)cal.is_business_day(Date(1, M::January, 2028)),
                 "Saudi Arabia Islamic (Eid) holidays are tabulated only through 2027; year 2028 is beyond the "
                 "supported horizon");
    EXPECT_FALSE(cal.is_business_day(Date(31, M::December, 2027)));  // a Friday, still answered
}

}  // namespace saudiarabia_test
}  // namespace orvane
