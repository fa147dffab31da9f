/*
 * Checks the true range of high/low/close bars and the average true range built on it. Small
 * hand-worked series fix the values, a 500-bar synthetic series is compared with a reference
 * recurrence computed in the test, and failing inputs fix the order of the error checks. The
 * average must accept and reject bars exactly as the true range does, so several cases feed the
 * same bad series to both functions.
 */
#include "core/chart/true_range_atr.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/cpp/test_support.hpp"

namespace orvane::chart {
namespace true_range_atr_test {

// The range is the largest of high - low, |high - previous close| and |low - previous close|. Bar
// 1 gives max(1, 3, 2) = 3, while bar 0 has no previous close and gives 10.5 - 9 = 1.5.
TEST(TrueRange, FirstBarIsHighMinusLowThenGapAware) {
    // a gap up: close 10, next bar high 13, low 12
    const ChartSeries tr = true_range(std::vector<double>{10.5, 13.0, 12.5}, std::vector<double>{9.0, 12.0, 11.0},
                                      std::vector<double>{10.0, 12.5, 11.5});
    EXPECT_EQ(tr.values, (std::vector<double>{1.5, 3.0, 1.5}));
    EXPECT_EQ(tr.first_valid, 0u);
    // a gap down measured from the low
    const ChartSeries down =
        true_range(std::vector<double>{10.0, 8.0}, std::vector<double>{9.0, 7.5}, std::vector<double>{10.0, 7.5});
    // The previous close is 10, so the low is 2.5 away, the high only 2, and the bar's own height
    // is 0.5.
    EXPECT_EQ(down.values[1], 2.5);
    EXPECT_TRUE(true_range({}, {}, {}).values.empty());
}

TEST(TrueRange, OverflowingDifferencesAreReported) {
    EXPECT_CORE_ERROR((void)true_range(std::vector<double>{1e308}, std::vector<double>{-1e308},
                                       std::vector<double>{0.0}),
                      "nonfinite true range at index 0");
    // Bar 1's own height, 1 + 1e308, is still finite; it is the distance from its low to the
    // previous close, 2e308, that exceeds the double range.
    EXPECT_CORE_ERROR((void)true_range(std::vector<double>{1e308, 1.0}, std::vector<double>{1e308, -1e308},
                                       std::vector<double>{1e308, 0.0}),
                      "nonfinite true range at index 1");
    EXPECT_CORE_ERROR((void)true_range(std::vector<double>{1.0}, std::vector<double>{1.0}, std::vector<double>{2.0}),
                      "invalid high/low/close at index 0");
}

TEST(Atr, PeriodOneIsTheTrueRange) {
    const std::vector<double> h{10.5, 13.0, 12.5, 12.0}, l{9.0, 12.0, 11.0, 10.0}, c{10.0, 12.5, 11.5, 11.0};
    const ChartSeries a = atr(h, l, c, 1);
    const ChartSeries tr = true_range(h, l, c);
    EXPECT_EQ(a.values, tr.values);
    EXPECT_EQ(a.first_valid, 0u);
}

// The seed (1.5 + 3 + 1.5) / 3 = 2 lands on index 2, the last bar of the first window. The next
// value is 2 + (2 - 2) / 3 = 2, and the indices before the seed hold 0.0.
TEST(Atr, SeedIsTheMeanOfTheFirstTrueRangesThenWilderSmoothing) {
    const std::vector<double> h{10.5, 13.0, 12.5, 12.0}, l{9.0, 12.0, 11.0, 10.0}, c{10.0, 12.5, 11.5, 11.0};
    // true ranges 1.5, 3, 1.5, 2
    const ChartSeries a = atr(h, l, c, 3);
    EXPECT_EQ(a.first_valid, 2u);
    EXPECT_EQ(a.values[0], 0.0);
    EXPECT_EQ(a.values[1], 0.0);
    EXPECT_DOUBLE_EQ(a.values[2], 2.0);
    EXPECT_DOUBLE_EQ(a.values[3], 2.0);
    // Four bars cannot fill a period of 5, so the values stay 0.0 and first_valid equals the
    // series length.
    const ChartSeries short_input = atr(h, l, c, 5);
    EXPECT_EQ(short_input.values, (std::vector<double>(4, 0.0)));
    EXPECT_EQ(short_input.first_valid, 4u);
}

TEST(Atr, EqualsIncrementalSeedThenWilderStepsBitForBit) {
    std::vector<double> h, l, c;
    for (int i = 0; i < 500; ++i) {
        const double mid = 50.0 + 10.0 * std::sin(0.05 * i) + 0.3 * (i % 7);
        // The high is at least 0.7 above mid and the low at least 0.4 below it, while the close
        // stays within 0.2, so each generated bar passes the high/low/close check.
        h.push_back(mid + 0.7 + 0.1 * (i % 3));
        l.push_back(mid - 0.4 - 0.05 * (i % 5));
        c.push_back(mid + 0.1 * ((i % 9) - 4) * 0.5);
    }
    const ChartSeries tr = true_range(h, l, c);
    // With 500 bars, period 499 leaves room for a single smoothing step and period 500 yields only
    // the seed, on the last bar.
    for (std::size_t p : {2u, 14u, 499u, 500u}) {
        std::vector<double> expected(h.size(), 0.0);
        double m = 0.0;
        // A running mean, not a sum divided by p: the two can differ in the last bits, and the
        // comparison below is exact.
        for (std::size_t k = 1; k <= p; ++k) m = m + (tr.values[k - 1] - m) / static_cast<double>(k);
        expected[p - 1] = m;
        for (std::size_t j = p; j < h.size(); ++j) expected[j] = m = m + (tr.values[j] - m) / static_cast<double>(p);
        const ChartSeries a = atr(h, l, c, p);
        EXPECT_EQ(a.values, expected) << p;
        EXPECT_EQ(a.first_valid, p - 1);
    }
}

TEST(Atr, TrueRangeFailuresComeBeforeSmoothing) {
    // the overflow is at the last bar, after the seed window
    EXPECT_CORE_ERROR((void)atr(std::vector<double>{1.0, 1.0, 1e308}, std::vector<double>{0.0, 0.0, -1e308},
                                std::vector<double>{0.5, 0.5, 0.0}, 2),
                      "nonfinite true range at index 2");
    EXPECT_CORE_ERROR((void)atr(std::vector<double>{1e308, 1.0, 1.0}, std::vector<double>{-1e308, 0.0, 0.0},
                                std::vector<double>{0.0, 0.5, 0.5}, 2),
                      "nonfinite true range at index 0");
    // One bar can never fill a period of 5, yet its overflowing range is still reported.
    EXPECT_CORE_ERROR((void)atr(std::vector<double>{1e308}, std::vector<double>{-1e308}, std::vector<double>{0.0}, 5),
                      "nonfinite true range at index 0");
}

TEST(Atr, PeriodThenBarsThenArithmetic) {
    const std::vector<double> bad{1.0, 2.0};
    // The lengths differ here as well, so the message shows that the period is checked first.
    EXPECT_CORE_ERROR((void)atr(bad, std::vector<double>{1.0}, bad, 0), "chart period must be positive");
    EXPECT_CORE_ERROR((void)atr(bad, std::vector<double>{1.0}, bad, 2), "chart high/low/close lengths differ");
}

TEST(TrueRange, EveryBarIsCheckedBeforeAnyRange) {
    // bar 1's range overflows, bar 3's close lies above its high
    const std::vector<double> h{1.0, 1e308, 1.0, 1.0}, l{0.0, -1e308, 0.0, 0.0}, c{0.5, 0.0, 0.5, 2.0};
    EXPECT_CORE_ERROR((void)true_range(h, l, c), "invalid high/low/close at index 3");
    EXPECT_CORE_ERROR((void)atr(h, l, c, 2), "invalid high/low/close at index 3");
    std::vector<double> fixed = c;
    fixed[3] = 0.5;
    // With the close repaired the overflow at bar 1 surfaces, which shows that it was present all
    // along and merely reported later.
    EXPECT_CORE_ERROR((void)true_range(h, l, fixed), "nonfinite true range at index 1");
    EXPECT_CORE_ERROR((void)atr(h, l, fixed, 2), "nonfinite true range at index 1");
}

}  // namespace
}  // namespace orvane::chart
