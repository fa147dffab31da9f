#include "core/chart/chart_series.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

#include "core/error.hpp"

namespace orvane::chart {

template <class T>
std::vector<T> output_buffer(std::size_t n) {
    try {
        return std::vector<T>(n, T{});
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    ORV_FAIL("chart output allocation failed");
}

template std::vector<double> output_buffer<double>(std::size_t);
template std::vector<std::int8_t> output_buffer<std::int8_t>(std::size_t);

ChartSeries ChartSeries::zeroed(std::size_t len, std::size_t first_valid) {
    return ChartSeries{output_buffer<double>(len), std::min(first_valid, len)};
}

void check_period(std::size_t period) { ORV_REQUIRE(period > 0, "chart period must be positive"); }

void check_close(std::span<const double> close) {
    for (std::size_t i = 0; i < close.size(); ++i)
        ORV_REQUIRE(std::isfinite(close[i]), "nonfinite close at index {}", i);
}

void check_hlc(std::span<const double> high, std::span<const double> low, std::span<const double> close) {
    ORV_REQUIRE(high.size() == low.size() && low.size() == close.size(), "chart high/low/close lengths differ");
    for (std::size_t i = 0; i < close.size(); ++i) {
        const double h = high[i], l = low[i], c = close[i];
        ORV_REQUIRE(std::isfinite(h) && std::isfinite(l) && std::isfinite(c),
                    "nonfinite high/low/close at index {}", i);
        ORV_REQUIRE(l <= c && c <= h, "invalid high/low/close at index {}", i);
    }
}

void check_volume(std::span<const double> close, std::span<const double> volume) {
    ORV_REQUIRE(close.size() == volume.size(), "chart price/volume lengths differ");
    check_close(close);
    for (std::size_t i = 0; i < volume.size(); ++i) {
        ORV_REQUIRE(std::isfinite(volume[i]), "nonfinite volume at index {}", i);
        ORV_REQUIRE(volume[i] >= 0.0, "negative volume at index {}", i);
    }
}

}  // namespace orvane::chart
