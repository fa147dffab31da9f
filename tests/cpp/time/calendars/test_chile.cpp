#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/time/calendars/chile.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {

namespace chile_test_detail {

// The June solstice as a spreadsheet serial with its time of day (UT, with
// dynamical time taken for universal time), by Meeus, Astronomical
// Algorithms, 2nd ed., chapter 27 (mean solstice of table 27.B corrected by
// the periodic terms of table 27.C); good to about a minute over 2000..2200.
inline double june_solstice_serial(std::int32_t year) {
    constexpr double PI = 3.14159265358979323846;
    constexpr double A[24] = {485, 203, 199, 182, 156, 136, 77, 74, 70, 58, 52, 50,
                              45,  44,  29,  18,  17,  16,  14, 12, 12, 12, 9,  8};
    constexpr double B[24] = {324.96, 337.23, 342.08, 27.85,  73.14,  171.52, 222.54, 296.72,
                              243.58, 119.81, 297.17, 21.02,  247.54, 325.15, 60.93,  155.12,
                              288.79, 198.04, 199.76, 95.39,  287.11, 320.81, 227.73, 15.45};
    constexpr double C[24] = {1934.136,  32964.467, 20.186,    445267.112, 45036.886, 22518.443,
                              65928.934, 3034.906,  9037.513,  33718.147,  150.678,   2281.226,
                              29929.562, 31555.956, 4443.417,  67555.328,  4562.452,  62894.029,
                              31436.921, 14577.848, 31931.756, 34777.259,  1222.114,  16859.074};
    const double y = (year - 2000) / 1000.0;
    const double jde0 = 2451716.56767 + 365241.62603 * y + 0.00325 * y * y + 0.00888 * y * y * y -
                        0.00030 * y * y * y * y;
    const double t = (jde0 - 2451545.0) / 36525.0;
    const double w = (35999.373 * t - 2.47) * PI / 180.0;
    const double dl = 1.0 + 0.0334 * std::cos(w) + 0.0007 * std::cos(2.0 * w);
    double s = 0.0;
    for (int i = 0; i < 24; ++i) s += A[i] * std::cos((B[i] + C[i] * t) * PI / 180.0);
    const double jde = jde0 + 0.00001 * s / dl;
    return jde - 2415018.5;  // serial 0 is 30 December 1899, 0h
}

}  // namespace chile_test_detail

namespace chile_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Chile, Name) { EXPECT_EQ(Chile::make().name(), "Santiago Stock Exchange"); }

TEST(Chile, Holidays2024) {
    EXPECT_EQ(weekday_holidays(Chile::make(), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-03-29", "2024-05-01", "2024-05-21", "2024-06-20",
                                        "2024-07-16", "2024-08-15", "2024-09-18", "2024-09-19", "2024-09-20",
                                        "2024-10-31", "2024-11-01", "2024-12-25", "2024-12-31"}));
}

TEST(Chile, BusinessDays) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(20, M::June, 2025), false},  // National Day of Indigenous Peoples
        {Date(21, M::June, 2021), false},
        {Date(20, M::June, 2022), true},
        {Date(21, M::June, 2022), false},
        {Date(21, M::June, 2100), false},
        {Date(21, M::June, 2199), true},
        {Date(20, M::June, 2019), true},   // before 2021
        {Date(2, M::January, 2017), false},
        {Date(2, M::January, 2012), true},
        {Date(31, M::October, 2023), true},  // Reformation Day moves off a Tuesday
        {Date(27, M::October, 2023), false},
        {Date(31, M::October, 2006), true},
        {Date(31, M::October, 2008), false},
        {Date(31, M::October, 2005), true},  // before 2008
        {Date(2, M::November, 2018), false},
        {Date(20, M::September, 2024), false},
        {Date(17, M::September, 2007), false},
        {Date(17, M::September, 2010), true},  // a Friday bridge only from 2017
        {Date(17, M::September, 2021), false},
        {Date(29, M::June, 2020), false},
        {Date(2, M::July, 2018), false},
        {Date(15, M::October, 2018), false},
        {Date(19, M::April, 2017), false},
        {Date(16, M::January, 2018), false},
        {Date(16, M::September, 2022), false},
    };
    const Calendar sse = Chile::make();
    for (const auto& c : cases) EXPECT_EQ(sse.is_business_day(c.date), c.business) << iso(c.date);
}

// The National Day of Indigenous Peoples is the day of the June solstice in
// continental Chile (UTC-4). Years whose solstice lies within half an hour of
// midnight are left out: there the day hangs on the clock correction.
TEST(Chile, IndigenousPeoplesDayIsTheSolstice) {
    const Calendar sse = Chile::make();
    std::int32_t checked = 0;
    for (std::int32_t y = 2022; y <= Date::MAX_YEAR; ++y) {
        const double local = chile_test_detail::june_solstice_serial(y) - 4.0 / 24.0;
        const double day_serial = std::floor(local);
        const double minutes = (local - day_serial) * 1440.0;
        if (minutes < 30.0 || minutes > 1410.0) continue;
        const Date solstice = Date::from_serial(static_cast<std::int32_t>(day_serial));
        ASSERT_EQ(solstice.month(), M::June);
        const Date other = solstice.day_of_month() == 20 ? solstice + 1 : solstice - 1;
        if (solstice.weekday() != Weekday::Saturday && solstice.weekday() != Weekday::Sunday) {
            EXPECT_FALSE(sse.is_business_day(solstice)) << iso(solstice);
        }
        if (other.weekday() != Weekday::Saturday && other.weekday() != Weekday::Sunday) {
            EXPECT_TRUE(sse.is_business_day(other)) << iso(other);
        }
        ++checked;
    }
    EXPECT_GT(checked, 150);
}

TEST(Chile, WeekendIsSaturdayAndSunday) {
    market_calendar_test::expect_saturday_sunday_weekend_everywhere(Chile::make());
}

}  // namespace chile_test
}  // namespace orvane
