// Keltner channels: an EMA of closes with Wilder-ATR envelopes.
#pragma once

#include <cstddef>
#include <span>

#include "core/chart/chart_series.hpp"

namespace orvane::chart {

struct KeltnerChannels {
    ChartSeries center;
    ChartSeries upper;
    ChartSeries lower;
};

// All three series start at the later of the EMA's and the ATR's first valid
// index.
[[nodiscard]] KeltnerChannels keltner_channels(std::span<const double> high, std::span<const double> low,
                                               std::span<const double> close, std::size_t center_period,
                                               std::size_t atr_period, double multiplier);

}  // namespace orvane::chart
