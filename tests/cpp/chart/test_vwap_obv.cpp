/*
 * Checks the running volume-weighted average price and the on-balance volume total. Both are
 * cumulative over the whole series, so the cases look at where the running value starts, what a
 * bar that adds nothing does to it, and how overflow is told apart from invalid input.
 */
#include "core/chart/vwap_obv.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tests/cpp/test_support.hpp"

namespace orvane::chart {
namespace vwap_obv_test {

// Bar 3 has no volume and repeats 10; bar 4 then gives (10 * 5 + 20 * 5) / 10 = 15. Without any
// volume, first_valid equals the length.
TEST(Vwap, StartsAtTheFirstPositiveVolumeAndCarriesOverZeroVolume) {
    const ChartSeries v = vwap(std::vector<double>{1, 2, 10, 3, 20}, std::vector<double>{0, 0, 5, 0, 5});
    EXPECT_EQ(v.values, (std::vector<double>{0, 0, 10, 10, 15}));
    EXPECT_EQ(v.first_valid, 2u);
    const ChartSeries none = vwap(std::vector<double>{1, 2}, std::vector<double>{0, 0});
    EXPECT_EQ(none.values, (std::vector<double>{0, 0}));
    EXPECT_EQ(none.first_valid, 2u);
}

TEST(Vwap, MatchesTheVolumeWeightedMean) {
    const std::vector<double> price{10.0, 11.0, 9.0, 12.0, 10.5};
    const std::vector<double> volume{3.0, 1.0, 4.0, 2.0, 7.0};
    const ChartSeries v = vwap(price, volume);
    double pv = 0.0, vol = 0.0;
    for (std::size_t i = 0; i < price.size(); ++i) {
        pv += price[i] * volume[i];
        vol += volume[i];
        EXPECT_NEAR(v.values[i], pv / vol, 1e-13 * pv / vol) << i;
    }
}

// Price times volume reaches 3.4e308 at bar 2 and the step between bars 0 and 1 is 3e308, so
// neither can be formed directly. The last mean is (0 * 2 + 1.7e308 * 2) / 4 = 0.85e308.
TEST(Vwap, PricesOfOppositeSignNearTheDoubleRangeStayFinite) {
    const ChartSeries v = vwap(std::vector<double>{1.5e308, -1.5e308, 1.7e308}, std::vector<double>{1.0, 1.0, 2.0});
    EXPECT_DOUBLE_EQ(v.values[0], 1.5e308);
    EXPECT_DOUBLE_EQ(v.values[1], 0.0);
    EXPECT_DOUBLE_EQ(v.values[2], 0.85e308);
    const ChartSeries same_sign = vwap(std::vector<double>{1.7e308, 1.6e308}, std::vector<double>{1.0, 3.0});
    EXPECT_DOUBLE_EQ(same_sign.values[1], 1.625e308);
}

TEST(Vwap, CumulativeVolumeOverflowIsReported) {
    EXPECT_CORE_ERROR((void)vwap(std::vector<double>{1, 1}, std::vector<double>{1.7e308, 1.7e308}),
                      "nonfinite cumulative volume at index 1");
    EXPECT_CORE_ERROR((void)vwap(std::vector<double>{1, 1}, std::vector<double>{1, -1}), "negative volume at index 1");
}

// The total starts at 0, gains 3 on the rise, holds on the equal close and loses 5 on the fall,
// ending at -2.
TEST(Obv, AddsOnRisesSubtractsOnFallsAndIgnoresTheFirstVolume) {
    const ChartSeries o = obv(std::vector<double>{1, 2, 2, 1}, std::vector<double>{7, 3, 4, 5});
    EXPECT_EQ(o.values, (std::vector<double>{0, 3, 3, -2}));
    EXPECT_EQ(o.first_valid, 0u);
    // Counting the first volume of 1e308 would overflow at index 1 already; the error at index 2
    // shows it is left out.
    EXPECT_CORE_ERROR((void)obv(std::vector<double>{1, 2, 3}, std::vector<double>{1e308, 1.7e308, 1.7e308}),
                      "nonfinite OBV at index 2");
    EXPECT_CORE_ERROR((void)obv(std::vector<double>{1, 2}, std::vector<double>{1}),
                      "chart price/volume lengths differ");
}

TEST(Obv, EveryCloseAndVolumeIsCheckedBeforeTheTotal) {
    // the total overflows at bar 2, a volume is negative at bar 3
    EXPECT_CORE_ERROR((void)obv(std::vector<double>{1, 2, 3, 4}, std::vector<double>{0, 1.7e308, 1.7e308, -1.0}),
                      "negative volume at index 3");
    // Bar 3 has both an infinite close and a negative volume, and the close is the one reported.
    EXPECT_CORE_ERROR((void)obv(std::vector<double>{1, 2, 3, std::numeric_limits<double>::infinity()},
                                std::vector<double>{0, 1.7e308, 1.7e308, -1.0}),
                      "nonfinite close at index 3");
}

}  // namespace
}  // namespace orvane::chart
