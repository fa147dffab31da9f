#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/north_macedonia.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/test_support.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace northmacedonia_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(NorthMacedonia, Name) { EXPECT_EQ(NorthMacedonia::make().name(), "Macedonian Stock Exchange"); }

// Orthodox Easter Monday fell on 6 May 2024 and 13 April 2026; the Eid
// holidays start with the moon-sighting tables in 2026. A holiday on a Sunday
// gives the Monday: 7 January, 8 September and 8 December 2024; 24 May,
// 2 August and 11 October 2026.
TEST(NorthMacedonia, HolidaysByYear) {
    const struct {
        std::int32_t year;
        std::vector<std::string> holidays;
    } cases[] = {
        {2024,
         {"2024-01-01", "2024-01-08", "2024-05-01", "2024-05-06", "2024-05-24", "2024-08-02", "2024-09-09",
          "2024-10-11", "2024-10-23", "2024-12-09"}},
        {2026,
         {"2026-01-01", "2026-01-07", "2026-03-20", "2026-04-13", "2026-05-01", "2026-05-25", "2026-05-27",
          "2026-08-03", "2026-09-08", "2026-10-12", "2026-10-23", "2026-12-08"}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(weekday_holidays(NorthMacedonia::make(), c.year), c.holidays) << c.year;
    }
}

TEST(NorthMacedonia, BusinessDays) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(20, M::March, 2026), false},     // Eid al-Fitr
        {Date(10, M::April, 2024), true},      // Eid al-Fitr, before the tables
        {Date(23, M::December, 2033), false},  // the second Eid al-Fitr of 2033
        {Date(26, M::December, 2039), false},  // the second Eid al-Adha of 2039
        {Date(14, M::December, 2040), false},  // Eid al-Adha
        {Date(15, M::December, 2040), false},  // a Saturday
        {Date(31, M::December, 2040), true},   // the last date with an answer
        {Date(21, M::April, 2025), false},     // Western and Orthodox Easter Monday on the same day
        {Date(6, M::April, 2026), true},       // Western Easter Monday only
    };
    const Calendar cal = NorthMacedonia::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

// The projected feasts on the dates of the Turkish criterion, and the days
// the tables held before them, now business days. Eid al-Fitr on Saturday
// 26 February 2028 gives no Monday (only a Sunday holiday does), nor does
// Eid al-Adha on Sunday 16 May 2027 (a day off for Muslim citizens only).
TEST(NorthMacedonia, ProjectedFeasts) {
    const market_calendar_test::DayCase cases[] = {
        {Date(9, M::March, 2027), false},      {Date(10, M::March, 2027), true},
        {Date(17, M::May, 2027), true},        {Date(28, M::February, 2028), true},
        {Date(14, M::February, 2029), false},  {Date(15, M::February, 2029), true},
        {Date(4, M::February, 2030), false},   {Date(5, M::February, 2030), true},
        {Date(24, M::January, 2031), false},   {Date(2, M::April, 2031), false},
        {Date(3, M::April, 2031), true},       {Date(28, M::February, 2034), true},
        {Date(1, M::March, 2034), false},      {Date(7, M::February, 2036), true},
        {Date(8, M::February, 2036), false},
    };
    market_calendar_test::expect_business_days(NorthMacedonia::make(), cases);
}

TEST(NorthMacedonia, RefusesDatesAfter2040) {
    EXPECT_EQ(NorthMacedonia::FIRST_TABULATED_YEAR, 2026);
    EXPECT_EQ(NorthMacedonia::LAST_TABULATED_YEAR, 2040);
    const Calendar cal = NorthMacedonia::make();
    constexpr const char* text =
        "North Macedonia Islamic (Eid) holidays are tabulated only through 2040; year 2041 is beyond the supported "
        "horizon";
    EXPECT_FATAL((void)cal.is_business_day(Date(1, M::January, 2041)), text);
    EXPECT_FATAL((void)cal.is_business_day(Date(5, M::January, 2041)), text);  // a Saturday
    EXPECT_FATAL((void)cal.is_business_day(Date(31, M::December, 2199)),
                 "North Macedonia Islamic (Eid) holidays are tabulated only through 2040; year 2199 is beyond the "
                 "supported horizon");
}

TEST(NorthMacedonia, WeekendIsSaturdayAndSundayThrough2040) {
    const Calendar cal = NorthMacedonia::make();
    std::int32_t faults = 0;
    for (Date d(1, M::January, 1901); d <= Date(31, M::December, 2040); d += 1) {
        const Weekday w = d.weekday();
        const bool weekend = w == Weekday::Saturday || w == Weekday::Sunday;
        if (cal.is_weekend_on(d) != weekend || (weekend && cal.is_business_day(d)))
            if (++faults <= 5) ADD_FAILURE() << iso(d);
    }
    EXPECT_EQ(faults, 0);
}

}  // namespace northmacedonia_test
}  // namespace orvane
