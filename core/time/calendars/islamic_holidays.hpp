// Moon-sighting tables of Eid al-Fitr and Eid al-Adha for 2026 to 2040,
// shared by the calendars that close on those two feasts. Each feast has one
// first day per year, except Eid al-Fitr in 2033 and Eid al-Adha in 2039,
// which each fall twice. No lunar date is computed: the dates are tabulated.
#pragma once

#include <cstdint>

#include "core/time/date.hpp"

namespace orvane::islamicholidays::moon_sighting {

// The years the tables cover.
inline constexpr std::int32_t FIRST_TABULATED_YEAR = 2026;
inline constexpr std::int32_t LAST_TABULATED_YEAR = 2040;

// True exactly on the tabulated first day of the feast; false for every other
// date, including every date outside 2026..2040. Never fails on a valid date.
[[nodiscard]] bool is_eid_al_fitr(Date d);
[[nodiscard]] bool is_eid_al_adha(Date d);

}  // namespace orvane::islamicholidays::moon_sighting
