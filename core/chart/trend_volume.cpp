#include "core/chart/trend_volume.hpp"

#include <cmath>

#include "core/error.hpp"

namespace orvane::chart {

namespace trend_detail {

// The sum of values[j]/period over the first `period` values, in order: the
// SMA at index period - 1, shared by sma and the EMA seed.
double sma_seed(std::span<const double> values, std::size_t period) {
    const double p = static_cast<double>(period);
    double s = 0.0;
    for (std::size_t j = 0; j < period; ++j) s += values[j] / p;
    ORV_REQUIRE(std::isfinite(s), "nonfinite SMA at index {}", period - 1);
    return s;
}

}  // namespace trend_detail

ChartSeries sma(std::span<const double> close, std::size_t period) {
    check_period(period);
    check_close(close);
    const std::size_t n = close.size();
    std::vector<double> out = output_buffer<double>(n);
    if (n < period) return {std::move(out), n};
    const double p = static_cast<double>(period);
    // Each term is divided by the period before it enters or leaves the sum;
    // the window sum is never recomputed.
    double s = trend_detail::sma_seed(close, period);
    out[period - 1] = s;
    for (std::size_t j = period; j < n; ++j) {
        s -= close[j - period] / p;
        s += close[j] / p;
        ORV_REQUIRE(std::isfinite(s), "nonfinite SMA at index {}", j);
        out[j] = s;
    }
    return {std::move(out), period - 1};
}

namespace detail {

std::size_t ema_into(std::span<const double> values, std::size_t period, std::span<double> out) {
    const std::size_t n = values.size();
    if (n < period) return n;
    const double seed = trend_detail::sma_seed(values, period);
    out[period - 1] = seed;
    const double alpha = 2.0 / (static_cast<double>(period) + 1.0);
    const double keep = 1.0 - alpha;
    double prev = seed;
    for (std::size_t t = period; t < n; ++t) {
        const double value = keep * prev + alpha * values[t];
        ORV_REQUIRE(std::isfinite(value), "nonfinite EMA at index {}", t);
        out[t] = value;
        prev = value;
    }
    return period - 1;
}

}  // namespace detail

ChartSeries ema(std::span<const double> close, std::size_t period) {
    check_period(period);
    check_close(close);
    ChartSeries out{output_buffer<double>(close.size()), 0};
    out.first_valid = detail::ema_into(close, period, out.values);
    return out;
}

VolumeBars volume_bars(std::span<const double> open, std::span<const double> high, std::span<const double> low,
                       std::span<const double> close, std::span<const double> volume) {
    const std::size_t n = open.size();
    ORV_REQUIRE(high.size() == n && low.size() == n && close.size() == n && volume.size() == n,
                "chart OHLCV lengths differ");
    check_hlc(high, low, close);
    VolumeBars bars{{output_buffer<double>(n), 0}, output_buffer<std::int8_t>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        const double o = open[i], v = volume[i];
        ORV_REQUIRE(std::isfinite(o) && std::isfinite(v), "nonfinite OHLCV at index {}", i);
        ORV_REQUIRE(!(o < low[i] || o > high[i]), "invalid OHLC at index {}", i);
        ORV_REQUIRE(v >= 0.0, "negative volume at index {}", i);
        bars.volume.values[i] = v;
        bars.direction[i] = close[i] > o ? 1 : (close[i] < o ? -1 : 0);
    }
    return bars;
}

}  // namespace orvane::chart
