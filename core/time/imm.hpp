// Futures contract dates: IMM dates (the third Wednesday of a month) and ASX
// dates (the second Friday), in every month or only in the quarterly cycle of
// March, June, September and December. Both searches live here because they
// are one search with different parameters.
#pragma once

#include "core/time/date.hpp"

namespace orvane {

namespace imm {

// A Wednesday on day 15..21 (in a quarterly month when main_cycle is set).
[[nodiscard]] bool is_imm_date(Date d, bool main_cycle);
// The first IMM date strictly after d; fatal past 2199 and for the null date.
[[nodiscard]] Date next_date(Date d, bool main_cycle);

}  // namespace imm

namespace asx {

// The first ASX date strictly after d; fatal past 2199 and for the null date.
[[nodiscard]] Date next_date(Date d, bool main_cycle);

}  // namespace asx

}  // namespace orvane
