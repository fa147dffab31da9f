#include "core/chart/williams.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

#include "core/error.hpp"

namespace orvane::chart {

namespace williams_detail {

// Window extrema in linear time without data-dependent branches (van Herk;
// Gil and Werman): cut the bars into blocks of `period`; a window either is
// one block or spans the tail of one block and the head of the next, so its
// maximum is the larger of a suffix maximum of the earlier block and a
// running prefix maximum of the current one (minima alike). Only the
// suffixes of the block just finished are stored: min(n, period) values
// for the highs and as many for the lows. The extrema are the same values a
// monotone queue would hold at its front.
struct Windows {
    std::vector<double> highest;  // suffix maxima of the highs of the last block
    std::vector<double> lowest;   // suffix minima of its lows
};

Windows make_windows(std::size_t capacity) {
    try {
        return Windows{std::vector<double>(capacity), std::vector<double>(capacity)};
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    ORV_FAIL("Williams R window allocation failed");
}

// Of two equal extremes the later bar's wins, as at the front of a monotone
// queue that drops entries equal to the new one: with 0.0 and -0.0 in a
// window the sign of a zero result depends on it.
inline double later_max(double earlier, double later) noexcept { return earlier > later ? earlier : later; }
inline double later_min(double earlier, double later) noexcept { return earlier < later ? earlier : later; }

// One pass over the bars. In order (Report), over checked bars, failures
// are reported as met; otherwise the bar checks run on the way and every
// failure only clears the returned flag, for the in-order pass to report.
template <bool Report>
bool williams_pass(std::span<const double> high, std::span<const double> low, std::span<const double> close,
                   std::size_t period, ChartValues& out) {
    const std::size_t n = close.size();
    Windows windows = make_windows(std::min(n, period));
    double* const suffix_high = windows.highest.data();
    double* const suffix_low = windows.lowest.data();
    double prefix_high = 0.0, prefix_low = 0.0;
    std::size_t offset = 0;  // i's position in its block
    bool ok = true;
    for (std::size_t i = 0; i < n; ++i) {
        if constexpr (!Report) ok &= valid_bar(high[i], low[i], close[i]);
        if (offset == 0) {
            if (i >= period) {
                double a = high[i - 1], b = low[i - 1];
                for (std::size_t k = period; k-- > 0;) {
                    a = later_max(high[i - period + k], a);
                    b = later_min(low[i - period + k], b);
                    suffix_high[k] = a;
                    suffix_low[k] = b;
                }
            }
            prefix_high = high[i];
            prefix_low = low[i];
        } else {
            prefix_high = later_max(prefix_high, high[i]);
            prefix_low = later_min(prefix_low, low[i]);
        }
        double h = prefix_high, l = prefix_low;
        // a full window starting inside the previous block
        if (i + 1 >= period && offset + 1 != period) {
            h = later_max(suffix_high[offset + 1], h);
            l = later_min(suffix_low[offset + 1], l);
        }
        if (++offset == period) offset = 0;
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
    const auto check = [&] { check_hlc(high, low, close); };
    ChartValues out = output_buffer_checked(n, check);
    bool ok;
    try {
        ok = d::williams_pass<false>(high, low, close, period, out);
    } catch (const CoreError&) {  // the windows could not be reserved
        check();
        throw;
    }
    if (!ok) [[unlikely]] {
        check();
        d::williams_pass<true>(high, low, close, period, out);
    }
    return {std::move(out), std::min(n, period - 1)};
}

}  // namespace orvane::chart
