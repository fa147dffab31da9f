// Williams %R over an inclusive trailing window.
#pragma once

#include <cstddef>
#include <span>

#include "core/chart/chart_series.hpp"

namespace orvane::chart {

// (H - close)/(H - L) · (-100) over the window's highest high H and lowest
// low L, -50 for a flat window; first_valid min(n, period - 1). Linear in n.
[[nodiscard]] ChartSeries williams_r(std::span<const double> high, std::span<const double> low,
                                     std::span<const double> close, std::size_t period);

}  // namespace orvane::chart
