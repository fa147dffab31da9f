/*
 * Pins three numeric helpers: comparison within a tolerance, a total order over doubles, and
 * conversion to integers that clamps. The cases sit right at the boundaries, one epsilon or a
 * fraction of a percent apart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/math/comparison.hpp"

namespace orvane {
namespace {

constexpr double eps = std::numeric_limits<double>::epsilon();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(Closeness, TableOfCases) {
    // The tolerance is 42 epsilon times an operand; close needs both operands to accept the
    // difference, close_enough just one. Against zero the bound is (42 eps)^2, about 8.697e-29.
    // For inf against 1e308 the difference and the tolerance scaled by inf are both infinite, so a
    // plain <= would wrongly accept the pair.
    const double nan = std::nan("");
    struct Case {
        double a, b;
        bool close, close_enough;
    } cases[] = {
        {1.0, 1.0 + 42 * eps, true, true},
        {1.0, 1.0 + 43 * eps, false, false},
        {1.0 + 43 * eps, 1.0, false, false},
        {1.0 - 42 * eps, 1.0, false, true},  // only the larger operand's tolerance suffices
        {8.6e-29, 0.0, true, true},
        {8.7e-29, 0.0, false, false},
        {8.697191480061655e-29, 0.0, false, false},  // the zero test is strict
        {0.0, -8.6e-29, true, true},
        {-0.0, 0.0, true, true},
        {inf, inf, true, true},
        {inf, -inf, false, false},
        {nan, nan, false, false},
        {nan, 1.0, false, false},
        {inf, 1e308, false, false},
        {1e308, -1e308, false, false},  // the difference overflows
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(close(c.a, c.b), c.close) << c.a << " vs " << c.b;
        EXPECT_EQ(close_enough(c.a, c.b), c.close_enough) << c.a << " vs " << c.b;
    }
}

TEST(Closeness, TakesTheMultipleAsParameter) {
    EXPECT_TRUE(close(1.0, 1.0 + 2500 * eps, 2500));
    EXPECT_FALSE(close(1.0, 1.0 + 2501 * eps, 2500));
    // The bound against zero grows with the square of the multiple: (2500 eps)^2 is about
    // 3.08e-25, and the value at the bound itself is refused.
    EXPECT_TRUE(close(3.0814879110195774e-25 * 0.99, 0.0, 2500));
    EXPECT_FALSE(close(3.0814879110195774e-25, 0.0, 2500));
}

TEST(TotalOrder, OrdersSignedZerosInfinitiesAndNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Listed in ascending order. Negating a NaN flips its sign bit, which puts it below -inf,
    // while the positive one comes after inf; -0.0 precedes 0.0 although == calls them equal.
    const double ordered[] = {-nan, -inf, -1e308, -1.0, -0.0, 0.0, 5e-324, 1.0, inf, nan};
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        EXPECT_EQ(total_cmp(ordered[i], ordered[i + 1]), -1) << i;
        EXPECT_EQ(total_cmp(ordered[i + 1], ordered[i]), 1) << i;
        // Equal bit patterns give 0, even for -nan, which == would call unequal to itself.
        EXPECT_EQ(total_cmp(ordered[i], ordered[i]), 0) << i;
    }
}

TEST(SaturatingCast, ClampsAndMapsNaNToZero) {
    // A plain cast of a value outside the target range is undefined behaviour in C++, so the
    // limits have to be applied before converting.
    EXPECT_EQ(saturating_cast<std::int32_t>(1e20), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(saturating_cast<std::int32_t>(-1e20), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(saturating_cast<std::uint32_t>(-3.5), 0u);
    EXPECT_EQ(saturating_cast<std::int64_t>(std::nan("")), 0);
    // In range, the fraction is dropped towards zero, not rounded to -3.
    EXPECT_EQ(saturating_cast<std::int32_t>(-2.9), -2);
}

}  // namespace
}  // namespace orvane
