#include "core/time/calendars/islamic_holidays.hpp"

#include <array>

#include "core/time/calendars/dated_holidays.hpp"

namespace orvane::islamicholidays::moon_sighting {

namespace islamic_holidays_detail {

// The first days of 2026 are the dates kept (Uzbekistan's decree for 2026,
// Turkey's calendar). The later ones are projected by the Turkish Presidency
// of Religious Affairs' criterion, as computed by tools/hijri_months.py: no
// distinct rule of the Islamic Community of North Macedonia or the Muslim
// Board of Uzbekistan is known, and the feasts they kept in 2024 to 2026 fell
// on Turkey's dates. Eid al-Adha 2032 takes New Zealand's first dawn, on the
// Chatham Islands, as turkey.cpp says; with the mainland's it would be 21
// March.

constexpr DatedHolidays EID_AL_FITR(std::array<HolidayDate, 16>{{
    {20, 3, 2026},
    {9, 3, 2027},
    {26, 2, 2028},
    {14, 2, 2029},
    {4, 2, 2030},
    {24, 1, 2031},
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
    {16, 5, 2027},
    {5, 5, 2028},
    {24, 4, 2029},
    {13, 4, 2030},
    {2, 4, 2031},
    {22, 3, 2032},
    {11, 3, 2033},
    {1, 3, 2034},
    {18, 2, 2035},
    {8, 2, 2036},
    {27, 1, 2037},
    {16, 1, 2038},
    {5, 1, 2039},
    {26, 12, 2039},
    {14, 12, 2040},
}});

}  // namespace islamic_holidays_detail

bool is_eid_al_fitr(Date d) { return islamic_holidays_detail::EID_AL_FITR.contains(d.year(), d.day_of_year()); }

bool is_eid_al_adha(Date d) { return islamic_holidays_detail::EID_AL_ADHA.contains(d.year(), d.day_of_year()); }

}  // namespace orvane::islamicholidays::moon_sighting
