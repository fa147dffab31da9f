/*
 * Pins the shared groundwork of the chart code: how an output series is allocated and marked
 * valid, and how bad periods, prices and volumes are refused. Allocation tests ask for impossible
 * sizes and compare the start of the refusal text. The check tests treat a plain call that returns
 * as a pass, and use inputs with more than one fault to fix which fault is reported.
 */
#include "core/chart/chart_series.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/memory_budget.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::chart {
namespace chart_series_test {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

TEST(ChartSeries, ZeroedClampsFirstValidToTheLength) {
    const ChartSeries s = ChartSeries::zeroed(3, 5);
    // A first_valid of 5 would point past the 3 values, so it is cut to the length, meaning no
    // valid value.
    EXPECT_EQ(s.values, (std::vector<double>{0.0, 0.0, 0.0}));
    EXPECT_EQ(s.first_valid, 3u);
    const ChartSeries empty = ChartSeries::zeroed(0, 0);
    EXPECT_TRUE(empty.values.empty());
    EXPECT_EQ(empty.first_valid, 0u);
    EXPECT_EQ(ChartSeries::zeroed(4, 2).first_valid, 2u);
}

// What a chart output too large for the memory is refused with.
std::string refusal(std::size_t n) {
    // Only MemoryRefusal becomes text; another exception type escapes and fails the calling test.
    try {
        (void)output_buffer<double>(n);
    } catch (const MemoryRefusal& e) {
        return e.what();
    }
    return "no refusal";
}

TEST(ChartSeries, AnOutputPastTheMemoryIsRefusedWithItsSize) {
    // rfind with position 0 tests for a prefix, leaving the text after "about " unpinned. This
    // many 8-byte values overflows a 64-bit size, so the message cannot give a byte count.
    EXPECT_EQ(refusal(std::numeric_limits<std::size_t>::max() / 2).rfind(
                  "requested more bytes than a size can count for a chart output of 9223372036854775807 values and a "
                  "1 MiB allowance for page rounding and small objects; about ",
                  0),
              0u);
    // 2^50 values of 8 bytes make 2^53 bytes, which still fits a size and is printed as 8.0 PiB.
    const std::string message = refusal(std::size_t{1} << 50);
    // 8 bytes a value, the allowance named apart
    EXPECT_EQ(message.rfind("requested 9007199254740992 bytes (8.0 PiB) for a chart output of 1125899906842624 "
                            "values and a 1 MiB allowance for page rounding and small objects; about ",
                            0),
              0u)
        << message;
    // The byte count overflows here as well, so zeroed must refuse rather than allocate a wrapped,
    // smaller size.
    EXPECT_THROW((void)ChartSeries::zeroed(std::numeric_limits<std::size_t>::max() / 4, 0), MemoryRefusal);
}

TEST(ChartChecks, PeriodAndClose) {
    EXPECT_CORE_ERROR(check_period(0), "chart period must be positive");
    check_period(1);
    const std::vector<double> fine{-1.0, 0.0, 2.0};
    check_close(fine);
    const std::vector<double> bad{1.0, INF, NaN};
    // Both index 1 and index 2 are nonfinite; the lower index is the one reported.
    EXPECT_CORE_ERROR(check_close(bad), "nonfinite close at index 1");
}

TEST(ChartChecks, HighLowCloseReportsTheFirstFailingBar) {
    // Each row gives one set of bars and the exact message expected. Bars are judged in index
    // order, and within a bar the finite check comes before the ordering check.
    struct Case {
        std::vector<double> high, low, close;
        const char* message;
    };
    const Case cases[] = {
        {{10.0}, {9.0}, {10.5}, "invalid high/low/close at index 0"},
        {{10.0}, {9.0}, {8.5}, "invalid high/low/close at index 0"},
        // nonfinite wins over the ordering at the same bar
        {{NaN}, {9.0}, {10.5}, "nonfinite high/low/close at index 0"},
        {{10.0, 10.0}, {9.0, 9.0}, {9.5, INF}, "nonfinite high/low/close at index 1"},
        // the first failing index wins, whatever its kind
        {{10.0, 10.0}, {9.0, NaN}, {11.0, 9.5}, "invalid high/low/close at index 0"},
        {{10.0, 10.0}, {9.0}, {9.5, 9.5}, "chart high/low/close lengths differ"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_CORE_ERROR(check_hlc(c.high, c.low, c.close), c.message);
    }
    // Bounds are inclusive: the first bar closes at its high, and the second has high, low and
    // close all equal.
    const std::vector<double> h{10.0, 5.0}, l{9.0, 5.0}, cl{10.0, 5.0};
    check_hlc(h, l, cl);
    // Empty input has no failing bar and equal lengths, so it passes.
    check_hlc({}, {}, {});
}

TEST(ChartChecks, VolumeChecksEveryCloseFirst) {
    const std::vector<double> close{1.0, 2.0};
    // Zero volume is allowed with either sign, while even -1e-300 counts as negative.
    check_volume(close, std::vector<double>{-0.0, 0.0});
    EXPECT_CORE_ERROR(check_volume(close, std::vector<double>{-1e-300, 1.0}), "negative volume at index 0");
    EXPECT_CORE_ERROR(check_volume(close, std::vector<double>{1.0, NaN}), "nonfinite volume at index 1");
    EXPECT_CORE_ERROR(check_volume(close, std::vector<double>{1.0}), "chart price/volume lengths differ");
    const std::vector<double> late_bad_close{1.0, 2.0, 3.0, 4.0, NaN};
    const std::vector<double> early_bad_volume{1.0, -1.0, 1.0, 1.0, 1.0};
    // The volume fails at index 1 and the close only at index 4, yet the close is reported. The
    // closes are therefore scanned to the end first, unlike the bar-by-bar order of check_hlc.
    EXPECT_CORE_ERROR(check_volume(late_bad_close, early_bad_volume), "nonfinite close at index 4");
}

}  // namespace
}  // namespace orvane::chart
