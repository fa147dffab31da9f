/*
 * Checks the directional movement indicators and the Wilder smoothing beneath them. Bars give a
 * true range and an up or down movement; these are smoothed, turned into two directional indices
 * and DX, and DX is smoothed again into ADX. The tests compare hand-worked numbers, a step-by-step
 * recomputation and the index at which each series becomes valid. Others pin down zero
 * denominators, periods too long for the data, and overflow, which must raise an error rather than
 * leave infinities in the output.
 */
#include "core/chart/adx.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/chart/true_range_atr.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::chart {
namespace adx_test {

struct Bars {
    std::vector<double> high, low, close;
};

Bars trending(std::size_t n) {
    Bars b;
    for (std::size_t i = 0; i < n; ++i) {
        // The mid changes by 0.5, 3.5, -10 or -7 from one bar to the next and never by zero. High
        // and low move together, so each bar after the first has exactly one nonzero directional
        // movement.
        const double mid = 100.0 + static_cast<double>(i % 7) * 1.5 - static_cast<double>(i % 3);
        b.high.push_back(mid + 1.0);
        b.low.push_back(mid - 1.0);
        b.close.push_back(mid + 0.25);
    }
    return b;
}

TEST(Adx, HandComputedTwoPeriodSystem) {
    // True ranges from bar 1 are 2.5, 2 and 3: the first seed is (2.5 + 2) / 2 = 2.25, then 2.25 +
    // (3 - 2.25) / 2 = 2.625. The upward movements are 2, 0, 2 and the downward ones 0, 1, 0.
    const Bars b{{10, 12, 11, 13}, {9, 10, 9, 11}, {9.5, 11, 10, 12}};
    const Adx r = adx(b.high, b.low, b.close, 2);
    EXPECT_EQ(r.plus_di.first_valid, 2u);
    EXPECT_EQ(r.minus_di.first_valid, 2u);
    EXPECT_EQ(r.dx.first_valid, 2u);
    EXPECT_EQ(r.adx.first_valid, 3u);
    // smoothed TR 2.25, 2.625; +DM 1, 1.5; -DM 0.5, 0.25
    EXPECT_DOUBLE_EQ(r.plus_di.values[2], 1.0 / 2.25 * 100.0);
    EXPECT_DOUBLE_EQ(r.minus_di.values[2], 0.5 / 2.25 * 100.0);
    // The smoothed range cancels out of DX, leaving (1 - 0.5) / (1 + 0.5), or one third. The next
    // bar gives (1.5 - 0.25) / (1.5 + 0.25) = 5/7.
    EXPECT_DOUBLE_EQ(r.dx.values[2], 100.0 / 3.0);
    EXPECT_DOUBLE_EQ(r.plus_di.values[3], 1.5 / 2.625 * 100.0);
    EXPECT_DOUBLE_EQ(r.dx.values[3], 500.0 / 7.0);
    EXPECT_DOUBLE_EQ(r.adx.values[3], (100.0 / 3.0 + 500.0 / 7.0) / 2.0);
    // Entries before first_valid are zero fillers. A zero can also be a real result, so a reader
    // has to go by first_valid and not by the value.
    for (const ChartSeries* s : {&r.plus_di, &r.minus_di, &r.dx, &r.adx})
        for (std::size_t i = 0; i < s->first_valid; ++i) EXPECT_EQ(s->values[i], 0.0);
}

TEST(Adx, FirstValidIndices) {
    const Bars b = trending(40);
    for (std::size_t p : {1u, 3u, 14u}) {
        const Adx r = adx(b.high, b.low, b.close, p);
        EXPECT_EQ(r.plus_di.first_valid, p);
        EXPECT_EQ(r.minus_di.first_valid, p);
        EXPECT_EQ(r.dx.first_valid, p);
        // DX starts at index p and its smoothing needs p values, from p to 2p - 1. For p = 14 that
        // is index 27, which fits in the 40 bars.
        EXPECT_EQ(r.adx.first_valid, 2 * p - 1);
        EXPECT_NE(r.adx.values[2 * p - 1], 0.0);
    }
    // too few bars: four all-zero series valid from the length
    for (std::size_t p : {5u, 6u}) {
        // Five bars end at index 4, while a period of 5 would give its first value at index 5.
        const Bars s = trending(5);
        const Adx r = adx(s.high, s.low, s.close, p);
        for (const ChartSeries* x : {&r.plus_di, &r.minus_di, &r.dx, &r.adx}) {
            EXPECT_EQ(x->first_valid, 5u);
            EXPECT_EQ(x->values, chart::ChartValues(5, 0.0));
        }
    }
}

TEST(Adx, EqualsTheStepByStepDefinition) {
    // true range, movements, three Wilder smoothings from bar 1, the
    // indices, then DX smoothed from index period: compared bit for bit
    const Bars b = trending(300);
    const std::size_t n = b.close.size();
    // The long periods test the edges of 300 bars: 150 puts the first ADX value on the last bar,
    // index 299, and 299 leaves one directional value and no ADX at all.
    for (std::size_t p : {1u, 2u, 14u, 150u, 299u}) {
        const ChartSeries tr = true_range(b.high, b.low, b.close);
        std::vector<double> plus(n, 0.0), minus(n, 0.0);
        for (std::size_t i = 1; i < n; ++i) {
            const double up = b.high[i] - b.high[i - 1], down = b.low[i - 1] - b.low[i];
            // Both comparisons are strict, so equal movements up and down count for neither side.
            if (up > 0.0 && up > down) plus[i] = up;
            else if (down > 0.0 && down > up) minus[i] = down;
        }
        // Smoothing starts at 1 because bar 0 has no predecessor to measure a movement from.
        const ChartSeries st = wilder(tr.values, p, 1), sp = wilder(plus, p, 1), sm = wilder(minus, p, 1);
        std::vector<double> pdi(n, 0.0), mdi(n, 0.0), dx(n, 0.0);
        for (std::size_t i = p; i < n; ++i) {
            // With no range the indices stay at zero instead of dividing by zero.
            if (st.values[i] != 0.0) {
                pdi[i] = sp.values[i] / st.values[i] * 100.0;
                mdi[i] = sm.values[i] / st.values[i] * 100.0;
            }
            const double sum = pdi[i] + mdi[i];
            dx[i] = sum == 0.0 ? 0.0 : std::abs(pdi[i] - mdi[i]) / sum * 100.0;
        }
        // Starting at p keeps the zero fillers before the first real DX out of the seed, which
        // they would pull down.
        const ChartSeries smoothed = wilder(dx, p, p);
        const Adx r = adx(b.high, b.low, b.close, p);
        // Exact comparison means that even a reordering such as multiplying by 100 before dividing
        // could break this through rounding.
        EXPECT_EQ(r.plus_di.values, pdi) << p;
        EXPECT_EQ(r.minus_di.values, mdi) << p;
        EXPECT_EQ(r.dx.values, dx) << p;
        EXPECT_EQ(r.adx.values, smoothed.values) << p;
        EXPECT_EQ(r.adx.first_valid, smoothed.first_valid) << p;
    }
}

TEST(Adx, PeriodOneSmoothsNothing) {
    const Bars b{{10, 12, 11}, {9, 10, 9}, {9.5, 11, 10}};
    const Adx r = adx(b.high, b.low, b.close, 1);
    // With period 1 each index uses its own bar: 2 / 2.5 is 80 at bar 1, and 1 / 2 is 50 at bar 2.
    EXPECT_DOUBLE_EQ(r.plus_di.values[1], 2.0 / 2.5 * 100.0);
    EXPECT_DOUBLE_EQ(r.minus_di.values[2], 1.0 / 2.0 * 100.0);
    EXPECT_EQ(r.adx.values[1], r.dx.values[1]);
    EXPECT_EQ(r.adx.values[2], r.dx.values[2]);
}

TEST(Adx, EqualMovementsAndAFlatRangeGiveZeros) {
    // up = down = 1 at bar 1: neither movement counts
    const Bars equal{{10, 11}, {9, 8}, {9.5, 9.5}};
    // The true range here is 3, so the zeros come from the movements. DX then meets a zero sum,
    // which must give 0 and not NaN.
    const Adx r = adx(equal.high, equal.low, equal.close, 1);
    EXPECT_EQ(r.plus_di.values[1], 0.0);
    EXPECT_EQ(r.minus_di.values[1], 0.0);
    EXPECT_EQ(r.dx.values[1], 0.0);
    // identical flat bars: zero smoothed true range
    const Bars flat{{5, 5, 5}, {5, 5, 5}, {5, 5, 5}};
    const Adx f = adx(flat.high, flat.low, flat.close, 1);
    EXPECT_EQ(f.plus_di.values, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(f.dx.values, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(f.adx.values, (std::vector<double>{0, 0, 0}));
}

// The overflow cases use a period of 5 on two bars, which could yield no value anyway. They still
// have to fail, so the checks cover bars that never reach the output.
TEST(Adx, Failures) {
    const Bars b{{10, 12}, {9, 10}, {9.5, 11}};
    EXPECT_CORE_ERROR((void)adx(b.high, b.low, b.close, 0), "chart period must be positive");
    EXPECT_CORE_ERROR((void)adx(b.high, std::vector<double>{9}, b.close, 1), "chart high/low/close lengths differ");
    // the movement overflows inside the warm-up range
    EXPECT_CORE_ERROR((void)adx(std::vector<double>{1e308, 1e308}, std::vector<double>{1e308, -1e308},
                                std::vector<double>{1e308, 0.0}, 5),
                      "nonfinite true range at index 1");
    // every true-range difference is finite, the fall of the high is not
    EXPECT_CORE_ERROR((void)adx(std::vector<double>{1e308, -1e308}, std::vector<double>{0.0, -1e308},
                                std::vector<double>{0.0, -1e308}, 5),
                      "nonfinite directional movement at index 1");
}

TEST(Wilder, SeedFromStartThenIncrementalSmoothing) {
    const std::vector<double> v{100.0, 1.0, 2.0, 3.0, 5.0};
    // The seed is the mean of indices 1 to 3, which is 2; the 100 at index 0 lies before the start
    // and is ignored. The next value adds a third of the distance to 5, giving 3.
    const ChartSeries w = wilder(v, 3, 1);
    EXPECT_EQ(w.first_valid, 3u);
    EXPECT_EQ(w.values[0], 0.0);
    EXPECT_DOUBLE_EQ(w.values[3], 2.0);
    EXPECT_DOUBLE_EQ(w.values[4], 2.0 + (5.0 - 2.0) / 3.0);
    // A seed from index 3 would need data up to index 5, one past the end, so the series is all
    // zeros and valid from its length.
    const ChartSeries none = wilder(v, 3, 3);
    EXPECT_EQ(none.first_valid, 5u);
    EXPECT_EQ(none.values, std::vector<double>(5, 0.0));
    // The largest size_t plus the start would wrap around to 1, so the length check must not be
    // fooled by that sum.
    const ChartSeries beyond = wilder(v, static_cast<std::size_t>(-1), 2);
    EXPECT_EQ(beyond.first_valid, 5u);
    // The two values add up to zero, yet the seed fails. That fits a running mean, whose step
    // takes the difference of the two and overflows.
    EXPECT_CORE_ERROR((void)wilder(std::vector<double>{1.7e308, -1.7e308}, 2, 0), "nonfinite Wilder seed");
    EXPECT_CORE_ERROR((void)wilder(std::vector<double>{-1.7e308, 1.7e308, -1.7e308}, 2, 1),
                      "nonfinite Wilder seed");
    // Two equal values have a finite running mean although their sum would overflow. The failure
    // comes one bar later, when the difference to 1.7e308 is taken.
    EXPECT_CORE_ERROR((void)wilder(std::vector<double>{-1.7e308, -1.7e308, 1.7e308}, 2, 0),
                      "nonfinite Wilder value at index 2");
}

TEST(Adx, EveryBarIsCheckedBeforeAnyArithmetic) {
    // Bar 1 has a range that overflows and bar 3 a close above its high. The later bar is reported
    // first, so validation of all bars runs ahead of the true range.
    const std::vector<double> h{1.0, 1e308, 1.0, 1.0}, l{0.0, -1e308, 0.0, 0.0}, c{0.5, 0.5, 0.5, 2.0};
    EXPECT_CORE_ERROR((void)adx(h, l, c, 2), "invalid high/low/close at index 3");
    std::vector<double> fixed = c;
    // With the close back inside its bar, the overflow at bar 1 comes to light.
    fixed[3] = 0.5;
    EXPECT_CORE_ERROR((void)adx(h, l, fixed, 2), "nonfinite true range at index 1");
}

}  // namespace
}  // namespace orvane::chart
