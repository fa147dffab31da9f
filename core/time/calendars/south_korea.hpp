// South Korea calendars: general settlement and the Korea Exchange (KRX),
// which adds its year-end closing. Saturday and Sunday are the weekend; the
// lunar holidays are tabulated from 2000 through 2050: a later date is a
// caller's fault (FatalError), an earlier one is answered without them, which
// is why the Python layer refuses it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"
#include "core/time/calendars/dated_holidays.hpp"

namespace orvane {

namespace southkorea {

enum class Market : std::uint8_t {
    Settlement = 0,
    Krx = 1,
};

// The temporary public holidays the government declared (most of them
// bridge days): each closes both markets.
[[nodiscard]] std::span<const HolidayDate> temporary_holidays();

// The settlement rules, on which the exchange rules build.
[[nodiscard]] bool settlement_is_business_day(Date d);

class SettlementImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "South-Korean settlement"; }
    [[nodiscard]] bool is_business_day(Date d) const override { return settlement_is_business_day(d); }
};

class KrxImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "South-Korea exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

}  // namespace southkorea

struct SouthKorea {
    [[nodiscard]] static Calendar make(southkorea::Market market);

    // The first year of the lunar holiday table, on both markets.
    static constexpr std::int32_t FIRST_TABULATED_YEAR = 2000;
    // The last year with an answer, on both markets.
    static constexpr std::int32_t LAST_TABULATED_YEAR = 2050;
};

}  // namespace orvane
