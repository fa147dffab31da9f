#include "core/time/calendar_impl.hpp"

#include "support/fatal.hpp"
#include "support/format.hpp"

namespace orvane {

namespace calendar_impl_detail {

// [leap][m]: the days before month m + 1; entry 12 is the year's length.
constexpr std::int32_t DAYS_BEFORE_MONTH[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

void beyond_horizon(std::int32_t year, std::int32_t last_year, std::string_view text) {
    fatal(fmt(text, last_year, year));
}

}  // namespace calendar_impl_detail

DayFields day_fields(Date d) {
    const std::int32_t year = d.year();
    const std::int32_t doy = d.day_of_year();
    const std::int32_t* before = calendar_impl_detail::DAYS_BEFORE_MONTH[Date::is_leap(year) ? 1 : 0];
    std::int32_t m = doy / 32 + 1;  // at most one month early
    while (doy > before[m]) ++m;
    const std::int32_t w = d.serial_number() % 7;
    return DayFields{doy - before[m - 1], static_cast<Month>(m), year, doy, static_cast<Weekday>(w == 0 ? 7 : w)};
}

}  // namespace orvane
