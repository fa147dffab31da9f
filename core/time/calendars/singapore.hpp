// The Singapore calendar of the Singapore exchange (SGX). Saturday and Sunday
// are the weekend; the lunar holidays are tabulated through 2027: a later
// date is a caller's fault (FatalError).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"
#include "core/time/calendars/islamic_feasts.hpp"

namespace orvane {

namespace singapore {

class SgxImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Singapore exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

// The Islamic feasts the SGX closes on (Hari Raya Puasa, Hari Raya Haji),
// each with the day it closes for them (the Monday for a Sunday feast).
[[nodiscard]] std::span<const IslamicFeastDate> islamic_feast_dates();

}  // namespace singapore

struct Singapore {
    [[nodiscard]] static Calendar make();

    // The first year of its holiday table: earlier years are not answered.
    static constexpr std::int32_t FIRST_TABULATED_YEAR = 2000;
    // The last year with an answer.
    static constexpr std::int32_t LAST_TABULATED_YEAR = 2027;
};

}  // namespace orvane
