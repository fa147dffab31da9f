/*
 * Checks a surface built by fitting a cubic spline along x for each row of z and then splining
 * across the rows in y. Expected values come from hand-worked splines, from a smooth function
 * sampled on an uneven grid, and from the exact error texts. Rows are indexed y first, so z[j][i]
 * belongs to x[i] and y[j].
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/math/interpolations/bicubic_spline_interpolation.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using Rows = std::vector<std::vector<Real>>;

// Two y nodes leave a straight line across the rows, so at x = 0.5 the surface is 0.6875 * (1 +
// y): 1.5 times 0.6875 at y = 0.5, and 4 times once extrapolation admits y = 3.
TEST(BicubicSpline, TwoRowsInterpolateLinearlyAcrossRowSplines) {
    const std::vector<Real> x{0, 1, 2};
    BicubicSpline f(x, {0, 2}, Rows{{0, 1, 0}, {0, 3, 0}});
    // the natural spline through (0,0),(1,1),(2,0) is 0.6875 at 0.5; three times that for the second row
    EXPECT_NEAR(f.value(0.5, 0.0), 0.6875, 1e-15);
    EXPECT_NEAR(f.value(0.5, 2.0), 3.0 * 0.6875, 1e-15);
    EXPECT_NEAR(f.value(0.5, 0.5), 0.75 * 0.6875 + 0.25 * 3.0 * 0.6875, 1e-15);
    EXPECT_CORE_ERROR((void)f.value(0.5, 3.0),
                      "interpolation range is [0, 2] x [0, 2]: extrapolation at (0.5, 3) not allowed");
    EXPECT_CORE_ERROR((void)f.value(std::nan(""), 1.0), "interpolation cannot be evaluated at NaN");
    f.set_extrapolation(true);
    EXPECT_NEAR(f.value(0.5, 3.0), 4.0 * 0.6875, 1e-14);
}

TEST(BicubicSpline, IsExactOnNodesAndSmoothBetween) {
    const std::vector<Real> x{0.0, 0.7, 1.5, 2.0, 3.2};
    const std::vector<Real> y{-1.0, 0.0, 0.5, 2.0};
    auto g = [](Real a, Real b) { return std::sin(a) * std::cos(0.5 * b); };
    Rows z;
    for (Real b : y) {
        z.emplace_back();
        for (Real a : x) z.back().push_back(g(a, b));
    }
    const BicubicSpline f(x, y, z);
    for (std::size_t j = 0; j < y.size(); ++j)
        for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(f.value(x[i], y[j]), z[j][i], 1e-15);
    EXPECT_NEAR(f.value(1.1, 1.0), g(1.1, 1.0), 2e-2);  // coarse grid, natural ends
}

// Row-level failures surface with the one-dimensional wording: in "x and y must have equal length
// (2 vs 3)" the "y" is a row of z, not the y axis.
TEST(BicubicSpline, RefusesBadGrids) {
    EXPECT_CORE_ERROR(BicubicSpline({0, 1}, {0}, Rows{{0, 1}}), "bicubic spline needs at least 2 y points, got 1");
    EXPECT_CORE_ERROR(BicubicSpline({0, 1}, {0, std::nan("")}, Rows{{0, 1}, {0, 1}}),
                      "y values must be finite, got NaN");
    EXPECT_CORE_ERROR(BicubicSpline({0, 1}, {1, 0}, Rows{{0, 1}, {0, 1}}), "y values must be strictly increasing");
    EXPECT_CORE_ERROR(BicubicSpline({0, 1}, {0, 1}, Rows{{0, 1}}),
                      "z must have one row per y node (1 rows vs 2 y values)");
    // the x axis and the rows are the row splines' to check
    EXPECT_CORE_ERROR(BicubicSpline({0, 1}, {0, 1}, Rows{{0, 1}, {0, 1, 2}}),
                      "x and y must have equal length (2 vs 3)");
    EXPECT_CORE_ERROR(BicubicSpline({0}, {0, 1}, Rows{{0}, {0}}), "cubic interpolation needs at least 2 points, got 1");
    EXPECT_CORE_ERROR(BicubicSpline({1, 0}, {0, 1}, Rows{{0, 1}, {0, 1}}), "x values must be strictly increasing");
}

}  // namespace
}  // namespace orvane
