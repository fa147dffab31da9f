#include "core/chart/trend_volume.hpp"

#include <algorithm>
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

namespace trend_detail {

// Optimistic passes: the values of the definitions below, with every check
// folded into one flag instead of a report. A nonfinite close reaches the
// running value, so checking that value covers the closes. On false the
// definition runs again in order and reports the first failure.

bool sma_one_pass(std::span<const double> close, std::size_t period, ChartValues& out) {
    const std::size_t n = close.size();
    const double p = static_cast<double>(period);
    // The divisions of a block are done first, off the sum's dependency
    // chain, so that they vectorize.
    constexpr std::size_t BLOCK = 256;
    double s = 0.0;
    if (period <= BLOCK) {
        // Each close is divided once: the term leaving the window is the one
        // that entered it `period` bars before, bit for bit, read back from
        // the previous block's terms (kept in the first half of `terms`).
        double terms[2 * BLOCK];
        for (std::size_t j = 0; j < period; ++j) {
            terms[BLOCK - period + j] = close[j] / p;
            s += terms[BLOCK - period + j];
        }
        bool ok = std::isfinite(s);
        out[period - 1] = s;
        for (std::size_t from = period; from < n; from += BLOCK) {
            const std::size_t len = std::min(BLOCK, n - from);
            const double* new_terms = close.data() + from;
            double* entering = terms + BLOCK;
            const double* leaving = entering - period;
            for (std::size_t k = 0; k < len; ++k) entering[k] = new_terms[k] / p;
            double* o = out.data() + from;
            for (std::size_t k = 0; k < len; ++k) {
                s -= leaving[k];
                s += entering[k];
                ok &= std::isfinite(s);
                o[k] = s;
            }
            if (len == BLOCK) std::copy(entering, entering + BLOCK, terms);
        }
        return ok;
    }
    for (std::size_t j = 0; j < period; ++j) s += close[j] / p;
    bool ok = std::isfinite(s);
    out[period - 1] = s;
    double leaving[BLOCK], entering[BLOCK];
    for (std::size_t from = period; from < n; from += BLOCK) {
        const std::size_t len = std::min(BLOCK, n - from);
        const double* old_terms = close.data() + (from - period);
        const double* new_terms = close.data() + from;
        for (std::size_t k = 0; k < len; ++k) {
            leaving[k] = old_terms[k] / p;
            entering[k] = new_terms[k] / p;
        }
        double* o = out.data() + from;
        for (std::size_t k = 0; k < len; ++k) {
            s -= leaving[k];
            s += entering[k];
            ok &= std::isfinite(s);
            o[k] = s;
        }
    }
    return ok;
}

bool ema_one_pass(std::span<const double> close, std::size_t period, std::span<double> out) {
    const std::size_t n = close.size();
    const double p = static_cast<double>(period);
    double prev = 0.0;
    for (std::size_t j = 0; j < period; ++j) prev += close[j] / p;
    bool ok = std::isfinite(prev);
    out[period - 1] = prev;
    const double alpha = 2.0 / (p + 1.0);
    const double keep = 1.0 - alpha;
    for (std::size_t t = period; t < n; ++t) {
        prev = keep * prev + alpha * close[t];
        ok &= std::isfinite(prev);
        out[t] = prev;
    }
    return ok;
}

}  // namespace trend_detail

ChartSeries sma(std::span<const double> close, std::size_t period) {
    check_period(period);
    const std::size_t n = close.size();
    ChartValues out = output_buffer_for_overwrite_checked(n, [&] { check_close(close); });
    if (n >= period && trend_detail::sma_one_pass(close, period, out)) [[likely]] {
        std::fill_n(out.begin(), period - 1, 0.0);
        return {std::move(out), period - 1};
    }
    check_close(close);
    std::fill(out.begin(), out.end(), 0.0);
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
    const std::size_t n = close.size();
    ChartSeries out{output_buffer_for_overwrite_checked(n, [&] { check_close(close); }), 0};
    if (n >= period && trend_detail::ema_one_pass(close, period, out.values)) [[likely]] {
        std::fill_n(out.values.begin(), period - 1, 0.0);
        out.first_valid = period - 1;
        return out;
    }
    check_close(close);
    std::fill(out.values.begin(), out.values.end(), 0.0);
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
