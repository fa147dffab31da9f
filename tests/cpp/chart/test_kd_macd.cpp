/*
 * Checks kd and macd against small hand-worked inputs and against the ema that macd is expected to
 * match. Results come back as series of values with a first_valid index: slots before it hold 0.0,
 * and an input too short for its periods gives first_valid equal to its length. The error tests
 * pass arguments with several faults at once, so the message that surfaces pins the order of the
 * checks.
 */
#include "core/chart/kd_macd.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/chart/trend_volume.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::chart {
namespace kd_macd_test {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Both smoothings start from 50 and give the new value a weight of 1/3. At index 2 the window
// spans 0 to 10 and the close is 8, so rsv is 80, k is (2*50 + 80)/3 = 60 and d is (2*50 + 60)/3 =
// 160/3.
TEST(Kd, FirstValuesSmoothFromFifty) {
    const std::vector<double> h{10, 10, 10, 10}, l{0, 0, 0, 0}, c{5, 5, 8, 10};
    const Kd r = kd(h, l, c, 3, 3, 3);
    for (const ChartSeries* s : {&r.rsv, &r.k, &r.d}) {
        EXPECT_EQ(s->first_valid, 2u);
        EXPECT_EQ(s->values[0], 0.0);
        EXPECT_EQ(s->values[1], 0.0);
    }
    EXPECT_DOUBLE_EQ(r.rsv.values[2], 80.0);
    EXPECT_DOUBLE_EQ(r.k.values[2], 60.0);
    EXPECT_DOUBLE_EQ(r.d.values[2], 160.0 / 3.0);
    EXPECT_EQ(r.rsv.values[3], 100.0);  // close at the highest high
}

TEST(Kd, FlatBarsStayAtFiftyAndHugeRangesAreHalfScaled) {
    const std::vector<double> flat{4, 4, 4, 4};
    // A window whose high equals its low has no range to divide by, so rsv is 50 there. Smoothing
    // 50 from a start of 50 then leaves k and d at 50.
    const Kd f = kd(flat, flat, flat, 2, 3, 3);
    EXPECT_EQ(f.rsv.values, (std::vector<double>{0, 50, 50, 50}));
    EXPECT_EQ(f.k.values, (std::vector<double>{0, 50, 50, 50}));
    EXPECT_EQ(f.d.values, (std::vector<double>{0, 50, 50, 50}));
    // The range 2e308 exceeds the largest double, about 1.8e308. Halving the operands first keeps
    // the ratio finite: (0.25e308 + 0.5e308) / 1e308 gives 75.
    const Kd huge = kd(std::vector<double>{1e308, 1e308}, std::vector<double>{-1e308, -1e308},
                       std::vector<double>{-1e308, 0.5e308}, 2, 1, 1);
    EXPECT_DOUBLE_EQ(huge.rsv.values[1], 75.0);
    const Kd at_low = kd(std::vector<double>{1e308, 1e308}, std::vector<double>{-1e308, -1e308},
                         std::vector<double>{0.0, -1e308}, 2, 1, 1);
    EXPECT_EQ(at_low.rsv.values[1], 0.0);
    // Four bars cannot fill a window of 5, so first_valid is the input length.
    const Kd short_input = kd(flat, flat, flat, 5, 1, 1);
    EXPECT_EQ(short_input.k.first_valid, 4u);
}

TEST(Kd, ChecksPeriodsThenBars) {
    const std::vector<double> x{1.0}, bad{NaN};
    // The low is NaN as well, yet a zero in the last period is reported first.
    EXPECT_CORE_ERROR((void)kd(x, bad, x, 1, 1, 0), "chart period must be positive");
    EXPECT_CORE_ERROR((void)kd(x, bad, x, 0, 1, 1), "chart period must be positive");
    EXPECT_CORE_ERROR((void)kd(x, bad, x, 1, 1, 1), "nonfinite high/low/close at index 0");
}

std::vector<double> closes(std::size_t n) {
    std::vector<double> v;
    for (std::size_t i = 0; i < n; ++i) v.push_back(50.0 + 4.0 * std::sin(0.2 * static_cast<double>(i)));
    return v;
}

TEST(Macd, LineSignalAndHistogram) {
    const std::vector<double> c = closes(60);
    const Macd m = macd(c, 12, 26, 9);
    // The slow average needs 26 closes, so the line starts at index 25. The signal needs 9 line
    // values and starts at 25 + 9 - 1 = 33; the histogram needs both.
    EXPECT_EQ(m.line.first_valid, 25u);
    EXPECT_EQ(m.signal.first_valid, 33u);
    EXPECT_EQ(m.histogram.first_valid, 33u);
    const ChartSeries fast = ema(c, 12), slow = ema(c, 26);
    std::vector<double> valid_line;
    for (std::size_t j = 25; j < 60; ++j) {
        EXPECT_EQ(m.line.values[j], fast.values[j] - slow.values[j]);
        valid_line.push_back(m.line.values[j]);
    }
    // The signal is seeded from valid line values alone, since the warm-up zeros would drag the
    // seed toward zero. Dropping them shifts its index by 25, hence j - 25 below.
    const ChartSeries sig = ema(valid_line, 9);
    for (std::size_t j = 0; j < 60; ++j) {
        if (j < 25) {
            EXPECT_EQ(m.line.values[j], 0.0);
        }
        if (j < 33) {
            EXPECT_EQ(m.signal.values[j], 0.0);
            EXPECT_EQ(m.histogram.values[j], 0.0);
        } else {
            EXPECT_EQ(m.signal.values[j], sig.values[j - 25]);
            EXPECT_EQ(m.histogram.values[j], m.line.values[j] - sig.values[j - 25]);
        }
    }
}

// Period 1 means a smoothing weight of 2/(1 + 1) = 1, so the signal equals the line exactly.
TEST(Macd, SignalPeriodOneCopiesTheLine) {
    const std::vector<double> c = closes(12);
    const Macd m = macd(c, 2, 5, 1);
    EXPECT_EQ(m.signal.first_valid, 4u);
    for (std::size_t j = 4; j < 12; ++j) {
        EXPECT_EQ(m.signal.values[j], m.line.values[j]);
        EXPECT_EQ(m.histogram.values[j], 0.0);
    }
}

TEST(Macd, ShortInputs) {
    const std::vector<double> c = closes(6);
    const Macd too_short = macd(c, 2, 7, 3);
    EXPECT_EQ(too_short.line.first_valid, 6u);
    EXPECT_EQ(too_short.signal.first_valid, 6u);
    EXPECT_EQ(too_short.line.values, std::vector<double>(6, 0.0));
    // a line but no signal yet
    const Macd line_only = macd(c, 2, 5, 3);
    // The signal would start at 4 + 3 - 1 = 6, which is the length, so it stays zero while the
    // line has values.
    EXPECT_EQ(line_only.line.first_valid, 4u);
    EXPECT_NE(line_only.line.values[5], 0.0);
    EXPECT_EQ(line_only.signal.first_valid, 6u);
    EXPECT_EQ(line_only.signal.values, std::vector<double>(6, 0.0));
    // The largest size_t plus the slow period 2 wraps around to 1. The signal start must still
    // come out as the length 6, not as a small index.
    const Macd saturated = macd(c, 1, 2, static_cast<std::size_t>(-1));
    EXPECT_EQ(saturated.signal.first_valid, 6u);
}

TEST(Macd, PeriodsAreCheckedBeforeCloses) {
    const std::vector<double> bad{1.0, NaN};
    EXPECT_CORE_ERROR((void)macd(bad, 26, 26, 9), "MACD fast period must be less than slow period");
    EXPECT_CORE_ERROR((void)macd(bad, 26, 12, 9), "MACD fast period must be less than slow period");
    // Fast 26 also exceeds slow 12, so positivity is checked before the ordering.
    EXPECT_CORE_ERROR((void)macd(bad, 26, 12, 0), "chart period must be positive");
    EXPECT_CORE_ERROR((void)macd(bad, 12, 26, 9), "nonfinite close at index 1");
    // These closes are finite, but at index 2 the fast average is -1.7e308 and the slow one about
    // 0.57e308, so their difference overflows.
    EXPECT_CORE_ERROR((void)macd(std::vector<double>{1.7e308, 1.7e308, -1.7e308}, 1, 3, 1),
                      "nonfinite MACD line at index 2");
}

TEST(Macd, EveryCloseIsCheckedBeforeTheLine) {
    // the line overflows at index 2, a close is NaN at index 4
    EXPECT_CORE_ERROR((void)macd(std::vector<double>{1.7e308, 1.7e308, -1.7e308, 1.0, NaN}, 1, 3, 1),
                      "nonfinite close at index 4");
}

}  // namespace
}  // namespace orvane::chart
