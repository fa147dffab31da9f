/*
 * Exercises the wrapper that clamps each coordinate into the grid before the wrapped surface
 * answers, first over a bilinear grid and then over a backward-flat one read through the base
 * interface.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/math/interpolations/backward_flat_linear_interpolation.hpp"
#include "core/math/interpolations/bilinear_interpolation.hpp"
#include "core/math/interpolations/flat_extrapolation_2d.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using Rows = std::vector<std::vector<Real>>;

TEST(FlatExtrapolator2D, ClampsToTheNearestEdgeOrCorner) {
    // Rows follow y and columns follow x, so (-1, 5) clamps to (0, 1) and reads row 1, column 0,
    // which is 2.
    FlatExtrapolator2D f(BilinearInterpolation({0, 1}, {0, 1}, Rows{{0, 1}, {2, 3}}));
    EXPECT_EQ(f.value(2, 0), 1.0);
    EXPECT_EQ(f.value(-1, 5), 2.0);
    EXPECT_EQ(f.value(0.5, -3), 0.5);
    EXPECT_EQ(f.value(0.5, 0.5), 1.5);
    EXPECT_FALSE(f.is_in_range(2, 0));
    EXPECT_EQ(f.x_max(), 1.0);
    EXPECT_CORE_ERROR((void)f.value(std::nan(""), 0), "interpolation cannot be evaluated at NaN");
    f.set_extrapolation(true);  // forwarded; the clamping still decides
    EXPECT_TRUE(f.inner().allow_extrapolation());
    EXPECT_EQ(f.value(2, 0), 1.0);

    const FlatExtrapolator2D g(BackwardflatLinearInterpolation({0, 1, 2}, {0, 1}, Rows{{10, 20, 30}, {11, 21, 31}}));
    const Interpolation2D& surface = g;
    EXPECT_EQ(surface.value(9, 9), 31.0);
    EXPECT_EQ(surface.value(-9, -9), 10.0);
}

}  // namespace
}  // namespace orvane
