/*
 * Computes the KD oscillator and MACD as series as long as their input, each with the index of its
 * first valid entry. KD rescans a window of bars for its extremes, then feeds the resulting ratio
 * through two chained recursive averages. MACD first tries a single pass that folds its failures
 * into one flag. If that pass fails, the buffers are cleared and the averages are recomputed one
 * after another, with checks that name the failing index.
 */
#include "core/chart/kd_macd.hpp"

#include <algorithm>
#include <cmath>

#include "core/chart/trend_volume.hpp"
#include "core/error.hpp"

namespace orvane::chart {

Kd kd(std::span<const double> high, std::span<const double> low, std::span<const double> close, std::size_t period,
      std::size_t k_smooth, std::size_t d_smooth) {
    check_period(period);
    check_period(k_smooth);
    check_period(d_smooth);
    check_hlc(high, low, close);
    const std::size_t n = close.size();
    // The period must be at least 1 here, or period - 1 would wrap around. With 5 bars and a
    // period of 9 this is 5, so no entry is valid.
    const std::size_t first_valid = std::min(n, period - 1);
    Kd out{{output_buffer<double>(n), first_valid},
           {output_buffer<double>(n), first_valid},
           {output_buffer<double>(n), first_valid}};
    if (n < period) return out;
    const double a = 1.0 / static_cast<double>(k_smooth);
    const double b = 1.0 / static_cast<double>(d_smooth);
    // Both averages start from 50 and blend in the first bar at once: with both smoothings at 3, a
    // first RSV of 80 gives k = 60 and d = 53.33.
    double k = 50.0, d = 50.0;
    for (std::size_t i = period - 1; i < n; ++i) {
        const std::size_t from = i + 1 - period;
        double hh = high[from], ll = low[from];
        for (std::size_t j = from + 1; j <= i; ++j) {
            hh = std::max(hh, high[j]);
            ll = std::min(ll, low[j]);
        }
        const double range = hh - ll;
        const double c = close[i];
        double rsv;
        // A flat window is handled first because it would divide 0 by 0. With low 10, high 20 and
        // close 15 the ratio below gives 50.
        if (range == 0.0)
            rsv = 50.0;
        else if (c == ll)
            rsv = 0.0;
        else if (c == hh)
            rsv = 100.0;
        else if (std::isfinite(range))
            rsv = (c - ll) / range * 100.0;
        else  // a range beyond the double range, taken at half scale
            rsv = (0.5 * c - 0.5 * ll) / (0.5 * hh - 0.5 * ll) * 100.0;
        ORV_REQUIRE(std::isfinite(rsv), "nonfinite KD RSV at index {}", i);
        k = (1.0 - a) * k + a * rsv;
        // Uses the k just updated, so these two lines cannot be swapped.
        d = (1.0 - b) * d + b * k;
        ORV_REQUIRE(std::isfinite(k) && std::isfinite(d), "nonfinite KD at index {}", i);
        out.rsv.values[i] = rsv;
        out.k.values[i] = k;
        out.d.values[i] = d;
    }
    return out;
}

namespace macd_detail {

// Both averages, the line, the signal and the histogram in one pass over
// the closes (n >= slow period): the same operations on the same values as
// three separate averages, with every check folded into one flag (a
// nonfinite close reaches both averages). False on any failure, which the
// definition then reports in order.
bool macd_one_pass(std::span<const double> close, std::size_t fast_period, std::size_t slow_period,
                   std::size_t signal_period, Macd& out) {
    const std::size_t n = close.size();
    struct Average {
        // Members are initialised in declaration order, so p must stand before alpha and alpha
        // before keep. A period of 9 gives alpha 0.2 and keep 0.8.
        double p, alpha, keep, value = 0.0;
        explicit Average(std::size_t period)
            : p(static_cast<double>(period)), alpha(2.0 / (p + 1.0)), keep(1.0 - alpha) {}
    };
    Average fast(fast_period), slow(slow_period), signal(signal_period);
    const std::size_t line_start = slow_period - 1;
    bool ok = true;
    for (std::size_t t = 0; t < n; ++t) {
        const double c = close[t];
        // an SMA seed, summed term by term, then the exponential updates
        fast.value = t < fast_period ? fast.value + c / fast.p : fast.keep * fast.value + fast.alpha * c;
        slow.value = t < slow_period ? slow.value + c / slow.p : slow.keep * slow.value + slow.alpha * c;
        ok &= std::isfinite(fast.value) && std::isfinite(slow.value);
        if (t < line_start) continue;
        const double line = fast.value - slow.value;
        ok &= std::isfinite(line);
        out.line.values[t] = line;
        const std::size_t q = t - line_start;
        signal.value = q < signal_period ? signal.value + line / signal.p
                                         : signal.keep * signal.value + signal.alpha * line;
        // Until here the seed of the signal is still being summed. With a slow period of 26 and a
        // signal period of 9, the line starts at t = 25 and the first full signal comes at q = 8,
        // t = 33.
        if (q + 1 < signal_period) continue;
        const double histogram = line - signal.value;
        ok &= std::isfinite(signal.value) && std::isfinite(histogram);
        out.signal.values[t] = signal.value;
        out.histogram.values[t] = histogram;
    }
    return ok;
}

}  // namespace macd_detail

Macd macd(std::span<const double> close, std::size_t fast_period, std::size_t slow_period,
          std::size_t signal_period) {
    check_period(fast_period);
    check_period(slow_period);
    check_period(signal_period);
    ORV_REQUIRE(fast_period < slow_period, "MACD fast period must be less than slow period");
    const std::size_t n = close.size();
    // slow + signal - 2, saturating
    const std::size_t signal_valid = saturating_end(slow_period - 1, signal_period);
    const auto check = [&] { check_close(close); };
    Macd out{{output_buffer_for_overwrite_checked(n, check), std::min(n, slow_period - 1)},
             {output_buffer_for_overwrite_checked(n, check), std::min(n, signal_valid)},
             {output_buffer_for_overwrite_checked(n, check), std::min(n, signal_valid)}};
    if (n >= slow_period && macd_detail::macd_one_pass(close, fast_period, slow_period, signal_period, out))
        [[likely]] {
        // the pass writes every entry from first_valid on
        for (ChartSeries* s : {&out.line, &out.signal, &out.histogram})
            std::fill_n(s->values.begin(), s->first_valid, 0.0);
        return out;
    }
    // Reached for a short series or a failed pass. The closes are checked before the
    // recomputation, so that a bad input is reported ahead of a failure in a derived value.
    check_close(close);
    for (ChartSeries* s : {&out.line, &out.signal, &out.histogram}) std::fill(s->values.begin(), s->values.end(), 0.0);
    if (n < slow_period) return out;
    // The fast EMA goes into the line buffer and the slow one into the signal
    // buffer, which is cleared again before the signal is written.
    ChartValues& line = out.line.values;
    ChartValues& signal = out.signal.values;
    detail::ema_into(close, fast_period, line);
    detail::ema_into(close, slow_period, signal);
    const std::size_t line_start = slow_period - 1;
    for (std::size_t j = line_start; j < n; ++j) {
        line[j] = line[j] - signal[j];
        ORV_REQUIRE(std::isfinite(line[j]), "nonfinite MACD line at index {}", j);
    }
    // The fast average starts before the slow one, so its early values must not stay in the line
    // ahead of first_valid.
    std::fill(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(line_start), 0.0);
    std::fill(signal.begin(), signal.end(), 0.0);
    const std::span<const double> valid_line = std::span<const double>(line).subspan(line_start);
    // Seeding from the subspan keeps the cleared prefix out of the signal. The index returned
    // counts from line_start, hence the shift in the loop below.
    const std::size_t first = detail::ema_into(valid_line, signal_period, std::span<double>(signal).subspan(line_start));
    ChartValues& histogram = out.histogram.values;
    for (std::size_t q = first; q < valid_line.size(); ++q) {
        const std::size_t f = line_start + q;
        const double h = line[f] - signal[f];
        ORV_REQUIRE(std::isfinite(signal[f]) && std::isfinite(h), "nonfinite MACD signal or histogram at index {}", f);
        histogram[f] = h;
    }
    return out;
}

}  // namespace orvane::chart
