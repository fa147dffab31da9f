// Simple and exponential moving averages of closes, and volume bars.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/chart/chart_series.hpp"

namespace orvane::chart {

struct VolumeBars {
    ChartSeries volume;                  // each bar's volume, first_valid 0
    std::vector<std::int8_t, ForOverwriteAllocator<std::int8_t>> direction;  // 1 close above open, -1 below, 0 equal
};

// Running sum of close/period terms; first_valid min(n, period - 1).
[[nodiscard]] ChartSeries sma(std::span<const double> close, std::size_t period);
// Seeded by the SMA of the first `period` closes, then alpha = 2/(period + 1);
// first_valid min(n, period - 1).
[[nodiscard]] ChartSeries ema(std::span<const double> close, std::size_t period);
[[nodiscard]] VolumeBars volume_bars(std::span<const double> open, std::span<const double> high,
                                     std::span<const double> low, std::span<const double> close,
                                     std::span<const double> volume);

namespace detail {

// The EMA of already checked values written into `out` (same length, all
// zeros on entry, so the warm-up slots stay 0.0); returns first_valid. Errors as `ema`, indices
// relative to `values`.
std::size_t ema_into(std::span<const double> values, std::size_t period, std::span<double> out);

}  // namespace detail

}  // namespace orvane::chart
