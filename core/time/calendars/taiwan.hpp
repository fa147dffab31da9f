// The Taiwanese calendar of the Taiwan stock exchange (TSEC). Saturday and
// Sunday are the weekend; the lunar holidays are tabulated through 2027: a
// later date is a caller's fault (FatalError). The days before Lunar New Year
// on which the exchange does not trade but settles are business days.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"
#include "core/time/calendars/dated_holidays.hpp"

namespace orvane {

namespace taiwan {

class TsecImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Taiwan stock exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

// The days before Lunar New Year without trading (settlement goes on), from
// FIRST_SETTLEMENT_ONLY_YEAR through the last tabulated year: business days.
[[nodiscard]] std::span<const HolidayDate> settlement_only_days();

// The government's bridge days (a weekday between a holiday and a weekend,
// worked back on a Saturday) of the tabulated years: each closes the exchange.
[[nodiscard]] std::span<const HolidayDate> bridge_days();

// The first year whose settlement-only days the table holds.
inline constexpr std::int32_t FIRST_SETTLEMENT_ONLY_YEAR = 2008;

}  // namespace taiwan

struct Taiwan {
    [[nodiscard]] static Calendar make();

    // The first year of its holiday table: earlier years are not answered.
    static constexpr std::int32_t FIRST_TABULATED_YEAR = 2002;
    // The last year with an answer.
    static constexpr std::int32_t LAST_TABULATED_YEAR = 2027;
};

}  // namespace orvane
