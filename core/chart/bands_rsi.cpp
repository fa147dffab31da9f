#include "core/chart/bands_rsi.hpp"

#include <algorithm>
#include <cmath>

#include "core/error.hpp"

namespace orvane::chart {

BollingerBands bollinger_bands(std::span<const double> close, std::size_t period, double multiplier) {
    check_period(period);
    check_close(close);
    ORV_REQUIRE(std::isfinite(multiplier) && multiplier >= 0.0, "Bollinger multiplier must be finite and nonnegative");
    const std::size_t n = close.size();
    const std::size_t first_valid = std::min(n, period - 1);
    BollingerBands bands{{output_buffer<double>(n), first_valid},
                         {output_buffer<double>(n), first_valid},
                         {output_buffer<double>(n), first_valid}};
    if (n < period) return bands;
    const double p = static_cast<double>(period);
    for (std::size_t i = period - 1; i < n; ++i) {
        const std::span<const double> w = close.subspan(i + 1 - period, period);
        double scale = 0.0;
        for (double x : w) scale = std::max(scale, std::abs(x));
        if (scale == 0.0) continue;
        // Scaling by the largest magnitude and shifting by the first value
        // keep every term finite and the variance free of cancellation.
        const double shift = w[0] / scale;
        double mean = 0.0;
        for (double x : w) mean += (x / scale - shift) / p;
        double variance = 0.0;
        for (double x : w) {
            const double d = x / scale - shift - mean;
            variance += d * d / p;
        }
        const double middle = scale * (shift + mean);
        const double s = multiplier * (scale * std::sqrt(variance));
        const double upper = middle + s;
        const double lower = middle - s;
        ORV_REQUIRE(std::isfinite(lower) && std::isfinite(middle) && std::isfinite(upper),
                    "nonfinite Bollinger band at index {}", i);
        bands.middle.values[i] = middle;
        bands.upper.values[i] = upper;
        bands.lower.values[i] = lower;
    }
    return bands;
}

namespace rsi_detail {

// A close-to-close change. When the difference overflows it is kept halved:
// (0.5 c[k] - 0.5 c[k-1]). A halved change outranks every unhalved one.
struct Change {
    double value;
    bool halved;
};

inline Change change_at(std::span<const double> close, std::size_t k) {
    const double d = close[k] - close[k - 1];
    if (std::isfinite(d)) return {d, false};
    return {0.5 * close[k] - 0.5 * close[k - 1], true};
}

// The scale: a magnitude and whether it is a halved one.
struct Scale {
    double magnitude = 0.0;
    bool halved = false;
};

inline bool outranks(const Change& c, const Scale& s) {
    if (c.halved != s.halved) return c.halved;
    return std::abs(c.value) > s.magnitude;
}

inline double scaled(const Change& c, const Scale& s) {
    if (s.magnitude == 0.0) return 0.0;
    const double v = s.halved && !c.halved ? c.value * 0.5 : c.value;
    return v / s.magnitude;
}

inline double rsi_of(double gain, double loss) {
    if (gain == 0.0) return loss == 0.0 ? 50.0 : 0.0;
    if (loss == 0.0) return 100.0;
    if (loss <= gain) return 100.0 / (loss / gain + 1.0);
    const double r = gain / loss;
    return 100.0 * r / (r + 1.0);
}

}  // namespace rsi_detail

ChartSeries rsi(std::span<const double> close, std::size_t period) {
    namespace d = rsi_detail;
    check_period(period);
    check_close(close);
    const std::size_t n = close.size();
    std::vector<double> out = output_buffer<double>(n);
    if (n <= period) return {std::move(out), n};
    d::Scale scale;
    for (std::size_t k = 1; k <= period; ++k) {
        const d::Change c = d::change_at(close, k);
        if (d::outranks(c, scale)) scale = {std::abs(c.value), c.halved};
    }
    const double p = static_cast<double>(period);
    double gain = 0.0, loss = 0.0;
    for (std::size_t k = 1; k <= period; ++k) {
        const double x = d::scaled(d::change_at(close, k), scale);
        gain += std::max(x, 0.0) / p;
        loss += std::max(-x, 0.0) / p;
    }
    out[period] = d::rsi_of(gain, loss);
    const double a = 1.0 / p;
    const double b = 1.0 - a;
    for (std::size_t k = period + 1; k < n; ++k) {
        const d::Change c = d::change_at(close, k);
        if (d::outranks(c, scale)) {
            const double from = !scale.halved && c.halved ? scale.magnitude * 0.5 : scale.magnitude;
            const double factor = from / std::abs(c.value);
            gain *= factor;
            loss *= factor;
            scale = {std::abs(c.value), c.halved};
        }
        const double x = d::scaled(c, scale);
        gain = gain * b + std::max(x, 0.0) * a;
        loss = loss * b + std::max(-x, 0.0) * a;
        out[k] = d::rsi_of(gain, loss);
    }
    return {std::move(out), period};
}

}  // namespace orvane::chart
