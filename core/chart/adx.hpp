// Wilder smoothing and the directional movement system (+DI, -DI, DX, ADX).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "core/chart/chart_series.hpp"

namespace orvane::chart {

struct Adx {
    ChartSeries plus_di;   // valid from min(n, period)
    ChartSeries minus_di;  // valid from min(n, period)
    ChartSeries dx;        // valid from min(n, period)
    ChartSeries adx;       // valid from min(n, 2 period - 1)
};

// Wilder smoothing whose seed is the incremental mean of the `period` values
// from index `start`; then m + (x - m)/period. first_valid min(n, start +
// period - 1). The caller guarantees period > 0.
[[nodiscard]] ChartSeries wilder(std::span<const double> values, std::size_t period, std::size_t start);
// Seeds exclude bar 0: the smoothed true range and movements start at index
// period, ADX at 2 period - 1.
[[nodiscard]] Adx adx(std::span<const double> high, std::span<const double> low, std::span<const double> close,
                      std::size_t period);

namespace detail {

// `wilder` over `values`, in place; returns first_valid.
std::size_t wilder_in_place(ChartValues& values, std::size_t period, std::size_t start);

}  // namespace detail

}  // namespace orvane::chart
