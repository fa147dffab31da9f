#include "core/chart/true_range_atr.hpp"

#include <algorithm>
#include <cmath>

#include "core/error.hpp"

namespace orvane::chart {

namespace true_range_detail {

// The definition step by step: the whole true range, then its smoothing in
// place. It reports every failure in the documented order.
ChartSeries atr_in_order(std::span<const double> high, std::span<const double> low, std::span<const double> close,
                         std::size_t period) {
    ChartSeries out = true_range(high, low, close);
    if (period == 1) return out;
    ChartValues& v = out.values;
    const std::size_t n = v.size();
    if (n < period) {
        std::fill(v.begin(), v.end(), 0.0);
        out.first_valid = n;
        return out;
    }
    double m = 0.0;
    for (std::size_t k = 1; k <= period; ++k) m = m + (v[k - 1] - m) / static_cast<double>(k);
    ORV_REQUIRE(std::isfinite(m), "nonfinite ATR seed");
    std::fill(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(period - 1), 0.0);
    v[period - 1] = m;
    const double p = static_cast<double>(period);
    for (std::size_t j = period; j < n; ++j) {
        m = m + (v[j] - m) / p;
        ORV_REQUIRE(std::isfinite(m), "nonfinite ATR at index {}", j);
        v[j] = m;
    }
    out.first_valid = period - 1;
    return out;
}

// The same values in one pass over checked bars (2 <= period <= n), the
// true range computed beside the smoothing's division chain. False on any
// failure, which atr_in_order then reports.
bool atr_one_pass(std::span<const double> high, std::span<const double> low, std::span<const double> close,
                  std::size_t period, ChartValues& out) {
    const std::size_t n = close.size();
    double tr = high[0] - low[0];
    bool ok = valid_bar(high[0], low[0], close[0]);
    double m = 0.0 + (tr - 0.0) / 1.0;
    for (std::size_t k = 2; k <= period; ++k) {
        ok &= valid_bar(high[k - 1], low[k - 1], close[k - 1]);
        ok &= detail::bar_true_range(high, low, close, k - 1, tr);
        m = m + (tr - m) / static_cast<double>(k);
    }
    ok &= std::isfinite(m);
    out[period - 1] = m;
    const double p = static_cast<double>(period);
    for (std::size_t j = period; j < n; ++j) {
        ok &= valid_bar(high[j], low[j], close[j]);
        ok &= detail::bar_true_range(high, low, close, j, tr);
        m = m + (tr - m) / p;
        ok &= std::isfinite(m);
        out[j] = m;
    }
    return ok;
}

}  // namespace true_range_detail

ChartSeries true_range(std::span<const double> high, std::span<const double> low, std::span<const double> close) {
    check_hlc_lengths(high, low, close);
    const std::size_t n = close.size();
    // every entry is written below
    ChartValues tr = output_buffer_for_overwrite_checked(n, [&] { check_hlc(high, low, close); });
    if (n == 0) return {std::move(tr), 0};
    // One optimistic pass; on any failure the checks and the ranges run
    // again in order to report it.
    tr[0] = high[0] - low[0];
    bool ok = valid_bar(high[0], low[0], close[0]);
    for (std::size_t i = 1; i < n; ++i)
        ok &= valid_bar(high[i], low[i], close[i]) & detail::bar_true_range(high, low, close, i, tr[i]);
    if (ok) [[likely]]
        return {std::move(tr), 0};
    check_hlc(high, low, close);
    tr[0] = high[0] - low[0];
    ORV_REQUIRE(std::isfinite(tr[0]), "nonfinite true range at index {}", 0);
    for (std::size_t i = 1; i < n; ++i)
        ORV_REQUIRE(detail::bar_true_range(high, low, close, i, tr[i]), "nonfinite true range at index {}", i);
    return {std::move(tr), 0};
}

ChartSeries atr(std::span<const double> high, std::span<const double> low, std::span<const double> close,
                std::size_t period) {
    namespace d = true_range_detail;
    check_period(period);
    check_hlc_lengths(high, low, close);
    const std::size_t n = close.size();
    if (period == 1 || n < period) return d::atr_in_order(high, low, close, period);
    ChartSeries out{output_buffer_for_overwrite_checked(n, [&] { check_hlc(high, low, close); }), period - 1};
    if (d::atr_one_pass(high, low, close, period, out.values)) [[likely]] {
        std::fill_n(out.values.begin(), period - 1, 0.0);
        return out;
    }
    return d::atr_in_order(high, low, close, period);
}

}  // namespace orvane::chart
