#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/time/calendars/china.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/test_support.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace china_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(China, Names) {
    EXPECT_EQ(China::make(china::Market::Sse).name(), "Shanghai stock exchange");
    EXPECT_EQ(China::make(china::Market::Ib).name(), "China inter bank market");
}

TEST(China, SseHolidays2024) {
    EXPECT_EQ(weekday_holidays(China::make(china::Market::Sse), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-02-09", "2024-02-12", "2024-02-13", "2024-02-14",
                                        "2024-02-15", "2024-02-16", "2024-04-04", "2024-04-05", "2024-05-01",
                                        "2024-05-02", "2024-05-03", "2024-06-10", "2024-09-16", "2024-09-17",
                                        "2024-10-01", "2024-10-02", "2024-10-03", "2024-10-04", "2024-10-07"}));
}

// The interbank market works on these days although the exchange is shut;
// holiday_list leaves out the weekend, so only 9 February drops out of it.
TEST(China, IbHolidays2024) {
    EXPECT_EQ(weekday_holidays(China::make(china::Market::Ib), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-02-12", "2024-02-13", "2024-02-14", "2024-02-15",
                                        "2024-02-16", "2024-04-04", "2024-04-05", "2024-05-01", "2024-05-02",
                                        "2024-05-03", "2024-06-10", "2024-09-16", "2024-09-17", "2024-10-01",
                                        "2024-10-02", "2024-10-03", "2024-10-04", "2024-10-07"}));
}

TEST(China, BusinessDays) {
    const struct Case {
        Date date;
        bool sse;
        bool ib;
    } cases[] = {
        {Date(4, M::February, 2024), false, true},  // working Sunday
        {Date(9, M::February, 2024), false, true},  // the one working weekday
        {Date(18, M::February, 2024), false, true},
        {Date(7, M::April, 2024), false, true},
        {Date(28, M::April, 2024), false, true},
        {Date(11, M::May, 2024), false, true},
        {Date(14, M::September, 2024), false, true},
        {Date(29, M::September, 2024), false, true},
        {Date(12, M::October, 2024), false, true},
        {Date(12, M::February, 2024), false, false},
        {Date(10, M::February, 2024), false, false},  // an ordinary Saturday
        {Date(5, M::February, 2005), false, true},    // first entry of the list
        {Date(10, M::October, 2026), false, true},    // last entry
        // Fixed-date rules of the early years.
        {Date(1, M::January, 1990), false, false},
        {Date(4, M::April, 1990), true, true},  // Qingming is a holiday from 2008
        {Date(4, M::May, 1990), false, false},
        {Date(7, M::May, 1990), false, false},
        {Date(8, M::May, 1990), true, true},
        {Date(1, M::October, 1990), false, false},
        {Date(5, M::October, 1990), false, false},
        {Date(4, M::April, 2005), true, true},
        {Date(9, M::June, 2005), true, true},
        {Date(15, M::September, 2005), true, true},
        {Date(9, M::June, 2008), false, false},  // the Dragon Boat Festival of 2008
        {Date(15, M::September, 2008), false, false},  // Mid-Autumn of 2008, on a Sunday
        {Date(9, M::June, 2009), true, true},
        {Date(15, M::September, 2009), true, true},
        {Date(4, M::April, 2008), false, false},  // Qingming of 2008
        {Date(7, M::May, 2007), false, false},
        {Date(7, M::May, 2008), true, true},
        {Date(31, M::December, 2027), true, true},
    };
    const Calendar sse = China::make(china::Market::Sse);
    const Calendar ib = China::make(china::Market::Ib);
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(sse.is_business_day(c.date), c.sse) << iso(c.date);
        EXPECT_EQ(ib.is_business_day(c.date), c.ib) << iso(c.date);
    }
}

TEST(China, HolidaysOf1990) {
    EXPECT_EQ(weekday_holidays(China::make(china::Market::Sse), 1990),
              (std::vector<std::string>{"1990-01-01", "1990-05-01", "1990-05-02", "1990-05-03", "1990-05-04",
                                        "1990-05-07", "1990-10-01", "1990-10-02", "1990-10-03", "1990-10-04",
                                        "1990-10-05"}));
}

// A working weekend day stays a weekend day of the interbank market.
TEST(China, IbWorkingSundayIsStillWeekend) {
    const Calendar ib = China::make(china::Market::Ib);
    EXPECT_TRUE(ib.is_weekend_on(Date(4, M::February, 2024)));
    EXPECT_FALSE(ib.is_weekend_on(Date(9, M::February, 2024)));
}

