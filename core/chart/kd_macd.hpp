// The KD stochastic oscillator and MACD.
#pragma once

#include <cstddef>
#include <span>

#include "core/chart/chart_series.hpp"

namespace orvane::chart {

struct Kd {
    ChartSeries rsv;
    ChartSeries k;
    ChartSeries d;
};

struct Macd {
    ChartSeries line;       // valid from min(n, slow - 1)
    ChartSeries signal;     // valid from min(n, slow + signal - 2)
    ChartSeries histogram;  // as signal
};

// RSV over `period` bars (50 on a flat range), K and D smoothed recursively
// from 50 with weights 1/k_smooth and 1/d_smooth; first_valid min(n, period - 1).
[[nodiscard]] Kd kd(std::span<const double> high, std::span<const double> low, std::span<const double> close,
                    std::size_t period, std::size_t k_smooth, std::size_t d_smooth);
// Fast and slow SMA-seeded EMAs, their difference and the EMA of its valid part.
[[nodiscard]] Macd macd(std::span<const double> close, std::size_t fast_period, std::size_t slow_period,
                        std::size_t signal_period);

}  // namespace orvane::chart
