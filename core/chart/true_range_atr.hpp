// Gap-aware true range and Wilder's average true range.
#pragma once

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

}  // namespace orvane::chart
