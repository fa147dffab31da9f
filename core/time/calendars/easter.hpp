// Easter Monday tables shared by the market calendars.
//
// Both functions return the day of the year (1 January = 1) of Easter Monday
// for the years 1901..2199: Western Easter by the Gregorian computus and
// Orthodox Easter by the Julian computus, expressed as a Gregorian date. Good
// Friday is easter_monday(y) - 3. A year outside 1901..2199 is a caller's
// fault (FatalError); valid dates never produce one.
#pragma once

#include <array>
#include <cstdint>

namespace orvane {

namespace easter_detail {

inline constexpr std::int32_t FIRST_YEAR = 1901;
inline constexpr std::int32_t LAST_YEAR = 2199;
inline constexpr std::int32_t YEARS = LAST_YEAR - FIRST_YEAR + 1;  // 299

// Entry y - 1901: the day of the year of Easter Monday.
extern const std::array<std::uint8_t, YEARS> WESTERN_EASTER_MONDAY;
extern const std::array<std::uint8_t, YEARS> ORTHODOX_EASTER_MONDAY;

[[noreturn]] void year_outside_table(std::int32_t year);

}  // namespace easter_detail

[[nodiscard]] inline std::int32_t easter_monday(std::int32_t year) {
    using namespace easter_detail;
    if (year < FIRST_YEAR || year > LAST_YEAR) [[unlikely]]
        year_outside_table(year);
    return WESTERN_EASTER_MONDAY[year - FIRST_YEAR];
}

[[nodiscard]] inline std::int32_t orthodox_easter_monday(std::int32_t year) {
    using namespace easter_detail;
    if (year < FIRST_YEAR || year > LAST_YEAR) [[unlikely]]
        year_outside_table(year);
    return ORTHODOX_EASTER_MONDAY[year - FIRST_YEAR];
}

}  // namespace orvane