// The statutory holidays of 2027.
TEST(China, TabulatedClosings) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(1, M::January, 2027), false},
        {Date(5, M::February, 2027), false},  // Spring Festival
        {Date(12, M::February, 2027), false},
        {Date(15, M::February, 2027), true},
        {Date(5, M::April, 2027), false},
        {Date(9, M::June, 2027), false},
        {Date(15, M::September, 2027), false},
        {Date(7, M::October, 2027), false},
        {Date(8, M::October, 2027), true},
    };
    const Calendar cal = China::make(china::Market::Sse);
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

// The statutory holidays of a year under the rules in force: New Year's Day,
// the Spring Festival (the first three days of the lunar year; from the eve in
// 2008-2013, four days from the eve from 2025), Labour Day (1-3 May until
// 2007, 1 May, 1-2 May from 2025), National Day (1-3 October) and from 2008
// Qingming, the Dragon Boat Festival and Mid-Autumn; 3 September 2015 (the
// victory's anniversary) besides. A day of two festivals counts twice.
std::vector<Date> statutory_holidays(std::int32_t year) {
    struct Lunar {
        std::int32_t year;
        Date spring;
        Date qingming;
        Date dragon_boat;
        Date mid_autumn;
    };
    const Lunar lunar[] = {
        {2004, Date(22, M::January, 2004), Date(), Date(), Date()},
        {2005, Date(9, M::February, 2005), Date(), Date(), Date()},
        {2006, Date(29, M::January, 2006), Date(), Date(), Date()},
        {2007, Date(18, M::February, 2007), Date(), Date(), Date()},
        {2008, Date(7, M::February, 2008),
         Date(4, M::April, 2008), Date(8, M::June, 2008), Date(14, M::September, 2008)},
        {2009, Date(26, M::January, 2009), Date(4, M::April, 2009), Date(28, M::May, 2009), Date(3, M::October, 2009)},
        {2010, Date(14, M::February, 2010),
         Date(5, M::April, 2010), Date(16, M::June, 2010), Date(22, M::September, 2010)},
        {2011, Date(3, M::February, 2011),
         Date(5, M::April, 2011), Date(6, M::June, 2011), Date(12, M::September, 2011)},
        {2012, Date(23, M::January, 2012),
         Date(4, M::April, 2012), Date(23, M::June, 2012), Date(30, M::September, 2012)},
        {2013, Date(10, M::February, 2013),
         Date(4, M::April, 2013), Date(12, M::June, 2013), Date(19, M::September, 2013)},
        {2014, Date(31, M::January, 2014),
         Date(5, M::April, 2014), Date(2, M::June, 2014), Date(8, M::September, 2014)},
        {2015, Date(19, M::February, 2015),
         Date(5, M::April, 2015), Date(20, M::June, 2015), Date(27, M::September, 2015)},
        {2016, Date(8, M::February, 2016),
         Date(4, M::April, 2016), Date(9, M::June, 2016), Date(15, M::September, 2016)},
        {2017, Date(28, M::January, 2017), Date(4, M::April, 2017), Date(30, M::May, 2017), Date(4, M::October, 2017)},
        {2018, Date(16, M::February, 2018),
         Date(5, M::April, 2018), Date(18, M::June, 2018), Date(24, M::September, 2018)},
        {2019, Date(5, M::February, 2019),
         Date(5, M::April, 2019), Date(7, M::June, 2019), Date(13, M::September, 2019)},
        {2020, Date(25, M::January, 2020), Date(4, M::April, 2020), Date(25, M::June, 2020), Date(1, M::October, 2020)},
        {2021, Date(12, M::February, 2021),
         Date(4, M::April, 2021), Date(14, M::June, 2021), Date(21, M::September, 2021)},
        {2022, Date(1, M::February, 2022),
         Date(5, M::April, 2022), Date(3, M::June, 2022), Date(10, M::September, 2022)},
        {2023, Date(22, M::January, 2023),
         Date(5, M::April, 2023), Date(22, M::June, 2023), Date(29, M::September, 2023)},
        {2024, Date(10, M::February, 2024),
         Date(4, M::April, 2024), Date(10, M::June, 2024), Date(17, M::September, 2024)},
        {2025, Date(29, M::January, 2025), Date(4, M::April, 2025), Date(31, M::May, 2025), Date(6, M::October, 2025)},
        {2026, Date(17, M::February, 2026),
         Date(5, M::April, 2026), Date(19, M::June, 2026), Date(25, M::September, 2026)},
    };
    std::vector<Date> days{Date(1, M::January, year), Date(1, M::October, year), Date(2, M::October, year),
                           Date(3, M::October, year), Date(1, M::May, year)};
    for (const Lunar& l : lunar) {
        if (l.year != year) continue;
        const std::int32_t first = year >= 2008 && year <= 2013 ? -1 : year >= 2025 ? -1 : 0;
        const std::int32_t last = year >= 2008 && year <= 2013 ? 1 : 2;
        for (std::int32_t k = first; k <= last; ++k) days.push_back(l.spring + k);
        if (year >= 2008) days.insert(days.end(), {l.qingming, l.dragon_boat, l.mid_autumn});
    }
    if (year <= 2007) days.insert(days.end(), {Date(2, M::May, year), Date(3, M::May, year)});
    if (year >= 2025) days.push_back(Date(2, M::May, year));
    if (year == 2015) days.push_back(Date(3, M::September, 2015));
    return days;
}

