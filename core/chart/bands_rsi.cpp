#include "core/chart/bands_rsi.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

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
    // Each window from scratch: its values scaled by their largest magnitude
    // and shifted by the first, which keeps every term finite and the
    // variance free of cancellation; then the mean and the variance, each
    // summed term after term in window order. The terms are computed in loops
    // of their own so that the divisions vectorize, and LANES consecutive
    // windows are summed side by side so that their additions overlap.
    constexpr std::size_t LANES = 4;
    ChartValues scratch = output_buffer<double>(2 * LANES * period);
    double* const scaled = scratch.data();                   // LANES rows of `period`
    double* const terms = scratch.data() + LANES * period;  // the same
    for (std::size_t first = period - 1; first < n; first += LANES) {
        double scale[LANES], shift[LANES], mean[LANES], variance[LANES];
        for (std::size_t j = 0; j < LANES; ++j) {
            // past the end, a lane repeats the last window and is not stored
            const std::size_t i = std::min(first + j, n - 1);
            const double* const w = close.data() + (i + 1 - period);
            double m = 0.0;
            for (std::size_t k = 0; k < period; ++k) m = std::max(m, std::abs(w[k]));
            scale[j] = m;
            const double divisor = m == 0.0 ? 1.0 : m;  // an all-zero window is not stored
            double* const y = scaled + j * period;
            double* const t = terms + j * period;
            for (std::size_t k = 0; k < period; ++k) y[k] = w[k] / divisor;
            shift[j] = y[0];
            for (std::size_t k = 0; k < period; ++k) t[k] = (y[k] - shift[j]) / p;
            mean[j] = 0.0;
            variance[j] = 0.0;
        }
        for (std::size_t k = 0; k < period; ++k)
            for (std::size_t j = 0; j < LANES; ++j) mean[j] += terms[j * period + k];
        for (std::size_t j = 0; j < LANES; ++j) {
            const double* const y = scaled + j * period;
            double* const t = terms + j * period;
            for (std::size_t k = 0; k < period; ++k) {
                const double d = y[k] - shift[j] - mean[j];
                t[k] = d * d / p;
            }
        }
        for (std::size_t k = 0; k < period; ++k)
            for (std::size_t j = 0; j < LANES; ++j) variance[j] += terms[j * period + k];
        for (std::size_t j = 0; j < LANES && first + j < n; ++j) {
            if (scale[j] == 0.0) continue;
            const std::size_t i = first + j;
            const double middle = scale[j] * (shift[j] + mean[j]);
            const double s = multiplier * (scale[j] * std::sqrt(variance[j]));
            const double upper = middle + s;
            const double lower = middle - s;
            ORV_REQUIRE(std::isfinite(lower) && std::isfinite(middle) && std::isfinite(upper),
                        "nonfinite Bollinger band at index {}", i);
            bands.middle.values[i] = middle;
            bands.upper.values[i] = upper;
            bands.lower.values[i] = lower;
        }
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

// max(x, 0) for a finite x; the sign of a change is a coin toss from bar to
// bar. (For x = -0.0 it gives +0.0, which adds the same to the nonnegative
// averages.)
inline double positive_part(double x) noexcept {
    const std::uint64_t keep = std::uint64_t{0} - static_cast<std::uint64_t>(x > 0.0);
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & keep);
}

inline double rsi_of(double gain, double loss) {
    if (gain == 0.0) [[unlikely]]
        return loss == 0.0 ? 50.0 : 0.0;
    if (loss == 0.0) [[unlikely]]
        return 100.0;
    // 100/(loss/gain + 1) when loss <= gain, else 100 r/(r + 1) with
    // r = gain/loss: operands are selected rather than branched on, as
    // which average is larger changes unpredictably from bar to bar.
    // (Both averages are positive here, so min and max pick exactly the
    // operands of the form that applies.)
    const double q = std::min(loss, gain) / std::max(gain, loss);
    const double numerator = 100.0 * (loss <= gain ? 1.0 : q);
    return numerator / (q + 1.0);
}

}  // namespace rsi_detail

ChartSeries rsi(std::span<const double> close, std::size_t period) {
    namespace d = rsi_detail;
    check_period(period);
    const std::size_t n = close.size();
    ChartValues out = output_buffer_checked(n, [&] { check_close(close); });
    if (n <= period) {
        check_close(close);
        return {std::move(out), n};
    }
    // Finite closes give finite values throughout, so the closes are checked
    // on the way, in one pass, and reported in order only when one fails.
    bool finite_closes = std::isfinite(close[0]);
    d::Scale scale;
    for (std::size_t k = 1; k <= period; ++k) {
        const d::Change c = d::change_at(close, k);
        if (d::outranks(c, scale)) scale = {std::abs(c.value), c.halved};
    }
    const double p = static_cast<double>(period);
    double gain = 0.0, loss = 0.0;
    for (std::size_t k = 1; k <= period; ++k) {
        const double x = d::scaled(d::change_at(close, k), scale);
        gain += d::positive_part(x) / p;
        loss += d::positive_part(-x) / p;
    }
    out[period] = d::rsi_of(gain, loss);
    const double a = 1.0 / p;
    const double b = 1.0 - a;
    for (std::size_t k = 1; k <= period; ++k) finite_closes &= std::isfinite(close[k]);
    for (std::size_t k = period + 1; k < n; ++k) {
        finite_closes &= std::isfinite(close[k]);
        const d::Change c = d::change_at(close, k);
        if (d::outranks(c, scale)) {
            const double from = !scale.halved && c.halved ? scale.magnitude * 0.5 : scale.magnitude;
            const double factor = from / std::abs(c.value);
            gain *= factor;
            loss *= factor;
            scale = {std::abs(c.value), c.halved};
        }
        const double x = d::scaled(c, scale);
        gain = gain * b + d::positive_part(x) * a;
        loss = loss * b + d::positive_part(-x) * a;
        out[k] = d::rsi_of(gain, loss);
    }
    if (!finite_closes) [[unlikely]]
        check_close(close);
    return {std::move(out), period};
}

}  // namespace orvane::chart
