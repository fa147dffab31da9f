// The Turkish calendar: fixed national holidays and a per-year table of the
// Islamic holidays. Saturday and Sunday are the weekend. The table holds 2000
// to 2034. A date after 2034 is a caller's fault (FatalError); a date before
// 2000 is answered without the Islamic holidays, which is why the Python
// layer refuses it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"
#include "core/time/calendars/islamic_feasts.hpp"

namespace orvane {

namespace turkey {

class Impl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Turkey"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

// The first day of each Ramazan Bayramı (Eid al-Fitr) and Kurban Bayramı
// (Eid al-Adha) the table closes for, a first day on the weekend included.
[[nodiscard]] std::span<const IslamicFeastDate> islamic_feast_dates();

}  // namespace turkey

struct Turkey {
    [[nodiscard]] static Calendar make();

    // The first year of the Islamic holiday table.
    static constexpr std::int32_t FIRST_TABULATED_YEAR = 2000;
    // The last year with an answer.
    static constexpr std::int32_t LAST_TABULATED_YEAR = 2034;
};

}  // namespace orvane