// A bridge day (a weekday given off between a holiday and a weekend) closes
// both markets, and the weekend day the State Council has worked for it is a
// business day of the interbank market: in each year the interbank market's
// weekday closings are its statutory holidays (or their substitutes, for one
// on a weekend) and one bridge day for each working weekend day. A working
// weekend day counts for the year of the closing nearest to it (31 December
// 2005 for 3 January 2006). Only the listed closings are paid back by no
// weekend day; 2027's working weekends are not in the calendar.
TEST(China, EachBridgeDayHasItsWorkingWeekendDayInEveryYear) {
    const Calendar sse = China::make(china::Market::Sse);
    const Calendar ib = China::make(china::Market::Ib);
    const std::vector<std::string> unpaid = {
        "2004-01-19", "2004-01-20", "2004-01-21",  // the exchange's longer Spring Festival closings
        "2005-02-07", "2005-02-08", "2006-01-26", "2006-01-27",
        "2020-01-30", "2020-01-31",  // the epidemic's extension: 31 January and the bridge day paid by 1 February
    };
    std::vector<Date> closings;
    std::vector<Date> working_weekend_days;
    for (Date d(1, M::January, China::FIRST_TABULATED_YEAR); d.year() <= 2026; d = d + 1) {
        if (ib.is_weekend_on(d)) {
            if (ib.is_business_day(d)) working_weekend_days.push_back(d);
        } else if (!ib.is_business_day(d)) {
            closings.push_back(d);
            EXPECT_FALSE(sse.is_business_day(d)) << iso(d);
        }
    }
    for (std::int32_t year = China::FIRST_TABULATED_YEAR; year <= 2026; ++year) {
        std::int32_t bridge_days = 0;
        for (const Date d : closings)
            if (d.year() == year && std::find(unpaid.begin(), unpaid.end(), iso(d)) == unpaid.end()) ++bridge_days;
        bridge_days -= static_cast<std::int32_t>(statutory_holidays(year).size());
        std::int32_t worked = 0;
        for (const Date w : working_weekend_days) {
            EXPECT_FALSE(sse.is_business_day(w)) << iso(w);
            const Date nearest = *std::min_element(closings.begin(), closings.end(), [&](Date a, Date b) {
                return std::abs(a - w) < std::abs(b - w);
            });
            if (nearest.year() == year) ++worked;
        }
        EXPECT_EQ(bridge_days, worked) << year;
    }
}

TEST(China, RefusesDatesAfter2027) {
    for (const auto market : {china::Market::Sse, china::Market::Ib}) {
        EXPECT_FATAL((void)China::make(market).is_business_day(Date(1, M::January, 2028)),
                     "China public/lunar holidays are tabulated only through 2027; year 2028 is beyond the "
                     "supported horizon");
    }
    EXPECT_FATAL((void)china::sse_is_business_day(Date(31, M::December, 2199)),
                 "China public/lunar holidays are tabulated only through 2027; year 2199 is beyond the "
                 "supported horizon");
}

TEST(China, WeekendIsSaturdayAndSundayThroughTheHorizon) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(China::make(china::Market::Sse), China::LAST_TABULATED_YEAR);
}

}  // namespace china_test
}  // namespace orvane
