// The Indian calendar of the National Stock Exchange. Saturday and Sunday are
// the weekend; the religious holidays are tabulated through 2027: a later
// date is a caller's fault (FatalError).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"
#include "core/time/calendars/islamic_feasts.hpp"

namespace orvane {

namespace india {

class NseImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "National Stock Exchange of India"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

// The Islamic feasts the NSE closes on (Ramzan Id, Bakri Id, Muharram and,
// in the years it keeps it, Id-e-Milad), each with the day it closes for them.
[[nodiscard]] std::span<const IslamicFeastDate> islamic_feast_dates();

}  // namespace india

struct India {
    [[nodiscard]] static Calendar make();

    // The first year of its holiday table: earlier years are not answered.
    static constexpr std::int32_t FIRST_TABULATED_YEAR = 2005;
    // The last year with an answer.
    static constexpr std::int32_t LAST_TABULATED_YEAR = 2027;
};

}  // namespace orvane
