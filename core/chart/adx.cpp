#include "core/chart/adx.hpp"

#include <algorithm>
#include <cmath>

#include "core/chart/true_range_atr.hpp"
#include "core/error.hpp"

namespace orvane::chart {

namespace detail {

std::size_t wilder_in_place(ChartValues& values, std::size_t period, std::size_t start) {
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

namespace adx_detail {

// +DM and -DM of bars 1 .. n-1 into zeroed buffers; equal movements count
// for neither.
void directional_movements(std::span<const double> high, std::span<const double> low, ChartValues& plus,
                           ChartValues& minus) {
    for (std::size_t i = 1; i < plus.size(); ++i) {
        const double up = high[i] - high[i - 1];
        const double down = low[i - 1] - low[i];
        ORV_REQUIRE(std::isfinite(up) && std::isfinite(down), "nonfinite directional movement at index {}", i);
        if (up > 0.0 && up > down)
            plus[i] = up;
        else if (down > 0.0 && down > up)
            minus[i] = down;
    }
}

// The definition step by step: each smoothing over the whole series in turn.
// It reports every failure in the documented order.
Adx adx_in_order(std::span<const double> high, std::span<const double> low, std::span<const double> close,
                 std::size_t period) {
    ChartSeries tr = true_range(high, low, close);
    const std::size_t n = close.size();
    ChartValues plus = output_buffer<double>(n);
    ChartValues minus = output_buffer<double>(n);
    directional_movements(high, low, plus, minus);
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


// The whole system in one pass over the bars (period < n): the checks,
// true range, movements, the three smoothings, the indices and the
// smoothing of DX, bar by bar: the same operations on the same values, with
// every check folded into one flag. +DI and -DI are written into `plus` and
// `minus`. False on any failure, which adx_in_order then reports.
bool adx_one_pass(std::span<const double> high, std::span<const double> low, std::span<const double> close,
                  std::size_t period, ChartValues& plus, ChartValues& minus, ChartValues& dx,
                  ChartValues& adx) {
    const std::size_t n = close.size();
    bool ok = valid_bar(high[0], low[0], close[0]);
    // the true range and movements of bar i >= 1
    double tr = 0.0, up_move = 0.0, down_move = 0.0;
    auto bar = [&](std::size_t i) {
        ok &= valid_bar(high[i], low[i], close[i]);
        ok &= detail::bar_true_range(high, low, close, i, tr);
        const double up = high[i] - high[i - 1];
        const double down = low[i - 1] - low[i];
        ok &= std::isfinite(up) && std::isfinite(down);
        const bool rise = up > 0.0 && up > down;
        up_move = rise ? up : 0.0;
        down_move = !rise && down > 0.0 && down > up ? down : 0.0;
    };
    double st = 0.0, sp = 0.0, sm = 0.0, k = 0.0;
    for (std::size_t i = 1; i <= period; ++i) {
        bar(i);
        k += 1.0;
        st = st + (tr - st) / k;
        sp = sp + (up_move - sp) / k;
        sm = sm + (down_move - sm) / k;
        ok &= std::isfinite(st) && std::isfinite(sp) && std::isfinite(sm);
    }
    const double p = static_cast<double>(period);
    const std::size_t adx_seed_at = saturating_end(period, period);
    double ax = 0.0, ak = 0.0;
    for (std::size_t i = period; i < n; ++i) {
        if (i > period) {
            bar(i);
            if (period == 1) {
                st = tr;
                sp = up_move;
                sm = down_move;
            } else {
                st = st + (tr - st) / p;
                sp = sp + (up_move - sp) / p;
                sm = sm + (down_move - sm) / p;
            }
            ok &= std::isfinite(st) && std::isfinite(sp) && std::isfinite(sm);
        }
        double pdi = 0.0, mdi = 0.0;
        if (st != 0.0) {
            pdi = sp / st * 100.0;
            mdi = sm / st * 100.0;
        }
        const double sum = pdi + mdi;
        const double d = sum == 0.0 ? 0.0 : std::abs(pdi - mdi) / sum * 100.0;
        ok &= std::isfinite(pdi) && std::isfinite(mdi) && std::isfinite(sum) && std::isfinite(d);
        plus[i] = pdi;
        minus[i] = mdi;
        dx[i] = d;
        if (i <= adx_seed_at) {
            ak += 1.0;
            ax = ax + (d - ax) / ak;
        } else {
            ax = period == 1 ? d : ax + (d - ax) / p;
        }
        ok &= std::isfinite(ax);
        if (i >= adx_seed_at) adx[i] = ax;
    }
    return ok;
}

}  // namespace adx_detail

Adx adx(std::span<const double> high, std::span<const double> low, std::span<const double> close,
        std::size_t period) {
    namespace d = adx_detail;
    check_period(period);
    check_hlc_lengths(high, low, close);
    const std::size_t n = close.size();
    if (period >= n) return d::adx_in_order(high, low, close, period);
    try {
        ChartValues plus = output_buffer<double>(n);
        ChartValues minus = output_buffer<double>(n);
        ChartSeries dx = ChartSeries::zeroed(n, period);
        ChartSeries smoothed = ChartSeries::zeroed(n, saturating_end(period, period));
        if (d::adx_one_pass(high, low, close, period, plus, minus, dx.values, smoothed.values)) [[likely]]
            return Adx{{std::move(plus), period}, {std::move(minus), period}, std::move(dx), std::move(smoothed)};
    } catch (const CoreError&) {
        // an output could not be reserved: the definition reports it in order
    }
    return d::adx_in_order(high, low, close, period);
}

}  // namespace orvane::chart
