/*
 * Checks the Bollinger band and RSI calculations against slow reference loops, hand-worked values
 * and inputs near the limits of double. The wave helper supplies a smooth moving price path, and
 * classic_rsi recomputes RSI independently, so agreement does not rest on the code under test. The
 * output convention is pinned too: values before first_valid are zero placeholders, and
 * first_valid equals the length when there is nothing to report. The error tests pass several bad
 * arguments at once, so the message received shows which check runs first.
 */
#include "core/chart/bands_rsi.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/cpp/test_support.hpp"

namespace orvane::chart {
namespace bands_rsi_test {

// The sine gives both rises and falls and the i % 4 term adds small jumps, while values stay
// between about 95 and 105.3. The positive level lets callers use 1e-12 * mean as a tolerance, and
// the mixed moves keep the loss in classic_rsi above zero.
std::vector<double> wave(std::size_t n) {
    std::vector<double> v;
    for (std::size_t i = 0; i < n; ++i)
        v.push_back(100.0 + 5.0 * std::sin(0.3 * static_cast<double>(i)) + 0.1 * static_cast<double>(i % 4));
    return v;
}

TEST(Bollinger, MatchesTheTextbookMeanAndPopulationDeviation) {
    const std::vector<double> close = wave(50);
    const std::size_t p = 20;
    const BollingerBands b = bollinger_bands(close, p, 2.0);
    for (const ChartSeries* s : {&b.middle, &b.upper, &b.lower}) EXPECT_EQ(s->first_valid, p - 1);
    for (std::size_t i = p - 1; i < close.size(); ++i) {
        double mean = 0.0;
        // The window is the p closes ending at i: with p = 20, i = 19 covers 0 to 19. Adding 1
        // before subtracting p keeps the unsigned index from passing below zero.
        for (std::size_t j = i + 1 - p; j <= i; ++j) mean += close[j];
        mean /= static_cast<double>(p);
        double var = 0.0;
        for (std::size_t j = i + 1 - p; j <= i; ++j) var += (close[j] - mean) * (close[j] - mean);
        // Dividing by p rather than p - 1 makes this the population deviation.
        const double sd = std::sqrt(var / static_cast<double>(p));
        EXPECT_NEAR(b.middle.values[i], mean, 1e-12 * mean);
        EXPECT_NEAR(b.upper.values[i], mean + 2.0 * sd, 1e-12 * mean);
        EXPECT_NEAR(b.lower.values[i], mean - 2.0 * sd, 1e-12 * mean);
    }
}

TEST(Bollinger, ConstantZeroAndHugeWindows) {
    const BollingerBands constant = bollinger_bands(std::vector<double>{-3.5, -3.5, -3.5}, 2, 2.0);
    // Index 0 has no full window of 2, so it holds the 0.0 placeholder rather than a price.
    EXPECT_EQ(constant.middle.values, (std::vector<double>{0.0, -3.5, -3.5}));
    EXPECT_EQ(constant.upper.values, constant.middle.values);
    EXPECT_EQ(constant.lower.values, constant.middle.values);
    const BollingerBands zeros = bollinger_bands(std::vector<double>{0.0, 0.0, 1.0}, 2, 2.0);
    EXPECT_EQ(zeros.middle.values, (std::vector<double>{0.0, 0.0, 0.5}));
    EXPECT_EQ(zeros.upper.values[1], 0.0);
    // The last window is {0, 1}: mean 0.5, deviation 0.5, so the upper band is 0.5 + 2 * 0.5 =
    // 1.5.
    EXPECT_EQ(zeros.upper.values[2], 1.5);
    // windows near the double range stay finite
    const BollingerBands huge = bollinger_bands(std::vector<double>{1.7e308, -1.7e308}, 2, 0.5);
    EXPECT_EQ(huge.middle.values[1], 0.0);
    // The deviation is 1.7e308, whose square is beyond double, yet half of it is representable. A
    // plain sum of squares would give infinity here.
    EXPECT_DOUBLE_EQ(huge.upper.values[1], 0.85e308);
    EXPECT_DOUBLE_EQ(huge.lower.values[1], -0.85e308);
    // With multiplier 2 the band itself would be 3.4e308, above the largest double of about
    // 1.8e308, so an error is due instead of an infinity.
    EXPECT_CORE_ERROR((void)bollinger_bands(std::vector<double>{1.7e308, -1.7e308}, 2, 2.0),
                      "nonfinite Bollinger band at index 1");
    const BollingerBands short_input = bollinger_bands(std::vector<double>{1.0}, 2, 2.0);
    EXPECT_EQ(short_input.middle.first_valid, 1u);
}

TEST(Bollinger, MultiplierNegativeZeroCollapsesTheBands) {
    // Negative zero compares equal to zero, so it must pass the nonnegative check, and the bands
    // then equal the mean exactly.
    const BollingerBands b = bollinger_bands(wave(10), 4, -0.0);
    EXPECT_EQ(b.upper.values, b.middle.values);
    EXPECT_EQ(b.lower.values, b.middle.values);
}

TEST(Bollinger, ChecksPeriodClosesThenMultiplier) {
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> bad{1.0, NaN};
    // Period, close and multiplier are all bad here; the next call repairs only the period, which
    // exposes the check that follows.
    EXPECT_CORE_ERROR((void)bollinger_bands(bad, 0, NaN), "chart period must be positive");
    EXPECT_CORE_ERROR((void)bollinger_bands(bad, 2, NaN), "nonfinite close at index 1");
    // One close is too short for a period of 2, so the multiplier is refused even when no band
    // could be computed.
    for (double m : {NaN, -1e-300, std::numeric_limits<double>::infinity()})
        EXPECT_CORE_ERROR((void)bollinger_bands(std::vector<double>{1.0}, 2, m),
                          "Bollinger multiplier must be finite and nonnegative");
}

// Wilder's RSI in its classic form: averages seeded by the mean of the first
// changes, then avg = (avg (p - 1) + x)/p.
std::vector<double> classic_rsi(const std::vector<double>& c, std::size_t p) {
    std::vector<double> out(c.size(), 0.0);
    double gain = 0.0, loss = 0.0;
    for (std::size_t k = 1; k < c.size(); ++k) {
        const double d = c[k] - c[k - 1];
        const double g = d > 0 ? d : 0.0, l = d < 0 ? -d : 0.0;
        // Up to k = p the changes are summed already divided by p, so at k = p the averages are
        // plain means of the first p changes. Smoothing starts at k = p + 1.
        if (k <= p) {
            gain += g / static_cast<double>(p);
            loss += l / static_cast<double>(p);
        } else {
            gain = (gain * static_cast<double>(p - 1) + g) / static_cast<double>(p);
            loss = (loss * static_cast<double>(p - 1) + l) / static_cast<double>(p);
        }
        // The first value falls at index p, since p changes need p + 1 closes. Closes with neither
        // gains nor losses would give 0/0, so this reference needs a series that moves.
        if (k >= p) out[k] = 100.0 - 100.0 / (1.0 + gain / loss);
    }
    return out;
}

TEST(Rsi, EqualsTheClassicWilderRsi) {
    const std::vector<double> close = wave(80);
    const ChartSeries r = rsi(close, 14);
    const std::vector<double> expected = classic_rsi(close, 14);
    EXPECT_EQ(r.first_valid, 14u);
    for (std::size_t i = 0; i < close.size(); ++i) EXPECT_NEAR(r.values[i], expected[i], 1e-10) << i;
}

TEST(Rsi, RisingConstantAndFallingCloses) {
    const ChartSeries up = rsi(std::vector<double>{1, 2, 3, 4, 5}, 2);
    const ChartSeries flat = rsi(std::vector<double>{7, 7, 7, 7, 7}, 2);
    const ChartSeries down = rsi(std::vector<double>{5, 4, 3, 2, 1}, 2);
    // No losses gives 100, no movement gives 50 and no gains gives 0; the two leading zeros are
    // placeholders.
    EXPECT_EQ(up.values, (std::vector<double>{0, 0, 100, 100, 100}));
    EXPECT_EQ(flat.values, (std::vector<double>{0, 0, 50, 50, 50}));
    EXPECT_EQ(down.values, (std::vector<double>{0, 0, 0, 0, 0}));
    // The falling series is zero throughout, so only first_valid tells real zeros from
    // placeholders.
    EXPECT_EQ(down.first_valid, 2u);
    // period + 1 closes: one value, at index period
    const ChartSeries one = rsi(std::vector<double>{1, 2, 1, 3}, 3);
    EXPECT_EQ(one.first_valid, 3u);
    // The changes are +1, -1 and +2: average gain 1, average loss 1/3, ratio 3, and 100 - 100 / 4
    // = 75.
    EXPECT_DOUBLE_EQ(one.values[3], 75.0);
    const ChartSeries none = rsi(std::vector<double>{1, 2, 1}, 3);
    EXPECT_EQ(none.first_valid, 3u);
    EXPECT_EQ(none.values, (std::vector<double>{0, 0, 0}));
}

TEST(Rsi, OverflowingChangesAreHalvedAndGiveTheHalvedClosesValues) {
    std::vector<double> extreme, halved;
    for (int i = 0; i < 12; ++i) {
        // Neighbouring closes have opposite signs, so their difference, such as -0.85e308 - 1e308,
        // exceeds the double range although each close is finite.
        const double x = (i % 2 == 0 ? 1e308 : -1e308) * (i % 3 == 0 ? 1.0 : 0.85);
        extreme.push_back(x);
        halved.push_back(x / 2.0);
    }
    std::vector<double> alternating, alternating_halved;
    for (int i = 0; i < 9; ++i) {
        alternating.push_back(i % 2 == 0 ? 1e308 : -1e308);
        alternating_halved.push_back(i % 2 == 0 ? 0.5e308 : -0.5e308);
    }
    const ChartSeries plain = rsi(alternating, 4);
    // RSI depends only on the ratio of gains to losses, so a common factor cancels. Halving these
    // values is exact, which allows exact equality.
    EXPECT_EQ(plain.values, rsi(alternating_halved, 4).values);
    EXPECT_EQ(plain.values[4], 50.0);
    EXPECT_TRUE(std::isfinite(plain.values[8]));
    const ChartSeries a = rsi(extreme, 3);
    const ChartSeries b = rsi(halved, 3);
    for (std::size_t i = 0; i < extreme.size(); ++i) {
        EXPECT_TRUE(std::isfinite(a.values[i]));
        EXPECT_EQ(a.values[i], b.values[i]) << i;
    }
    // a halved change arriving after ordinary ones rescales the averages
    const std::vector<double> late{1.0, 2.0, 1.5, 3.0, 1e308, -1e308, 2.0};
    std::vector<double> late_halved;
    for (double x : late) late_halved.push_back(x / 2.0);
    // The step from 1e308 to -1e308 arrives at index 5, after the averages were seeded from
    // unhalved changes. Old averages and new change must share one scale, or the ratio is wrong.
    const ChartSeries c = rsi(late, 2);
    const ChartSeries d = rsi(late_halved, 2);
    for (std::size_t i = 0; i < late.size(); ++i) EXPECT_NEAR(c.values[i], d.values[i], 1e-12) << i;
}

TEST(Rsi, ChecksPeriodThenCloses) {
    const std::vector<double> bad{1.0, std::numeric_limits<double>::infinity()};
    EXPECT_CORE_ERROR((void)rsi(bad, 0), "chart period must be positive");
    // Two closes cannot yield a 14-period value, yet the bad one is still reported.
    EXPECT_CORE_ERROR((void)rsi(bad, 14), "nonfinite close at index 1");
}

TEST(Rsi, EveryCloseIsChecked) {
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> close = wave(40);
    close[37] = NaN;
    EXPECT_CORE_ERROR((void)rsi(close, 14), "nonfinite close at index 37");
    close[37] = 1.0;
    // Index 3 lies before the first output at 14, and index 37 well after it, so the check has to
    // cover both stretches.
    close[3] = -std::numeric_limits<double>::infinity();
    EXPECT_CORE_ERROR((void)rsi(close, 14), "nonfinite close at index 3");
    EXPECT_CORE_ERROR((void)rsi(std::vector<double>{1.0, NaN}, 14), "nonfinite close at index 1");
}

}  // namespace
}  // namespace orvane::chart
