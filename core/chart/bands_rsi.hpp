// Bollinger bands and the relative strength index.
#pragma once

#include <cstddef>
#include <span>

#include "core/chart/chart_series.hpp"

namespace orvane::chart {

struct BollingerBands {
    ChartSeries middle;
    ChartSeries upper;
    ChartSeries lower;
};

// Rolling mean and population standard deviation of each window, computed
// from scratch per window on values scaled by the window's largest absolute
// value (finite for any finite closes); first_valid min(n, period - 1).
[[nodiscard]] BollingerBands bollinger_bands(std::span<const double> close, std::size_t period, double multiplier);
// Wilder's RSI on changes scaled by the largest change seen so far (halved
// where a difference overflows); first_valid min(n, period).
[[nodiscard]] ChartSeries rsi(std::span<const double> close, std::size_t period);

}  // namespace orvane::chart
