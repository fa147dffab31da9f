/*
 * Checks Williams %R, the position of the close within the high-low range of a trailing window,
 * scaled from 0 at the window high to -100 at the window low. Results are compared with a direct
 * scan of each window and, for the sign of zero, with a queue-based reference that is matched bit
 * by bit. The remaining cases cover the warm-up bars, periods longer than the data and the order
 * of the error checks.
 */
#include "core/chart/williams.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

#include "tests/cpp/test_support.hpp"

namespace orvane::chart {
namespace williams_test {

// A flat window has no range to divide by and gives -50. Otherwise, with highs 10, 12, 11 and lows
// 8, 9, 8, a close of 12 gives 0, and a close of 8 over three bars gives (12 - 8) / 4 * -100 =
// -100.
TEST(WilliamsR, FlatWindowCloseAtHighAndCloseAtLow) {
    const ChartSeries flat = williams_r(std::vector<double>{5, 5, 5}, std::vector<double>{5, 5, 5},
                                        std::vector<double>{5, 5, 5}, 2);
    EXPECT_EQ(flat.values, (std::vector<double>{0, -50, -50}));
    EXPECT_EQ(flat.first_valid, 1u);
    const std::vector<double> h{10, 12, 11}, l{8, 9, 8};
    const ChartSeries at_high = williams_r(h, l, std::vector<double>{9, 12, 11}, 2);
    EXPECT_EQ(at_high.values[1], 0.0);
    const ChartSeries at_low = williams_r(h, l, std::vector<double>{9, 9, 8}, 3);
    EXPECT_EQ(at_low.values[2], -100.0);
}

TEST(WilliamsR, MatchesABruteForceWindowScan) {
    std::vector<double> h, l, c;
    for (int i = 0; i < 60; ++i) {
        const double mid = 50.0 + ((i * 37) % 11) - ((i * 13) % 5) * 0.7;
        h.push_back(mid + 1.0 + (i % 3));
        l.push_back(mid - 1.0 - (i % 4) * 0.5);
        c.push_back(mid + ((i % 5) - 2) * 0.4);
    }
    // Periods 59, 60 and 61 straddle the 60 bars: 60 leaves one valid result on the last bar, and
    // 61 leaves none, with first_valid at 60.
    for (std::size_t p : {1u, 2u, 3u, 4u, 7u, 14u, 59u, 60u, 61u}) {
        const ChartSeries r = williams_r(h, l, c, p);
        EXPECT_EQ(r.first_valid, std::min<std::size_t>(60, p - 1));
        for (std::size_t i = 0; i < 60; ++i) {
            if (i + 1 < p) {
                EXPECT_EQ(r.values[i], 0.0);
                continue;
            }
            const double hh = *std::max_element(h.begin() + (i + 1 - p), h.begin() + i + 1);
            const double ll = *std::min_element(l.begin() + (i + 1 - p), l.begin() + i + 1);
            // The comparison is exact, so the reference divides before it multiplies by -100;
            // another order could round differently. The range is at least 2 by construction, so
            // no zero division arises.
            EXPECT_EQ(r.values[i], (hh - c[i]) / (hh - ll) * -100.0) << "period " << p << " bar " << i;
        }
    }
}

// The window extremes of the monotone queues: of equal highs (lows) the
// latest bar's stays at the front, which fixes the sign of a zero result.
std::vector<double> williams_by_queues(const std::vector<double>& h, const std::vector<double>& l,
                                       const std::vector<double>& c, std::size_t p) {
    std::vector<double> out(c.size(), 0.0);
    // Both queues hold bar indices in rising order, with the extreme of the current window at the
    // front. A new bar removes entries from the back that it equals or beats, since they can no
    // longer be the chosen extreme.
    std::deque<std::size_t> highs, lows;
    for (std::size_t i = 0; i < c.size(); ++i) {
        // The start stays at 0 until the window is full, because the unsigned subtraction would
        // wrap.
        const std::size_t start = i + 1 >= p ? i + 1 - p : 0;
        while (!highs.empty() && highs.front() < start) highs.pop_front();
        while (!lows.empty() && lows.front() < start) lows.pop_front();
        while (!highs.empty() && h[highs.back()] <= h[i]) highs.pop_back();
        highs.push_back(i);
        while (!lows.empty() && l[lows.back()] >= l[i]) lows.pop_back();
        lows.push_back(i);
        const double range = h[highs.front()] - l[lows.front()];
        // The sign of a zero gap depends on which zero the high is: against a close of 0.0, a high
        // of 0.0 leaves +0.0 and one of -0.0 leaves -0.0. Multiplying by -100 then flips it.
        const double gap = h[highs.front()] - c[i];
        if (i + 1 >= p) out[i] = range == 0.0 ? -50.0 : gap / range * -100.0;
    }
    return out;
}

TEST(WilliamsR, SignedZeroExtremesTakeTheLatestBar) {
    // window high: -0.0 then 0.0; the later 0.0 leaves a gap of +0.0, so -0.0
    const ChartSeries r = williams_r(std::vector<double>{-0.0, 0.0}, std::vector<double>{-1.0, -1.0},
                                     std::vector<double>{-1.0, 0.0}, 2);
    EXPECT_TRUE(std::signbit(r.values[1]));
    // every block position, highs and lows alike
    std::uint32_t state = 12345;
    // A small generator with a fixed seed, so each run sees the same bars; unsigned wraparound is
    // intended, and the result lies in 0 to k - 1.
    const auto draw = [&](int k) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 16) % static_cast<std::uint32_t>(k));
    };
    for (int trial = 0; trial < 400; ++trial) {
        const double zeros[2] = {0.0, -0.0};
        std::vector<double> h, l, c;
        for (int i = 0; i < 9; ++i) {
            const bool up = draw(3) == 0, down = draw(3) == 0;
            h.push_back(up ? 1.0 : zeros[draw(2)]);
            l.push_back(down ? -1.0 : zeros[draw(2)]);
            // Taking the close from the bar's own high or low keeps the bar valid and makes zero
            // gaps frequent.
            const double candidates[2] = {h.back(), l.back()};
            c.push_back(candidates[draw(2)]);
        }
        const std::size_t p = 1 + static_cast<std::size_t>(draw(4));
        const ChartSeries got = williams_r(h, l, c, p);
        const std::vector<double> want = williams_by_queues(h, l, c, p);
        // Bit patterns are compared because == treats 0.0 and -0.0 as equal and would miss a wrong
        // choice of extreme.
        for (std::size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(std::bit_cast<std::uint64_t>(got.values[i]), std::bit_cast<std::uint64_t>(want[i]))
                << "trial " << trial << " period " << p << " bar " << i;
    }
}

