#include "core/time/calendar_impl.hpp"

#include <array>

#include "support/fatal.hpp"
#include "support/format.hpp"

namespace orvane {

namespace calendar_impl_detail {

// [leap][m]: the days before month m + 1; entry 12 is the year's length.
constexpr std::int32_t DAYS_BEFORE_MONTH[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

// Entry y - 1900: the serial of 31 December of year y - 1 (years 1900..2200),
// so that the fields of a date come from one division and two look-ups.
constexpr std::array<std::int32_t, 301> YEAR_OFFSET = [] {
    std::array<std::int32_t, 301> t{};
    std::int32_t serial = 0;
    for (std::int32_t i = 0; i < 301; ++i) {
        t[i] = serial;
        serial += Date::is_leap(1900 + i) ? 366 : 365;
    }
    return t;
}();
static_assert(YEAR_OFFSET[1] == 366 && YEAR_OFFSET[300] == 109574);

void beyond_horizon(std::int32_t year, std::int32_t last_year, std::string_view text) {
    fatal(fmt(text, last_year, year));
}

}  // namespace calendar_impl_detail

DayFields day_fields(Date d) {
    using namespace calendar_impl_detail;
    const std::int32_t s = d.serial_number();
    if (s < Date::MIN_SERIAL || s > Date::MAX_SERIAL) [[unlikely]]
        (void)d.year();  // throws the date's own range message
    const std::int32_t i = s / 365;
    const std::int32_t year = YEAR_OFFSET[i] < s ? 1900 + i : 1899 + i;
    const std::int32_t doy = s - YEAR_OFFSET[year - 1900];
    const std::int32_t* before = DAYS_BEFORE_MONTH[Date::is_leap(year) ? 1 : 0];
    std::int32_t m = doy / 32 + 1;  // at most one month early
    while (doy > before[m]) ++m;
    const std::int32_t w = s % 7;
    return DayFields{doy - before[m - 1], static_cast<Month>(m), year, doy, static_cast<Weekday>(w == 0 ? 7 : w)};
}

}  // namespace orvane
