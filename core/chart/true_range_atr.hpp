// Gap-aware true range and Wilder's average true range.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

#include "core/chart/chart_series.hpp"

namespace orvane::chart {

// high - low for the first bar, then max(high - low, |high - prev close|,
// |low - prev close|); first_valid 0.
[[nodiscard]] ChartSeries true_range(std::span<const double> high, std::span<const double> low,
                                     std::span<const double> close);
// Seeded by the incremental mean of the first `period` true ranges, then
// m + (tr - m)/period; first_valid min(n, period - 1). Period 1 is the true
// range itself.
[[nodiscard]] ChartSeries atr(std::span<const double> high, std::span<const double> low,
                              std::span<const double> close, std::size_t period);

namespace detail {

// The true range of bar i >= 1; false when a difference is not finite.
inline bool bar_true_range(std::span<const double> high, std::span<const double> low, std::span<const double> close,
                           std::size_t i, double& tr) noexcept {
    const double hl = high[i] - low[i];
    const double hc = high[i] - close[i - 1];
    const double lc = low[i] - close[i - 1];
    tr = std::max(hl, std::max(std::abs(hc), std::abs(lc)));
    return std::isfinite(hl) && std::isfinite(hc) && std::isfinite(lc);
}

}  // namespace detail

}  // namespace orvane::chart
