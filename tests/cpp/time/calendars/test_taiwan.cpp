#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/time/calendars/taiwan.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/test_support.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace taiwan_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Taiwan, Name) { EXPECT_EQ(Taiwan::make().name(), "Taiwan stock exchange"); }

TEST(Taiwan, HolidayLists) {
    const struct Case {
        std::int32_t year;
        std::vector<std::string> holidays;
    } cases[] = {
        {2024,
         {"2024-01-01", "2024-02-08", "2024-02-09", "2024-02-12", "2024-02-13", "2024-02-14", "2024-02-28",
          "2024-04-04", "2024-04-05", "2024-05-01", "2024-06-10", "2024-09-17", "2024-10-10"}},
        {1990, {"1990-01-01", "1990-02-28", "1990-05-01", "1990-10-10"}},
        // 1 January 2022 is a Saturday and 28 February a Monday.
        {2022,
         {"2022-01-31", "2022-02-01", "2022-02-02", "2022-02-03", "2022-02-04", "2022-02-28", "2022-04-04",
          "2022-04-05", "2022-05-02", "2022-06-03", "2022-09-09", "2022-10-10"}},
    };
    const Calendar tsec = Taiwan::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(weekday_holidays(tsec, c.year), c.holidays) << c.year;
    }
}

// Lunar and one-off closings, and the holidays restored in 2025.
TEST(Taiwan, TabulatedClosings) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(15, M::February, 2010), false},  // Lunar New Year 2010 fell in February
        {Date(19, M::February, 2010), false},
        {Date(22, M::February, 2010), true},
        {Date(16, M::June, 2010), false},  // Dragon Boat
        {Date(13, M::January, 2010), true},
        {Date(21, M::January, 2010), true},
        {Date(29, M::September, 2025), false},  // Teachers' Day on a Sunday, moved to Monday
        {Date(24, M::October, 2025), false},  // Retrocession Day on a Saturday, moved to Friday
        {Date(25, M::December, 2025), false},  // Constitution Day
        {Date(28, M::September, 2026), false},
        {Date(4, M::February, 2027), false},
        {Date(10, M::February, 2027), false},
        {Date(11, M::February, 2027), true},
        {Date(9, M::June, 2027), false},  // Dragon Boat
        {Date(15, M::September, 2027), false},  // Mid-Autumn
        {Date(11, M::October, 2027), false},  // National Day on a Sunday
        {Date(31, M::December, 2027), false},  // New Year's Day 2028 on a Saturday
        {Date(30, M::December, 2027), true},
        {Date(31, M::December, 2021), false},  // likewise for 2022
        {Date(9, M::October, 2006), false},  // a bridge day before National Day
        {Date(30, M::April, 2004), false},   // Labour Day on a Saturday
        {Date(30, M::April, 2010), false},
        {Date(30, M::April, 2021), false},
        // Settlement-only days before Lunar New Year.
        {Date(4, M::February, 2008), true},
        {Date(5, M::February, 2008), true},
        {Date(6, M::February, 2008), false},
        {Date(29, M::January, 2014), true},
        {Date(30, M::January, 2014), false},
        {Date(23, M::January, 2025), true},
        {Date(27, M::January, 2025), false},
        {Date(12, M::February, 2026), true},
        {Date(16, M::February, 2026), false},
    };
    const Calendar cal = Taiwan::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

// The days before Lunar New Year on which the exchange does not trade but
// settles: two weekdays right before the Lunar New Year closing, business days
// in every year from the first that holds them through the last tabulated one.
TEST(Taiwan, SettlementOnlyDaysAreBusinessDaysInEveryYear) {
    auto next_weekday = [](Date d) { return d + (d.weekday() == Weekday::Friday ? 3 : 1); };
    const Calendar tsec = Taiwan::make();
    for (std::int32_t year = taiwan::FIRST_SETTLEMENT_ONLY_YEAR; year <= Taiwan::LAST_TABULATED_YEAR; ++year) {
        std::vector<Date> days;
        for (const HolidayDate& h : taiwan::settlement_only_days())
            if (h.year == year) days.emplace_back(h.day, static_cast<Month>(h.month), h.year);
        ASSERT_EQ(days.size(), 2U) << year;
        for (const Date d : days) EXPECT_TRUE(tsec.is_business_day(d)) << iso(d);
        EXPECT_EQ(next_weekday(days[0]), days[1]) << year;
        EXPECT_FALSE(tsec.is_business_day(next_weekday(days[1]))) << "the Lunar New Year closing follows "
                                                                  << iso(days[1]);
    }
    for (const HolidayDate& h : taiwan::settlement_only_days())
        EXPECT_GE(h.year, taiwan::FIRST_SETTLEMENT_ONLY_YEAR);
}

// The government's bridge days close the exchange in every year of the table,
// each joining a holiday to a weekend; the list holds the one mended.
TEST(Taiwan, BridgeDaysCloseInEveryYear) {
    const Calendar tsec = Taiwan::make();
    market_calendar_test::expect_bridge_days_close(tsec, taiwan::bridge_days());
    std::vector<std::string> listed;
    for (const HolidayDate& h : taiwan::bridge_days()) {
        const Date d(h.day, static_cast<Month>(h.month), h.year);
        listed.push_back(iso(d));
        EXPECT_GE(h.year, Taiwan::FIRST_TABULATED_YEAR) << iso(d);
        EXPECT_LE(h.year, Taiwan::LAST_TABULATED_YEAR) << iso(d);
    }
    for (const char* day : {"2006-10-09", "2012-12-31", "2018-12-31", "2023-01-20", "2023-01-27", "2025-01-27"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), day), listed.end()) << day;
}

// Labour Day on a weekend closes the weekday next to it in every year.
TEST(Taiwan, LabourDaysSubstituteClosesInEveryYear) {
    const Calendar tsec = Taiwan::make();
    for (std::int32_t y = Taiwan::FIRST_TABULATED_YEAR; y <= Taiwan::LAST_TABULATED_YEAR; ++y) {
        const Date may_day(1, M::May, y);
        if (may_day.weekday() == Weekday::Saturday) {
            EXPECT_FALSE(tsec.is_business_day(may_day - 1)) << y;
        }
        if (may_day.weekday() == Weekday::Sunday) {
            EXPECT_FALSE(tsec.is_business_day(may_day + 1)) << y;
        }
    }
}

TEST(Taiwan, Horizon) {
    const Calendar tsec = Taiwan::make();
    EXPECT_FALSE(tsec.is_business_day(Date(31, M::December, 2027)));  // still answered
    EXPECT_FATAL((void)tsec.is_business_day(Date(1, M::January, 2028)),
                 "Taiwan public/lunar holidays are tabulated only through 2027; year 2028 is beyond the "
                 "supported horizon");
}

TEST(Taiwan, WeekendIsSaturdayAndSundayThroughTheHorizon) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Taiwan::make(), Taiwan::LAST_TABULATED_YEAR);
}

}  // namespace taiwan_test
}  // namespace orvane
