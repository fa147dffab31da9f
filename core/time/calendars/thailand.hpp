// The Thai calendar of the Stock Exchange of Thailand (SET). Saturday and
// Sunday are the weekend; the lunar holidays are tabulated through 2027: a
// later date is a caller's fault (FatalError).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"
#include "core/time/calendars/dated_holidays.hpp"

namespace orvane {

namespace thailand {

class SetImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Thailand stock exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

// The Cabinet's bridge days (a weekday between a holiday and a weekend) on
// which the banks closed too: each closes the exchange.
[[nodiscard]] std::span<const HolidayDate> bridge_days();

}  // namespace thailand

struct Thailand {
    [[nodiscard]] static Calendar make();

    // The first year of its holiday table: earlier years are not answered.
    static constexpr std::int32_t FIRST_TABULATED_YEAR = 2005;
    // The last year with an answer.
    static constexpr std::int32_t LAST_TABULATED_YEAR = 2027;
};

}  // namespace orvane
