// New Zealand calendars: Wellington and Auckland, which differ in their
// anniversary day. Saturday and Sunday are the weekend. The Matariki holiday
// is tabulated through 2052: a later date is a caller's fault (FatalError).
#pragma once

#include <cstdint>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

namespace newzealand {

enum class Market : std::uint8_t {
    Wellington = 0,
    Auckland = 1,
};

// The rules both markets share, before their anniversary days.
[[nodiscard]] bool common_is_business_day(Date d);

class WellingtonImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "New Zealand (Wellington)"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

class AucklandImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "New Zealand (Auckland)"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

}  // namespace newzealand

struct NewZealand {
    [[nodiscard]] static Calendar make(newzealand::Market market);

    // The last year with an answer, on both markets.
    static constexpr std::int32_t LAST_TABULATED_YEAR = 2052;
};

}  // namespace orvane
