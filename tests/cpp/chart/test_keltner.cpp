/*
 * Checks keltner_channels by rebuilding its three series from the separate ema and atr functions
 * and comparing them exactly. The center is the EMA of the closes, and the bands lie a multiple of
 * the ATR above and below it. The series share one warm-up, and the last test fixes the order in
 * which bad arguments and overflows are reported.
 */
#include "core/chart/keltner.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/chart/trend_volume.hpp"
#include "core/chart/true_range_atr.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::chart {
namespace keltner_test {

struct Bars {
    std::vector<double> high, low, close;
};

Bars bars(std::size_t n) {
    Bars b;
    for (std::size_t i = 0; i < n; ++i) {
        const double mid = 20.0 + 3.0 * std::cos(0.4 * static_cast<double>(i));
        // The i % 3 term varies the bar's height, so the ATR is not built from one constant range.
        // The close at mid + 0.2 stays between low and high.
        b.high.push_back(mid + 0.5 + 0.1 * static_cast<double>(i % 3));
        b.low.push_back(mid - 0.6);
        b.close.push_back(mid + 0.2);
    }
    return b;
}

TEST(Keltner, SharedWarmUpAtTheLaterOfEmaAndAtr) {
    const Bars b = bars(30);
    const KeltnerChannels k = keltner_channels(b.high, b.low, b.close, 20, 10, 2.0);
    const ChartSeries e = ema(b.close, 20);
    const ChartSeries a = atr(b.high, b.low, b.close, 10);
    for (const ChartSeries* s : {&k.center, &k.upper, &k.lower}) {
        // EMA 20 is ready at index 19 and ATR 10 at index 9; the later one decides for the three
        // series.
        EXPECT_EQ(s->first_valid, 19u);
        for (std::size_t i = 0; i < 19; ++i) EXPECT_EQ(s->values[i], 0.0);
    }
    for (std::size_t i = 19; i < 30; ++i) {
        EXPECT_EQ(k.center.values[i], e.values[i]);
        EXPECT_EQ(k.upper.values[i], 2.0 * a.values[i] + e.values[i]);
        EXPECT_EQ(k.lower.values[i], e.values[i] - 2.0 * a.values[i]);
    }
    // the ATR may be the later one
    const KeltnerChannels late_atr = keltner_channels(b.high, b.low, b.close, 3, 12, 1.0);
    // ATR 12 is ready at index 11. The EMA of 3 exists from index 2, but the center is still held
    // at zero until the bands can be drawn.
    EXPECT_EQ(late_atr.center.first_valid, 11u);
    EXPECT_EQ(late_atr.center.values[10], 0.0);
    // An EMA of 40 cannot start within 30 bars, so the bands stay zero although the ATR could be
    // computed.
    const KeltnerChannels none = keltner_channels(b.high, b.low, b.close, 40, 10, 1.0);
    EXPECT_EQ(none.lower.first_valid, 30u);
    EXPECT_EQ(none.upper.values, chart::ChartValues(30, 0.0));
}

TEST(Keltner, CheckOrder) {
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    const Bars b = bars(5);
    const std::vector<double> short_low{1.0};
    // The calls down to the length error keep the mismatched low and remove one earlier fault at a
    // time: periods come first, then the multiplier, then the lengths.
    EXPECT_CORE_ERROR((void)keltner_channels(b.high, short_low, b.close, 3, 0, NaN), "chart period must be positive");
    EXPECT_CORE_ERROR((void)keltner_channels(b.high, short_low, b.close, 0, 3, NaN), "chart period must be positive");
    EXPECT_CORE_ERROR((void)keltner_channels(b.high, short_low, b.close, 3, 3, -1.0),
                      "Keltner multiplier must be finite and nonnegative");
    EXPECT_CORE_ERROR((void)keltner_channels(b.high, short_low, b.close, 3, 3, 1.0),
                      "chart high/low/close lengths differ");
    // Negative zero passes the nonnegative check and collapses the bands onto the center.
    const KeltnerChannels zero = keltner_channels(b.high, b.low, b.close, 3, 3, -0.0);
    EXPECT_EQ(zero.upper.values, zero.center.values);
    const std::vector<double> big{1.7e308, 1.7e308, 1.7e308};
    const std::vector<double> low{1.6e308, 1.6e308, 1.6e308};
    // The bar range is 1e307, so 100 times the ATR is 1e309 and the offset itself overflows. With
    // multiplier 1 the offset is finite, but 1.7e308 + 0.1e308 passes the largest double, so the
    // band is what fails.
    EXPECT_CORE_ERROR((void)keltner_channels(big, low, big, 1, 1, 100.0), "nonfinite Keltner offset at index 0");
    EXPECT_CORE_ERROR((void)keltner_channels(big, low, big, 1, 1, 1.0), "nonfinite Keltner band at index 0");
}

}  // namespace
}  // namespace orvane::chart
