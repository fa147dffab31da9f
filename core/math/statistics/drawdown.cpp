/*
 * Scans the series once, carrying the running peak and the worst fractional fall from it.
 */
#include "core/math/statistics/drawdown.hpp"

#include <cmath>

#include "core/error.hpp"

namespace orvane {

DrawdownResult maximum_drawdown(std::span<const Real> values) {
    ORV_REQUIRE(!values.empty(), "maximum drawdown requires at least one NAV value");
    Real peak = values.front();
    std::size_t peak_index = 0;
    DrawdownResult best{0.0, 0, 0};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const Real v = values[i];
        ORV_REQUIRE(std::isfinite(v) && v > 0.0, "NAV value at index {} must be finite and strictly positive", i);
        if (v > peak) {
            peak = v;
            peak_index = i;
        } else {
            // For 100, 120, 90, 130, 104 the falls are 30/120 = 0.25 and 26/130 = 0.2, giving
            // (0.25, 1, 2).
            const Real loss = (peak - v) / peak;
            if (loss > best.drawdown) best = {loss, peak_index, i};
        }
    }
    return best;
}

}  // namespace orvane
