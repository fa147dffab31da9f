// The Islamic feasts a tabulated calendar closes on, each date tagged with its
// feast, so that every tabulated feast can be checked against the lunar month
// it belongs to: a feast on day k of its month puts the month's first day k - 1
// days earlier, and that first day follows the month's new moon.
#pragma once

#include <cstdint>

#include "core/time/calendars/dated_holidays.hpp"

namespace orvane {

enum class IslamicFeast {
    IslamicNewYear,  // 1 Muharram
    Ashura,          // 10 Muharram (the NSE's "Muharram")
    Mawlid,          // 12 Rabi al-Awwal
    IsraMiraj,       // 27 Rajab
    EidAlFitr,       // 1 Shawwal
    EidAlAdha,       // 10 Dhu al-Hijja
};

struct IslamicMonthDay {
    std::int32_t month;  // 1 = Muharram, ..., 12 = Dhu al-Hijja
    std::int32_t day;
};

[[nodiscard]] constexpr IslamicMonthDay islamic_month_day(IslamicFeast feast) {
    switch (feast) {
        case IslamicFeast::IslamicNewYear: return {1, 1};
        case IslamicFeast::Ashura: return {1, 10};
        case IslamicFeast::Mawlid: return {3, 12};
        case IslamicFeast::IsraMiraj: return {7, 27};
        case IslamicFeast::EidAlFitr: return {10, 1};
        case IslamicFeast::EidAlAdha: return {12, 10};
    }
    return {0, 0};
}

// A feast as the market's authority dates it. `closed` is the day the market
// closes for it when that is another day (a Sunday feast kept on the Monday, a
// holiday moved by decree); {0, 0, 0} when it closes on the feast's own day,
// if that is a weekday.
struct IslamicFeastDate {
    IslamicFeast feast;
    HolidayDate day;
    HolidayDate closed{0, 0, 0};
};

}  // namespace orvane
