// Cumulative volume-weighted average price and on-balance volume.
#pragma once

#include <span>

#include "core/chart/chart_series.hpp"

namespace orvane::chart {

// Accumulates from the first bar of this call (one session per call);
// first_valid is the first bar with a positive volume, and a later bar with
// zero volume repeats the last value.
[[nodiscard]] ChartSeries vwap(std::span<const double> price, std::span<const double> volume);
// 0 at the first bar; a rise adds the bar's volume, a fall subtracts it.
[[nodiscard]] ChartSeries obv(std::span<const double> close, std::span<const double> volume);

}  // namespace orvane::chart
