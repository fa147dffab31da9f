#include "core/chart/vwap_obv.hpp"

#include <cmath>

#include "core/error.hpp"

namespace orvane::chart {

ChartSeries vwap(std::span<const double> price, std::span<const double> volume) {
    check_volume(price, volume);
    const std::size_t n = price.size();
    ChartValues out = output_buffer<double>(n);
    double cumulative = 0.0;
    double w = 0.0;
    std::size_t first = n;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = volume[i];
        if (v > 0.0) {
            const double next = cumulative + v;
            ORV_REQUIRE(std::isfinite(next), "nonfinite cumulative volume at index {}", i);
            const double x = price[i];
            if (cumulative == 0.0) {
                first = i;
                w = x;
            } else {
                // Weighted forms that stay finite for prices near the double
                // range: opposite signs never subtract, and the difference is
                // only scaled by a weight of at most one half.
                const double q = v / next;
                const double r = cumulative / next;
                double head, step;
                if (std::signbit(w) != std::signbit(x)) {
                    head = w * r;
                    step = x * q;
                } else if (q <= 0.5) {
                    head = w;
                    step = (x - w) * q;
                } else {
                    head = x;
                    step = (w - x) * r;
                }
                ORV_REQUIRE(std::isfinite(head) && std::isfinite(step), "nonfinite VWAP arithmetic at index {}", i);
                w = head + step;
                ORV_REQUIRE(std::isfinite(w), "nonfinite VWAP at index {}", i);
            }
            cumulative = next;
        }
        if (i >= first) out[i] = w;
    }
    return {std::move(out), first};
}

ChartSeries obv(std::span<const double> close, std::span<const double> volume) {
    ORV_REQUIRE(close.size() == volume.size(), "chart price/volume lengths differ");
    const std::size_t n = close.size();
    ChartValues out = output_buffer_checked(n, [&] { check_volume(close, volume); });
    // One optimistic pass with every check folded into a flag; on any
    // failure the checks and the sum run again in order to report it.
    bool ok = n == 0 || (std::isfinite(close[0]) && std::isfinite(volume[0]) && volume[0] >= 0.0);
    double total = 0.0;
    for (std::size_t i = 1; i < n; ++i) {
        const double c = close[i], prev = close[i - 1], v = volume[i];
        ok &= std::isfinite(c) & std::isfinite(v) & (v >= 0.0);
        total += prev < c ? v : (prev > c ? -v : 0.0);
        ok &= std::isfinite(total);
        out[i] = total;
    }
    if (ok) [[likely]]
        return {std::move(out), 0};
    check_volume(close, volume);
    total = 0.0;
    for (std::size_t i = 1; i < n; ++i) {
        if (close[i - 1] < close[i])
            total += volume[i];
        else if (close[i - 1] > close[i])
            total -= volume[i];
        ORV_REQUIRE(std::isfinite(total), "nonfinite OBV at index {}", i);
        out[i] = total;
    }
    return {std::move(out), 0};
}

}  // namespace orvane::chart
