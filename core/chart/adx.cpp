#include "core/chart/adx.hpp"

#include <algorithm>
#include <cmath>

#include "core/chart/true_range_atr.hpp"
#include "core/error.hpp"

namespace orvane::chart {

namespace detail {

std::size_t wilder_in_place(std::vector<double>& values, std::size_t period, std::size_t start) {
    const std::size_t n = values.size();
    const std::size_t idx = saturating_end(start, period);
    if (idx >= n) {
        std::fill(values.begin(), values.end(), 0.0);
        return n;
    }
    double m = 0.0;
    double k = 0.0;
    for (std::size_t i = start; i <= idx; ++i) {
        k += 1.0;
        m = m + (values[i] - m) / k;
        ORV_REQUIRE(std::isfinite(m), "nonfinite Wilder seed");
    }
    std::fill(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(idx), 0.0);
    values[idx] = m;
    const double p = static_cast<double>(period);
    for (std::size_t i = idx + 1; i < n; ++i) {
        m = period == 1 ? values[i] : m + (values[i] - m) / p;
        ORV_REQUIRE(std::isfinite(m), "nonfinite Wilder value at index {}", i);
        values[i] = m;
    }
    return idx;
}

}  // namespace detail

ChartSeries wilder(std::span<const double> values, std::size_t period, std::size_t start) {
    ChartSeries out{output_buffer<double>(values.size()), 0};
    std::copy(values.begin(), values.end(), out.values.begin());
    out.first_valid = detail::wilder_in_place(out.values, period, start);
    return out;
}

Adx adx(std::span<const double> high, std::span<const double> low, std::span<const double> close,
        std::size_t period) {
    check_period(period);
    ChartSeries tr = true_range(high, low, close);
    const std::size_t n = close.size();
    std::vector<double> plus = output_buffer<double>(n);
    std::vector<double> minus = output_buffer<double>(n);
    for (std::size_t i = 1; i < n; ++i) {
        const double up = high[i] - high[i - 1];
        const double down = low[i - 1] - low[i];
        ORV_REQUIRE(std::isfinite(up) && std::isfinite(down), "nonfinite directional movement at index {}", i);
        if (up > 0.0 && up > down)
            plus[i] = up;
        else if (down > 0.0 && down > up)
            minus[i] = down;
    }
    // Seeds are the means of bars 1 ..= period: bar 0 has no movement.
    detail::wilder_in_place(tr.values, period, 1);
    const std::size_t di_valid = detail::wilder_in_place(plus, period, 1);
    detail::wilder_in_place(minus, period, 1);
    ChartSeries dx = ChartSeries::zeroed(n, period);
    for (std::size_t i = std::min(n, period); i < n; ++i) {
        const double s = tr.values[i];
        double pdi = 0.0, mdi = 0.0;
        if (s != 0.0) {
            pdi = plus[i] / s * 100.0;
            mdi = minus[i] / s * 100.0;
        }
        const double sum = pdi + mdi;
        const double d = sum == 0.0 ? 0.0 : std::abs(pdi - mdi) / sum * 100.0;
        ORV_REQUIRE(std::isfinite(pdi) && std::isfinite(mdi) && std::isfinite(sum) && std::isfinite(d),
                    "nonfinite directional index at index {}", i);
        plus[i] = pdi;
        minus[i] = mdi;
        dx.values[i] = d;
    }
    tr.values = {};  // release the scratch before the last buffer is taken
    ChartSeries smoothed = wilder(dx.values, period, period);
    return Adx{{std::move(plus), di_valid}, {std::move(minus), di_valid}, std::move(dx), std::move(smoothed)};
}

}  // namespace orvane::chart
