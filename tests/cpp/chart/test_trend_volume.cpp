/*
 * Checks sma, ema and volume_bars on short inputs with values worked out by hand. The averages
 * return a series padded with zeros up to first_valid, which is the period minus one, or the input
 * length when there are too few closes. The error tests pin the order of validation and the index
 * reported, so reordering or merging the checking loops can change which message a caller gets.
 */
#include "core/chart/trend_volume.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tests/cpp/test_support.hpp"

namespace orvane::chart {
namespace trend_volume_test {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(MovingAverages, SmaDividesEachTermBeforeSumming) {
    const std::vector<double> close{1.0, 2.0, 3.0, 4.0, 5.0};
    const ChartSeries s = sma(close, 3);
    EXPECT_EQ(s.first_valid, 2u);
    EXPECT_EQ(s.values[0], 0.0);
    EXPECT_EQ(s.values[1], 0.0);
    EXPECT_DOUBLE_EQ(s.values[2], 2.0);
    EXPECT_DOUBLE_EQ(s.values[3], 3.0);
    EXPECT_DOUBLE_EQ(s.values[4], 4.0);
    // terms near the double range do not overflow the sum
    const std::vector<double> huge{1.5e308, 1.5e308, 1.5e308};
    // Adding first would give 3e308, which is infinite; 1.5e308/2 + 1.5e308/2 stays in range and
    // is exact.
    EXPECT_EQ(sma(huge, 2).values[2], 1.5e308);
}

TEST(MovingAverages, PeriodOneReproducesTheCloses) {
    const std::vector<double> close{3.0, -1.0, 2.5};
    // One close divided by 1, or smoothed with weight 2/(1 + 1) = 1, is the close itself, so exact
    // comparison is justified and there is no warm-up.
    for (const ChartSeries& s : {sma(close, 1), ema(close, 1)}) {
        EXPECT_EQ(s.values, close);
        EXPECT_EQ(s.first_valid, 0u);
    }
}

TEST(MovingAverages, ShortInputGivesZerosAndFirstValidAtTheLength) {
    const std::vector<double> close{1.0, 2.0};
    for (const ChartSeries& s : {sma(close, 3), ema(close, 3)}) {
        EXPECT_EQ(s.values, (std::vector<double>{0.0, 0.0}));
        EXPECT_EQ(s.first_valid, 2u);
    }
}

// The seed is the mean of the first three closes, (2 + 4 + 6)/3 = 4, placed at index 2. Smoothing
// begins with the next close, giving 6 at index 3.
TEST(MovingAverages, EmaSeedsWithTheSmaThenSmooths) {
    const std::vector<double> close{2.0, 4.0, 6.0, 8.0};
    const ChartSeries e = ema(close, 3);
    EXPECT_EQ(e.first_valid, 2u);
    EXPECT_DOUBLE_EQ(e.values[2], 4.0);
    EXPECT_DOUBLE_EQ(e.values[3], 0.5 * 4.0 + 0.5 * 8.0);  // alpha = 2/(3 + 1)
    const ChartSeries exact = ema(std::vector<double>{2.0, 4.0, 6.0}, 3);
    EXPECT_DOUBLE_EQ(exact.values[2], 4.0);  // only the seed
}

TEST(MovingAverages, PeriodIsCheckedBeforeCloses) {
    const std::vector<double> close{1.0, NaN};
    EXPECT_CORE_ERROR((void)ema(close, 0), "chart period must be positive");
    EXPECT_CORE_ERROR((void)sma(close, 0), "chart period must be positive");
    // Two closes are too few for a period of 5, but they are still validated: short input must not
    // return zeros before the NaN is found.
    EXPECT_CORE_ERROR((void)ema(close, 5), "nonfinite close at index 1");
    EXPECT_CORE_ERROR((void)sma(close, 5), "nonfinite close at index 1");
}

TEST(VolumeBars, DirectionAndRawVolume) {
    const std::vector<double> open{10.0, 10.0, 10.0};
    const std::vector<double> high{11.0, 11.0, 11.0};
    const std::vector<double> low{9.0, 9.0, 9.0};
    // Against an open of 10 these closes fall, stay level and rise, giving directions -1, 0 and 1.
    const std::vector<double> close{9.0, 10.0, 10.5};
    // Negative zero does not count as a negative volume, since -0.0 < 0 is false.
    const std::vector<double> volume{5.0, -0.0, 2.0};
    const VolumeBars bars = volume_bars(open, high, low, close, volume);
    EXPECT_EQ(bars.direction, (std::vector<std::int8_t, chart::ForOverwriteAllocator<std::int8_t>>{-1, 0, 1}));
    EXPECT_EQ(bars.volume.values, volume);
    EXPECT_EQ(bars.volume.first_valid, 0u);
}

TEST(VolumeBars, HighLowCloseChecksRunOverEveryBarFirst) {
    const std::vector<double> high{11.0, 11.0};
    const std::vector<double> low{9.0, 9.0};
    const std::vector<double> open_above_high{12.0, 10.0};
    const std::vector<double> volume{1.0, 1.0};
    const std::vector<double> bad_close{10.0, 12.0};
    const std::vector<double> close{10.0, 10.0};
    // The open is bad at index 0 and the close at index 1, yet index 1 is reported: high, low and
    // close are checked over both bars before any open is looked at. With a good close, the open's
    // error at index 0 appears.
    EXPECT_CORE_ERROR((void)volume_bars(open_above_high, high, low, bad_close, volume),
                      "invalid high/low/close at index 1");
    EXPECT_CORE_ERROR((void)volume_bars(open_above_high, high, low, close, volume), "invalid OHLC at index 0");
    struct Case {
        std::vector<double> open, volume;
        const char* message;
    };
    // High, low and close are valid for these rows, so the fault lies in the open or the volume. A
    // volume of -1e-300 is rejected, so there is no tolerance around zero.
    const Case cases[] = {
        {{10.0, 8.0}, {1.0, 1.0}, "invalid OHLC at index 1"},
        {{10.0, NaN}, {1.0, 1.0}, "nonfinite OHLCV at index 1"},
        {{10.0, 10.0}, {NaN, 1.0}, "nonfinite OHLCV at index 0"},
        {{10.0, 10.0}, {1.0, -1e-300}, "negative volume at index 1"},
        {{10.0}, {1.0, 1.0}, "chart OHLCV lengths differ"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_CORE_ERROR((void)volume_bars(c.open, high, low, close, c.volume), c.message);
    }
}

TEST(MovingAverages, EveryCloseIsCheckedInOrder) {
    std::vector<double> close(50, 2.0);
    // Two bad closes sit side by side, and the lower index must be the one reported. Index 44 lies
    // far past the first window, so the scan has to cover more than the closes that seed the
    // average.
    close[44] = std::numeric_limits<double>::infinity();
    close[45] = NaN;
    EXPECT_CORE_ERROR((void)sma(close, 3), "nonfinite close at index 44");
    EXPECT_CORE_ERROR((void)ema(close, 3), "nonfinite close at index 44");
    close[44] = 2.0;
    // With index 44 repaired the NaN at 45 is found, even though a period of 60 exceeds the 50
    // closes and no average could be produced.
    EXPECT_CORE_ERROR((void)sma(close, 60), "nonfinite close at index 45");
    EXPECT_CORE_ERROR((void)ema(close, 2), "nonfinite close at index 45");
}

}  // namespace
}  // namespace orvane::chart
