#include "core/time/calendars/easter.hpp"

#include <array>

#include "support/assert.hpp"

namespace orvane {

namespace easter_detail {

struct MonthDay {
    std::int32_t month;
    std::int32_t day;
};

// Easter Sunday in the Gregorian calendar: the anonymous Gregorian algorithm
// (Meeus, Astronomical Algorithms, ch. 8).
constexpr MonthDay gregorian_easter_sunday(std::int32_t y) {
    const std::int32_t a = y % 19;
    const std::int32_t b = y / 100;
    const std::int32_t c = y % 100;
    const std::int32_t d = b / 4;
    const std::int32_t e = b % 4;
    const std::int32_t f = (b + 8) / 25;
    const std::int32_t g = (b - f + 1) / 3;
    const std::int32_t h = (19 * a + b - d - g + 15) % 30;
    const std::int32_t i = c / 4;
    const std::int32_t k = c % 4;
    const std::int32_t l = (32 + 2 * e + 2 * i - h - k) % 7;
    const std::int32_t m = (a + 11 * h + 22 * l) / 451;
    const std::int32_t n = h + l - 7 * m + 114;
    return MonthDay{n / 31, n % 31 + 1};
}

// Easter Sunday in the Julian calendar (Meeus, ch. 8), as a Julian month/day.
constexpr MonthDay julian_easter_sunday(std::int32_t y) {
    const std::int32_t a = y % 4;
    const std::int32_t b = y % 7;
    const std::int32_t c = y % 19;
    const std::int32_t d = (19 * c + 15) % 30;
    const std::int32_t e = (2 * a + 4 * b - d + 34) % 7;
    const std::int32_t n = d + e + 114;
    return MonthDay{n / 31, n % 31 + 1};
}

constexpr bool gregorian_leap(std::int32_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// Day of the year of a March..May date in the Gregorian calendar; days past
// the end of a month carry into the next (the Julian shift can push them there).
constexpr std::int32_t day_of_year(std::int32_t y, MonthDay md) {
    constexpr std::int32_t BEFORE[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    return BEFORE[md.month] + md.day + (md.month > 2 && gregorian_leap(y) ? 1 : 0);
}

// Julian-calendar dates of March..May lag the Gregorian ones by 13 days in
// 1900..2099 and by 14 days in 2100..2199 (the Julian 29 February 2100 is the
// Gregorian 14 March 2100, before any Julian Easter).
constexpr std::int32_t julian_lag(std::int32_t y) { return y / 100 - y / 400 - 2; }

constexpr std::array<std::uint8_t, YEARS> WESTERN_TABLE = [] {
    std::array<std::uint8_t, YEARS> t{};
    for (std::int32_t y = FIRST_YEAR; y <= LAST_YEAR; ++y)
        t[y - FIRST_YEAR] = static_cast<std::uint8_t>(day_of_year(y, gregorian_easter_sunday(y)) + 1);
    return t;
}();

constexpr std::array<std::uint8_t, YEARS> ORTHODOX_TABLE = [] {
    std::array<std::uint8_t, YEARS> t{};
    for (std::int32_t y = FIRST_YEAR; y <= LAST_YEAR; ++y)
        t[y - FIRST_YEAR] = static_cast<std::uint8_t>(day_of_year(y, julian_easter_sunday(y)) + julian_lag(y) + 1);
    return t;
}();

static_assert(julian_lag(1901) == 13 && julian_lag(2099) == 13 && julian_lag(2100) == 14 && julian_lag(2199) == 14);
static_assert(WESTERN_TABLE[2024 - FIRST_YEAR] == 92);   // 1 April 2024
static_assert(WESTERN_TABLE[2025 - FIRST_YEAR] == 111);  // 21 April 2025
static_assert(WESTERN_TABLE[2026 - FIRST_YEAR] == 96);   // 6 April 2026
static_assert(ORTHODOX_TABLE[2024 - FIRST_YEAR] == 127); // 6 May 2024
static_assert(ORTHODOX_TABLE[2025 - FIRST_YEAR] == 111); // 21 April 2025

const std::array<std::uint8_t, YEARS> WESTERN_EASTER_MONDAY = WESTERN_TABLE;
const std::array<std::uint8_t, YEARS> ORTHODOX_EASTER_MONDAY = ORTHODOX_TABLE;

void year_outside_table(std::int32_t year) {
    fatal(fmt("no Easter date for year {}: the table covers [1901,2199]", year));
}

}  // namespace easter_detail

}  // namespace orvane
