#include "core/time/calendars/islamic_holidays.hpp"

#include <array>

#include "core/time/calendars/dated_holidays.hpp"

namespace orvane::islamicholidays::moon_sighting {

namespace islamic_holidays_detail {

constexpr DatedHolidays EID_AL_FITR(std::array<HolidayDate, 16>{{
    {20, 3, 2026},
    {10, 3, 2027},
    {27, 2, 2028},
    {15, 2, 2029},
    {5, 2, 2030},
    {25, 1, 2031},
    {14, 1, 2032},
    {2, 1, 2033},
    {23, 12, 2033},
    {12, 12, 2034},
    {1, 12, 2035},
    {19, 11, 2036},
    {8, 11, 2037},
    {29, 10, 2038},
    {19, 10, 2039},
    {7, 10, 2040},
}});

constexpr DatedHolidays EID_AL_ADHA(std::array<HolidayDate, 16>{{
    {27, 5, 2026},
    {17, 5, 2027},
    {5, 5, 2028},
    {24, 4, 2029},
    {13, 4, 2030},
    {3, 4, 2031},
    {22, 3, 2032},
    {11, 3, 2033},
    {28, 2, 2034},
    {18, 2, 2035},
    {7, 2, 2036},
    {27, 1, 2037},
    {16, 1, 2038},
    {5, 1, 2039},
    {26, 12, 2039},
    {15, 12, 2040},
}});

}  // namespace islamic_holidays_detail

bool is_eid_al_fitr(Date d) { return islamic_holidays_detail::EID_AL_FITR.contains(d.year(), d.day_of_year()); }

bool is_eid_al_adha(Date d) { return islamic_holidays_detail::EID_AL_ADHA.contains(d.year(), d.day_of_year()); }

}  // namespace orvane::islamicholidays::moon_sighting
