// The Indonesian calendar of the Jakarta stock exchange (one rule set for the
// BEJ, JSX and IDX names). Saturday and Sunday are the weekend; the public
// holidays are tabulated through 2027: a later date is a caller's fault
// (FatalError).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"
#include "core/time/calendars/islamic_feasts.hpp"

namespace orvane {

namespace indonesia {

class BejImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Jakarta stock exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

// The Islamic feasts the exchange closes on (Islamic New Year, Maulid, Isra
// Mi'raj, Idul Fitri's first day, Idul Adha), each with the day it closes for
// them.
[[nodiscard]] std::span<const IslamicFeastDate> islamic_feast_dates();

}  // namespace indonesia

struct Indonesia {
    [[nodiscard]] static Calendar make();

    // The first year of its holiday table: earlier years are not answered.
    static constexpr std::int32_t FIRST_TABULATED_YEAR = 2005;
    // The last year with an answer.
    static constexpr std::int32_t LAST_TABULATED_YEAR = 2027;
};

}  // namespace orvane
