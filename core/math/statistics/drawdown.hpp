// The maximum drawdown of a NAV series: the largest fractional fall from a
// running peak.
#pragma once

#include <cstddef>
#include <span>

#include "core/types.hpp"

namespace orvane {

struct DrawdownResult {
    Real drawdown;            // the largest fractional loss, in [0, 1]
    std::size_t peak_index;   // 0-based index of the peak of that loss
    std::size_t trough_index; // 0-based index of its trough
};

// Every NAV value must be finite and strictly positive. The peak moves only
// to a strictly higher value and the trough only to a strictly larger loss,
// so ties keep the earliest peak and the first trough; a series without a
// fall gives (0, 0, 0).
DrawdownResult maximum_drawdown(std::span<const Real> values);

}  // namespace orvane
