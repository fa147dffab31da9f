#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/time/calendars/russia.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/test_support.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace russia_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using russia::Market;
using M = Month;

TEST(Russia, MarketNamesAndFirstYears) {
    EXPECT_EQ(Russia::make(Market::Settlement).name(), "Russian settlement");
    EXPECT_EQ(Russia::make(Market::Exchange).name(), "Moscow exchange");
    EXPECT_EQ(Russia::first_year(Market::Settlement), 1901);
    EXPECT_EQ(Russia::first_year(Market::Exchange), 2012);
}

TEST(Russia, SettlementHolidaysByYear) {
    const struct {
        std::int32_t year;
        std::vector<std::string> holidays;
    } cases[] = {
        // Days off for the working Saturdays 27 April, 2 November and 28
        // December, and for 6 and 7 January.
        {2024,
         {"2024-01-01", "2024-01-02", "2024-01-03", "2024-01-04", "2024-01-05", "2024-01-08", "2024-02-23",
          "2024-03-08", "2024-04-29", "2024-04-30", "2024-05-01", "2024-05-09", "2024-05-10", "2024-06-12",
          "2024-11-04", "2024-12-30", "2024-12-31"}},
        // Bridge days in May, 10 May for 23 February on a Saturday.
        {2019,
         {"2019-01-01", "2019-01-02", "2019-01-03", "2019-01-04", "2019-01-07", "2019-01-08", "2019-03-08",
          "2019-05-01", "2019-05-02", "2019-05-03", "2019-05-09", "2019-05-10", "2019-06-12", "2019-11-04"}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(weekday_holidays(Russia::make(Market::Settlement), c.year), c.holidays) << c.year;
    }
}

TEST(Russia, ExchangeHolidaysByYear) {
    const struct {
        std::int32_t year;
        std::vector<std::string> holidays;
    } cases[] = {
        {2024,
         {"2024-01-01", "2024-01-02", "2024-02-23", "2024-03-08", "2024-05-01", "2024-05-09", "2024-06-12", "2024-11-04",
          "2024-12-31"}},
        {2016,
         {"2016-01-01", "2016-01-07", "2016-01-08", "2016-02-23", "2016-03-08", "2016-05-02", "2016-05-03",
          "2016-05-09", "2016-06-13", "2016-11-04", "2016-12-30"}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(weekday_holidays(Russia::make(Market::Exchange), c.year), c.holidays) << c.year;
    }
}

TEST(Russia, BusinessDaysByMarket) {
    constexpr Market S = Market::Settlement, E = Market::Exchange;
    const struct Case {
        Date date;
        Market market;
        bool business;
    } cases[] = {
        {Date(3, M::January, 2005), S, false},  // New Year holidays extended from 2005
        {Date(3, M::January, 2000), S, false},  // for 1 January on a Saturday
        {Date(8, M::January, 2018), S, false},  // 7 January on a Sunday
        {Date(10, M::March, 2014), S, false},   // 8 March on a Saturday
        {Date(30, M::March, 2020), S, false},
        {Date(31, M::March, 2020), S, false},
        {Date(1, M::April, 2020), S, false},
        {Date(2, M::April, 2020), S, false},
        {Date(3, M::April, 2020), S, false},
        {Date(6, M::April, 2020), S, true},
        {Date(28, M::April, 2018), S, false},   // a Saturday the exchange worked
        {Date(6, M::November, 2023), S, false},  // 4 November on a Saturday
        {Date(28, M::April, 2018), E, true},
        {Date(11, M::March, 2012), E, true},    // a working Sunday
        {Date(29, M::December, 2018), E, true},
        {Date(30, M::December, 2018), E, false},
        {Date(1, M::January, 2021), E, false},  // New Year's Day and Christmas close every year
        {Date(7, M::January, 2021), E, false},
        {Date(4, M::January, 2021), E, true},   // the other New Year holidays are trading days
        {Date(8, M::January, 2021), E, true},
        {Date(1, M::January, 2024), E, false},
        {Date(2, M::January, 2023), E, false},  // 2 January closes too: trading resumes on the 3rd
        {Date(3, M::January, 2023), E, true},
        {Date(2, M::January, 2025), E, false},
        {Date(3, M::January, 2025), E, true},
        {Date(2, M::January, 2026), E, false},
        {Date(2, M::January, 2017), E, false},  // as in the exchange's lists of 2012-2020
        {Date(31, M::December, 2024), E, false},
        {Date(10, M::May, 2021), E, false},     // 9 May on a Sunday
        {Date(10, M::March, 2025), E, true},    // 8 March 2025 moved to 13 June: a working Monday
        {Date(9, M::March, 2026), E, false},
        {Date(14, M::June, 2021), E, true},     // 12 June on a Saturday: no substitute
        {Date(24, M::June, 2020), E, false},
        {Date(1, M::January, 2012), E, false},  // a Sunday, the first date with an answer
        {Date(6, M::January, 2012), E, true},   // a settlement bridge day only
        {Date(6, M::January, 2012), S, false},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const Calendar cal = Russia::make(c.market);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << cal.name() << " on " << iso(c.date);
    }
}

TEST(Russia, ExchangeRefusesDatesBefore2012) {
    const Calendar cal = Russia::make(Market::Exchange);
    EXPECT_FATAL((void)cal.is_business_day(Date(31, M::December, 2011)),
                 "MOEX calendar for the year 2011 does not exist.");
    EXPECT_FATAL((void)cal.is_business_day(Date(1, M::January, 1901)),
                 "MOEX calendar for the year 1901 does not exist.");
    EXPECT_FATAL((void)cal.is_business_day(Date(25, M::December, 2011)),  // a Sunday
                 "MOEX calendar for the year 2011 does not exist.");
}

TEST(Russia, SettlementWeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Russia::make(Market::Settlement));
}

// The days off decreed from 2013: weekend New Year days moved to other dates,
// days off for working Saturdays, and holidays on a weekend moved away from
// their Monday (23 February 2013 and 2019 to 10 May; in 2025 Sunday 23
// February and Saturday 8 March to 8 May and 13 June).
TEST(Russia, SettlementDecreedDaysOffFrom2013) {
    const market_calendar_test::DayCase cases[] = {
        {Date(2, M::May, 2013), false},       {Date(3, M::May, 2013), false},
        {Date(10, M::May, 2013), false},      {Date(25, M::February, 2013), true},
        {Date(2, M::May, 2014), false},       {Date(13, M::June, 2014), false},
        {Date(3, M::November, 2014), false},  {Date(24, M::February, 2014), false},
        {Date(9, M::January, 2015), false},   {Date(4, M::May, 2015), false},
        {Date(22, M::February, 2016), false}, {Date(7, M::March, 2016), false},
        {Date(3, M::May, 2016), false},
        {Date(22, M::February, 2021), false}, {Date(5, M::November, 2021), false},
        {Date(31, M::December, 2021), false}, {Date(7, M::March, 2022), false},
        {Date(3, M::May, 2022), false},       {Date(10, M::May, 2022), false},
        {Date(24, M::February, 2023), false}, {Date(8, M::May, 2023), false},
        {Date(29, M::April, 2024), false},    {Date(30, M::April, 2024), false},
        {Date(10, M::May, 2024), false},      {Date(30, M::December, 2024), false},
        {Date(31, M::December, 2024), false}, {Date(2, M::May, 2025), false},
        {Date(8, M::May, 2025), false},       {Date(13, M::June, 2025), false},
        {Date(3, M::November, 2025), false},  {Date(31, M::December, 2025), false},
        {Date(9, M::January, 2026), false},   {Date(31, M::December, 2026), false},
        {Date(24, M::February, 2025), true},  {Date(10, M::March, 2025), true},
        {Date(25, M::February, 2019), true},  // 23 February 2019 moved to 10 May
        {Date(9, M::March, 2026), false},     // 8 March on a Sunday
        {Date(11, M::May, 2026), false},      // 9 May on a Saturday
        {Date(12, M::January, 2026), true},
    };
    market_calendar_test::expect_business_days(Russia::make(Market::Settlement), cases);
}

// The decrees of 2000-2012: each weekday off was worked on a Saturday or a
// Sunday; 2004 had no decree.
TEST(Russia, SettlementDecreedDaysOff2000To2012) {
    const market_calendar_test::DayCase cases[] = {
        {Date(8, M::May, 2000), false},      {Date(11, M::December, 2000), false},
        {Date(9, M::March, 2001), false},    {Date(31, M::December, 2001), false},
        {Date(10, M::May, 2002), false},     {Date(13, M::December, 2002), false},
        {Date(3, M::January, 2003), false},  {Date(6, M::January, 2003), false},
        {Date(7, M::March, 2005), false},    {Date(24, M::February, 2006), false},
        {Date(11, M::June, 2007), false},    {Date(3, M::November, 2008), false},
        {Date(9, M::January, 2009), false},  {Date(5, M::November, 2010), false},
        {Date(7, M::March, 2011), false},    {Date(8, M::May, 2012), false},
        {Date(31, M::December, 2012), false},
        {Date(9, M::May, 2000), false},  // Victory Day itself
        {Date(10, M::May, 2000), true},      {Date(7, M::January, 2003), false},
        {Date(8, M::January, 2003), true},   {Date(5, M::May, 2004), true},
        {Date(10, M::March, 2011), true},
    };
    market_calendar_test::expect_business_days(Russia::make(Market::Settlement), cases);
}

// Every transfer of the decrees reads one way in every year: the weekday given
// off closes, the weekend day it stands for stays a weekend day, and a holiday
// on a weekend moved by the decree gives no Monday besides. Every year from
// 2000 to 2026 but 2004 has a decree.
TEST(Russia, SettlementDecreedTransfersReadOneWayInEveryYear) {
    const Calendar settlement = Russia::make(Market::Settlement);
    auto date = [](const HolidayDate& h) { return Date(h.day, static_cast<Month>(h.month), h.year); };
    std::set<std::int32_t> years;
    for (const russia::DecreedDayOff& t : russia::decreed_days_off()) {
        const Date off = date(t.day_off);
        const Date in_place_of = date(t.in_place_of);
        years.insert(off.year());
        EXPECT_EQ(in_place_of.year(), off.year()) << iso(off);
        EXPECT_FALSE(settlement.is_weekend_on(off)) << iso(off);
        EXPECT_FALSE(settlement.is_business_day(off)) << iso(off);
        EXPECT_TRUE(settlement.is_weekend_on(in_place_of)) << iso(in_place_of);
        EXPECT_FALSE(settlement.is_business_day(in_place_of)) << iso(in_place_of);
        const bool moved_holiday = (in_place_of.day_of_month() == 23 && in_place_of.month() == M::February) ||
                                   (in_place_of.day_of_month() == 8 && in_place_of.month() == M::March);
        if (moved_holiday) {
            const Date monday = in_place_of + (in_place_of.weekday() == Weekday::Saturday ? 2 : 1);
            EXPECT_TRUE(settlement.is_business_day(monday)) << iso(monday) << ": its holiday moved to " << iso(off);
        }
    }
    for (std::int32_t year = 2000; year <= 2026; ++year) EXPECT_EQ(years.count(year), year == 2004 ? 0U : 1U) << year;
}

// From 2012 on, the only weekend days the exchange opens are the nine listed.
TEST(Russia, ExchangeWorkingWeekendDays) {
    const Calendar cal = Russia::make(Market::Exchange);
    std::vector<std::string> open_weekend_days;
    std::int32_t weekend_faults = 0;
    for (std::int32_t s = Date(1, M::January, 2012).serial_number(); s <= Date::MAX_SERIAL; ++s) {
        const Date d = Date::from_serial(s);
        const Weekday w = d.weekday();
        const bool weekend = w == Weekday::Saturday || w == Weekday::Sunday;
        if (cal.is_weekend_on(d) != weekend) ++weekend_faults;
        if (weekend && cal.is_business_day(d)) open_weekend_days.push_back(iso(d));
    }
    EXPECT_EQ(weekend_faults, 0);
    EXPECT_EQ(open_weekend_days,
              (std::vector<std::string>{"2012-03-11", "2012-04-28", "2012-05-05", "2012-05-12", "2012-06-09",
                                        "2016-02-20", "2018-04-28", "2018-06-09", "2018-12-29"}));
}

// The New Year holidays of each period, and the November and December
// holidays before Unity Day.
TEST(Russia, SettlementHolidaysInTheYearsTheyHeld) {
    const market_calendar_test::DayCase cases[] = {
        {Date(6, M::January, 2014), false},  // 1-8 January from 2013
        {Date(8, M::January, 2014), false},
        {Date(8, M::January, 2025), false},
        {Date(9, M::January, 2023), true},  // 7 January on a Saturday: no substitute from 2013
        {Date(9, M::January, 2017), true},
        {Date(6, M::January, 2010), false},  // 1-5 January in 2005-2012, 2 and 3 January on a weekend
        {Date(8, M::January, 2010), false},
        {Date(11, M::January, 2010), true},
        {Date(6, M::January, 2005), false},  // 1 and 2 January 2005 on a weekend
        {Date(10, M::January, 2005), false},
        {Date(6, M::January, 2004), true},  // 1-2 January before 2005
        {Date(4, M::January, 2000), false},  // 1 and 2 January 2000 on a weekend
        {Date(5, M::January, 2000), true},
        {Date(4, M::November, 2003), true},  // Unity Day from 2005
        {Date(7, M::November, 2003), false},  // before it, 7 November
        {Date(7, M::November, 2005), true},
        {Date(12, M::December, 2003), false},  // Constitution Day, 1994-2004
        {Date(13, M::December, 2004), false},  // for a Sunday
        {Date(12, M::December, 2005), true},
        {Date(2, M::May, 2003), false},  // 2 May until 2004
        {Date(2, M::May, 2006), true},
        {Date(4, M::May, 2004), false},  // 1 and 2 May 2004 on a weekend
        {Date(23, M::February, 2001), true},  // Defender of the Fatherland Day from 2002
        {Date(23, M::February, 2004), false},
    };
    market_calendar_test::expect_business_days(Russia::make(Market::Settlement), cases);
}

}  // namespace russia_test
}  // namespace orvane
