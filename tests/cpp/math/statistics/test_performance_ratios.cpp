/*
 * Pins the Sharpe and Sortino ratios and the downside deviation beneath the latter. Both ratios
 * divide the mean return over a per-period target by a dispersion and scale by the square root of
 * the periods per year. Exact and near comparisons cover ordinary returns, large offsets and
 * overflowing differences, and a table fixes the order in which bad input is refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/math/statistics/performance_ratios.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace performance_ratios_test {

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real kInf = std::numeric_limits<Real>::infinity();
using V = std::vector<Real>;

TEST(PerformanceRatios, SharpeRatio) {
    // mean 0.02, sample deviation 0.01: 2 sqrt(12)
    EXPECT_EQ(sharpe_ratio(V{0.01, 0.02, 0.03}, 0.0, 12), 6.928203230275509);
    // The mean is 0.07 / 4 = 0.0175; the target shifts the numerator but leaves the deviation as
    // it is.
    EXPECT_NEAR(sharpe_ratio(V{0.05, -0.02, 0.03, 0.01}, 0.005, 252),
                (0.0175 - 0.005) / std::sqrt(((0.0325 * 0.0325) + (0.0375 * 0.0375) + (0.0125 * 0.0125) +
                                              (0.0075 * 0.0075)) / 3.0) * std::sqrt(252.0),
                1e-12);
    // a large common level does not cost accuracy
    EXPECT_NEAR(sharpe_ratio(V{1e6 + 0.01, 1e6 + 0.02, 1e6 + 0.03}, 1e6, 1), 2.0, 1e-6);
    // returns whose differences overflow are not shifted
    EXPECT_NEAR(sharpe_ratio(V{-1e308, 1e308}, 0.0, 1), 0.0, 1e-300);
}

TEST(PerformanceRatios, SortinoRatio) {
    // excess mean 0.04/3, D = 0.01, q = 1: (0.04/3 / 0.01) / sqrt(1/3)
    EXPECT_EQ(sortino_ratio(V{-0.01, 0.02, 0.03}, 0.0, 1), 2.3094010767585034);
    // mean 0.01 over the all-n downside sqrt((0.0004 + 0.0001) / 4), quarterly
    EXPECT_NEAR(sortino_ratio(V{-0.02, 0.03, -0.01, 0.04}, 0.0, 4), 0.01 / std::sqrt(0.0005 / 4.0) * 2.0, 1e-12);
    // No return lies below the target, so the downside deviation is 0 and the ratio is refused
    // instead of becoming infinite.
    EXPECT_CORE_ERROR((void)sortino_ratio(V{0.01, 0.02}, 0.0, 12), "performance ratio denominator is zero");
}

TEST(PerformanceRatios, TargetDownsideDeviation) {
    EXPECT_EQ(target_downside_deviation(V{0.01, 0.02}, 0.0), 0.0);
    // Only 0.01 falls short, by 0.01, but the square is averaged over both returns: sqrt(0.0001 /
    // 2).
    EXPECT_NEAR(target_downside_deviation(V{0.01, 0.02}, 0.02), 0.01 * std::sqrt(0.5), 1e-17);
    // One observation is enough here, while the ratios below need more than one.
    EXPECT_EQ(target_downside_deviation(V{0.01}, 0.0), 0.0);
    EXPECT_CORE_ERROR((void)target_downside_deviation(V{}, 0.0), "insufficient return observations");
    // The first excess, -1e308 - 1e308, is beyond the range of a double although both inputs are
    // finite.
    EXPECT_CORE_ERROR((void)target_downside_deviation(V{-1e308, 1e308}, 1e308), "nonfinite excess return");
}

TEST(PerformanceRatios, ChecksInOrder) {
    struct Case {
        V returns;
        Real target, periods;
        const char* message;
    };
    // Rows with several faults show the order: periods, count, target, then the returns. In the
    // last row the squared differences of the returns would underflow to 0, and both excesses
    // round to 1e300, so getting the nonfinite message rather than the zero denominator requires a
    // dispersion that survives both effects.
    const Case cases[] = {
        {{}, kNaN, 0, "periods per year must be finite and positive"},
        {{0.01, 0.02}, 0.0, -1, "periods per year must be finite and positive"},
        {{0.01, 0.02}, 0.0, kInf, "periods per year must be finite and positive"},
        {{0.01, 0.02}, 0.0, kNaN, "periods per year must be finite and positive"},
        {{0.01}, kNaN, 12, "insufficient return observations"},
        {{0.01, kNaN}, kInf, 12, "per-period target must be finite"},
        {{0.01, kNaN}, 0.0, 12, "return observations must be finite"},
        {{1e308, kNaN}, -1e308, 12, "nonfinite excess return"},  // each return in turn
        {{0.01, 0.01, 0.01}, 0.0, 12, "performance ratio denominator is zero"},
        // the excess mean over a tiny dispersion overflows
        {{1e-300, 2e-300}, -1e300, 12, "nonfinite performance ratio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_CORE_ERROR((void)sharpe_ratio(c.returns, c.target, c.periods), c.message);
    }
    // the Sortino ratio shares the checks
    EXPECT_CORE_ERROR((void)sortino_ratio(V{0.01}, 0.0, 0), "periods per year must be finite and positive");
    EXPECT_CORE_ERROR((void)sortino_ratio(V{0.01}, 0.0, 1), "insufficient return observations");
}

}  // namespace performance_ratios_test
}  // namespace orvane
