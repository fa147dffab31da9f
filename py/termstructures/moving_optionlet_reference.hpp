// What an optionlet volatility structure whose reference date follows the
// evaluation date keeps of that movement: the calendar (with its year
// bounds), the Settings and the settlement days. A coupon pricer built on
// such a structure shares the record, so that a bond's guard can check the
// structure's reference date before a capped or floored coupon is priced.
#pragma once

#include <cstdint>
#include <memory>

#include "core/settings.hpp"
#include "py/time/calendar.hpp"

namespace orvane::py {

struct MovingOptionletReference {
    PyCalendar calendar;
    std::shared_ptr<Settings> settings;
    std::uint32_t settlement_days = 0;
};

}  // namespace orvane::py
