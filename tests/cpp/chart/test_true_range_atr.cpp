#include "core/chart/true_range_atr.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "tests/cpp/test_support.hpp"

namespace orvane::chart {
namespace true_range_atr_test {

TEST(TrueRange, FirstBarIsHighMinusLowThenGapAware) {
    // a gap up: close 10, next bar high 13, low 12
    const ChartSeries tr = true_range(std::vector<double>{10.5, 13.0, 12.5}, std::vector<double>{9.0, 12.0, 11.0},
                                      std::vector<double>{10.0, 12.5, 11.5});
    EXPECT_EQ(tr.values, (std::vector<double>{1.5, 3.0, 1.5}));
    EXPECT_EQ(tr.first_valid, 0u);
    // a gap down measured from the low
    const ChartSeries down =
        true_range(std::vector<double>{10.0, 8.0}, std::vector<double>{9.0, 7.5}, std::vector<double>{10.0, 7.5});
    EXPECT_EQ(down.values[1], 2.5);
    EXPECT_TRUE(true_range({}, {}, {}).values.empty());
}

TEST(TrueRange, OverflowingDifferencesAreReported) {
    EXPECT_CORE_ERROR((void)true_range(std::vector<double>{1e308}, std::vector<double>{-1e308},
                                       std::vector<double>{0.0}),
                      "nonfinite true range at index 0");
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

TEST(Atr, SeedIsTheMeanOfTheFirstTrueRangesThenWilderSmoothing) {
    const std::vector<double> h{10.5, 13.0, 12.5, 12.0}, l{9.0, 12.0, 11.0, 10.0}, c{10.0, 12.5, 11.5, 11.0};
    // true ranges 1.5, 3, 1.5, 2
    const ChartSeries a = atr(h, l, c, 3);
    EXPECT_EQ(a.first_valid, 2u);
    EXPECT_EQ(a.values[0], 0.0);
    EXPECT_EQ(a.values[1], 0.0);
    EXPECT_DOUBLE_EQ(a.values[2], 2.0);
    EXPECT_DOUBLE_EQ(a.values[3], 2.0);
    const ChartSeries short_input = atr(h, l, c, 5);
    EXPECT_EQ(short_input.values, (std::vector<double>(4, 0.0)));
    EXPECT_EQ(short_input.first_valid, 4u);
}

TEST(Atr, PeriodThenBarsThenArithmetic) {
    const std::vector<double> bad{1.0, 2.0};
    EXPECT_CORE_ERROR((void)atr(bad, std::vector<double>{1.0}, bad, 0), "chart period must be positive");
    EXPECT_CORE_ERROR((void)atr(bad, std::vector<double>{1.0}, bad, 2), "chart high/low/close lengths differ");
}

}  // namespace
}  // namespace orvane::chart