// Two bars never fill a period of 3, so no result would be computed, yet the overflowing
// difference is still an error.
TEST(WilliamsR, DifferencesAreCheckedInTheWarmUpToo) {
    // bar 0 is a warm-up bar for period 3, and its range overflows
    EXPECT_CORE_ERROR((void)williams_r(std::vector<double>{1e308, 1.0}, std::vector<double>{-1e308, 0.0},
                                       std::vector<double>{0.0, 0.5}, 3),
                      "nonfinite Williams R difference at index 0");
    EXPECT_CORE_ERROR((void)williams_r(std::vector<double>{1.0}, std::vector<double>{0.0}, std::vector<double>{0.5}, 0),
                      "chart period must be positive");
    EXPECT_CORE_ERROR((void)williams_r(std::vector<double>{1.0}, std::vector<double>{0.0}, std::vector<double>{2.0}, 1),
                      "invalid high/low/close at index 0");
}

// The cast gives the largest std::size_t. Storage sized by the period could not be allocated, and
// i + 1 - p would wrap, so first_valid must settle at the length, 2.
TEST(WilliamsR, AHugePeriodNeedsNoHugeWindow) {
    const ChartSeries r = williams_r(std::vector<double>{2, 3}, std::vector<double>{1, 1}, std::vector<double>{1, 2},
                                     static_cast<std::size_t>(-1));
    EXPECT_EQ(r.first_valid, 2u);
    EXPECT_EQ(r.values, (std::vector<double>{0, 0}));
}

TEST(WilliamsR, EveryBarIsCheckedBeforeAnyDifference) {
    // Bar 0's range overflows and bar 2 closes above its high; the later bar is reported because
    // bar validity is settled first.
    const std::vector<double> h{1e308, 1.0, 1.0}, l{-1e308, 0.0, 0.0}, c{0.0, 0.5, 1.5};
    EXPECT_CORE_ERROR((void)williams_r(h, l, c, 2), "invalid high/low/close at index 2");
}

}  // namespace
}  // namespace orvane::chart
