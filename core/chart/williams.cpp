#include "core/chart/williams.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

#include "core/error.hpp"

namespace orvane::chart {

namespace williams_detail {

// The storage of the two monotone queues of bar indices: rings of
// min(n, period) slots each, as a sliding-window extremum never needs more.
struct Windows {
    std::vector<std::size_t> highest;
    std::vector<std::size_t> lowest;
};

Windows make_windows(std::size_t capacity) {
    try {
        return Windows{std::vector<std::size_t>(capacity), std::vector<std::size_t>(capacity)};
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    ORV_FAIL("Williams R window allocation failed");
}

// One pass over the bars. In order (Report), over checked bars, failures
// are reported as met; otherwise the bar checks run on the way and every
// failure only clears the returned flag, for the in-order pass to report.
template <bool Report>
bool williams_pass(std::span<const double> high, std::span<const double> low, std::span<const double> close,
                   std::size_t period, std::vector<double>& out) {
    const std::size_t n = close.size();
    const std::size_t capacity = std::min(n, period);
    Windows windows = make_windows(capacity);
    // The queues' heads and lengths are plain locals, so that the stores of
    // indices into the rings cannot be taken to change them.
    std::size_t* const hq = windows.highest.data();
    std::size_t* const lq = windows.lowest.data();
    std::size_t h_head = 0, h_len = 0, l_head = 0, l_len = 0;
    // positions stay below twice the capacity
    const auto wrap = [capacity](std::size_t pos) { return pos >= capacity ? pos - capacity : pos; };
    bool ok = true;
    for (std::size_t i = 0; i < n; ++i) {
        if constexpr (!Report) ok &= valid_bar(high[i], low[i], close[i]);
        const std::size_t window_start = i + 1 >= period ? i + 1 - period : 0;
        while (h_len > 0 && hq[h_head] < window_start) {
            h_head = wrap(h_head + 1);
            --h_len;
        }
        while (l_len > 0 && lq[l_head] < window_start) {
            l_head = wrap(l_head + 1);
            --l_len;
        }
        while (h_len > 0 && high[hq[wrap(h_head + h_len - 1)]] <= high[i]) --h_len;
        hq[wrap(h_head + h_len)] = i;
        ++h_len;
        while (l_len > 0 && low[lq[wrap(l_head + l_len - 1)]] >= low[i]) --l_len;
        lq[wrap(l_head + l_len)] = i;
        ++l_len;
        const double h = high[hq[h_head]];
        const double l = low[lq[l_head]];
        const double range = h - l;
        const double gap = h - close[i];
        // checked on warm-up bars too
        const bool finite_differences = std::isfinite(range) && std::isfinite(gap);
        if constexpr (Report)
            ORV_REQUIRE(finite_differences, "nonfinite Williams R difference at index {}", i);
        else
            ok &= finite_differences;
        if (i + 1 >= period) {
            const double r = range == 0.0 ? -50.0 : gap / range * -100.0;
            const bool valid = std::isfinite(r) && r >= -100.0 && r <= 0.0;
            if constexpr (Report)
                ORV_REQUIRE(valid, "invalid Williams R output at index {}", i);
            else
                ok &= valid;
            out[i] = r;
        }
    }
    return ok;
}

}  // namespace williams_detail

ChartSeries williams_r(std::span<const double> high, std::span<const double> low, std::span<const double> close,
                       std::size_t period) {
    namespace d = williams_detail;
    check_period(period);
    check_hlc_lengths(high, low, close);
    const std::size_t n = close.size();
    std::vector<double> out = output_buffer<double>(n);
    if (!d::williams_pass<false>(high, low, close, period, out)) [[unlikely]] {
        check_hlc(high, low, close);
        d::williams_pass<true>(high, low, close, period, out);
    }
    return {std::move(out), std::min(n, period - 1)};
}

}  // namespace orvane::chart
