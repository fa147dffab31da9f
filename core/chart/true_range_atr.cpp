#include "core/chart/true_range_atr.hpp"

#include <algorithm>
#include <cmath>

#include "core/error.hpp"

namespace orvane::chart {

ChartSeries true_range(std::span<const double> high, std::span<const double> low, std::span<const double> close) {
    check_hlc(high, low, close);
    const std::size_t n = close.size();
    std::vector<double> tr = output_buffer<double>(n);
    if (n == 0) return {std::move(tr), 0};
    tr[0] = high[0] - low[0];
    ORV_REQUIRE(std::isfinite(tr[0]), "nonfinite true range at index {}", 0);
    for (std::size_t i = 1; i < n; ++i) {
        const double hl = high[i] - low[i];
        const double hc = high[i] - close[i - 1];
        const double lc = low[i] - close[i - 1];
        ORV_REQUIRE(std::isfinite(hl) && std::isfinite(hc) && std::isfinite(lc), "nonfinite true range at index {}",
                    i);
        tr[i] = std::max(hl, std::max(std::abs(hc), std::abs(lc)));
    }
    return {std::move(tr), 0};
}

ChartSeries atr(std::span<const double> high, std::span<const double> low, std::span<const double> close,
                std::size_t period) {
    check_period(period);
    ChartSeries out = true_range(high, low, close);
    if (period == 1) return out;
    std::vector<double>& v = out.values;  // smoothed in place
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

}  // namespace orvane::chart
