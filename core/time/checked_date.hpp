// Date steps whose result may leave the supported range because of user
// input (an evaluation date near 2199 plus settlement days, a long tenor):
// such a step fails with the date range message as a CoreError instead of
// the fatal assertion of Date's own arithmetic.
#pragma once

#include <cstdint>

#include "core/time/date.hpp"
#include "core/time/period.hpp"

namespace orvane {

// d moved by `days` calendar days.
[[nodiscard]] Date checked_add_days(Date d, std::int64_t days);
// d + p as Date arithmetic does it (months and years clamp the day to the
// target month). Fails with "Date's serial number ({}) outside allowed range
// [367-109574], i.e. [1901-01-01, 2199-12-31]", naming the serial the result
// would have.
[[nodiscard]] Date checked_add(Date d, const Period& p);

}  // namespace orvane
