// The Japanese calendar. Saturday and Sunday are the weekend. Entirely
// rule-based (the equinoxes come from an arithmetic formula), so it answers
// every date of 1901..2199.
#pragma once

#include <cstdint>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

namespace japan {

class Impl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Japan"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

// The March day of the vernal equinox and the September day of the autumnal
// equinox in Japan, by the arithmetic approximation the holiday rules use.
[[nodiscard]] std::int32_t vernal_equinox_day(std::int32_t year);
[[nodiscard]] std::int32_t autumnal_equinox_day(std::int32_t year);

}  // namespace japan

struct Japan {
    [[nodiscard]] static Calendar make();
};

}  // namespace orvane
