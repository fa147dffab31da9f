// China calendars: the Shanghai stock exchange (SSE) and the interbank market
// (IB), which is the SSE calendar plus a list of working weekends. Saturday
// and Sunday are the weekend of both (a working Saturday of the interbank
// market is still a weekend day). The lunar holidays are tabulated through
// 2027: a later date is a caller's fault (FatalError).
#pragma once

#include <cstdint>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

namespace china {

enum class Market : std::uint8_t {
    Sse = 0,
    Ib = 1,
};

// The SSE rules, on which the interbank rules build.
[[nodiscard]] bool sse_is_business_day(Date d);

class SseImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Shanghai stock exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override { return sse_is_business_day(d); }
};

class IbImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "China inter bank market"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

}  // namespace china

struct China {
    [[nodiscard]] static Calendar make(china::Market market);

    // The first year of its holiday table: earlier years are not answered.
    static constexpr std::int32_t FIRST_TABULATED_YEAR = 2004;
    // The last year with an answer, on both markets.
    static constexpr std::int32_t LAST_TABULATED_YEAR = 2027;
};

}  // namespace orvane
