// The Turkish calendar: fixed national holidays and a per-year table of the
// Islamic holidays. Saturday and Sunday are the weekend. The table ends with
// 2034, and so does the calendar: a date after 2034 is a caller's fault
// (FatalError).
#pragma once

#include <cstdint>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

namespace turkey {

class Impl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Turkey"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

}  // namespace turkey

struct Turkey {
    [[nodiscard]] static Calendar make();

    // The last year with an answer.
    static constexpr std::int32_t LAST_TABULATED_YEAR = 2034;
};

}  // namespace orvane
