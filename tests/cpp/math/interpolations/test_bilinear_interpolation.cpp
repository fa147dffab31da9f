/*
 * Checks interpolation that is linear in x and in y inside each grid cell, along with its range
 * rule, NaN handling and constructor checks. Data goes in as two axes and a row of z per y node.
 * Expected values come from functions the method must reproduce exactly, so a wrong cell or
 * swapped axes shows up as a wrong number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/math/interpolations/bilinear_interpolation.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using Rows = std::vector<std::vector<Real>>;

TEST(BilinearInterpolation, InterpolatesTheUnitCell) {
    BilinearInterpolation f({0, 1}, {0, 1}, Rows{{0, 1}, {2, 3}});
    EXPECT_EQ(f.value(0.5, 0.5), 1.5);
    EXPECT_EQ(f.value(1, 0), 1.0);
    EXPECT_EQ(f.value(0, 1), 2.0);
    // The 1.5 is 2 * 0.75. The unequal weights on x and y would expose swapped arguments, which
    // the centre point (0.5, 0.5) would not.
    EXPECT_EQ(f.value(0.25, 0.75), 0.25 + 1.5);  // z = x + 2y
    EXPECT_EQ(f.x_min(), 0.0);
    EXPECT_EQ(f.y_max(), 1.0);
    EXPECT_CORE_ERROR((void)f.value(2, 0),
                      "interpolation range is [0, 1] x [0, 1]: extrapolation at (2, 0) not allowed");
    f.set_extrapolation(true);
    EXPECT_EQ(f.value(2, 0), 2.0);
    // The cell's own formula carries on outside the grid: -1 + 2 * 2 = 3.
    EXPECT_EQ(f.value(-1, 2), 3.0);
    // Allowing extrapolation does not widen the range: is_in_range still reports the grid's own
    // bounds, edges included, and NaN counts as outside.
    EXPECT_FALSE(f.is_in_range(2, 0));
    EXPECT_TRUE(f.is_in_range(1, 1));
    EXPECT_FALSE(f.is_in_range(std::nan(""), 0));
}

TEST(BilinearInterpolation, ReproducesBilinearFunctionsOnUnevenGrids) {
    const std::vector<Real> x{0.0, 0.5, 2.0, 3.5};
    const std::vector<Real> y{-1.0, 0.0, 4.0};
    // The a * b term matters: within a cell the interpolant has such a term too, so agreement
    // holds to rounding on cells of any size. The sample points below mix nodes, both outer edges
    // and cell interiors.
    auto g = [](Real a, Real b) { return 1.0 + 2.0 * a - b + 0.5 * a * b; };
    Rows z;
    for (Real b : y) {
        z.emplace_back();
        for (Real a : x) z.back().push_back(g(a, b));
    }
    const BilinearInterpolation f(x, y, z);
    for (Real a : {0.0, 0.3, 0.5, 1.7, 3.5})
        for (Real b : {-1.0, -0.2, 0.0, 3.9, 4.0}) EXPECT_NEAR(f.value(a, b), g(a, b), 1e-14) << a << " " << b;
}

TEST(BilinearInterpolation, RefusesBadGrids) {
    const Real inf = std::numeric_limits<Real>::infinity();
    struct Case {
        std::vector<Real> x, y;
        Rows z;
        std::string message;
    };
    // Row and column numbers in the messages count from zero, and z[1][0] names the second y node
    // and first x node.
    const Case cases[] = {
        {{0}, {0, 1}, {{0}, {0}}, "bilinear interpolation needs at least 2 x points, got 1"},
        {{0, 1}, {0}, {{0, 0}}, "bilinear interpolation needs at least 2 y points, got 1"},
        {{0, inf}, {0, 1}, {{0, 0}, {0, 0}}, "x values must be finite, got inf"},
        {{0, 1}, {1, 1}, {{0, 0}, {0, 0}}, "y values must be strictly increasing"},
        {{0, 1}, {0, 1}, {{0, 1}}, "z must have one row per y node (1 rows vs 2 y values)"},
        {{0, 1}, {0, 1}, {{0, 1}, {0, 1, 2}}, "z row 1 must have one column per x node (3 vs 2)"},
        {{0, 1}, {0, 1}, {{0, 1}, {inf, 1}}, "z values must be finite, got z[1][0] = inf"},
    };
    for (std::size_t row_index = 0; row_index < std::size(cases); ++row_index) {
        const auto& c = cases[row_index];
        SCOPED_TRACE(::testing::Message() << "row " << row_index);
        EXPECT_CORE_ERROR(BilinearInterpolation(c.x, c.y, c.z), c.message);
    }
}

TEST(BilinearInterpolation, NaNIsRefusedWithOrWithoutExtrapolation) {
    BilinearInterpolation f({0, 1}, {0, 1}, Rows{{0, 1}, {2, 3}});
    EXPECT_CORE_ERROR((void)f.value(std::nan(""), 0.5), "interpolation cannot be evaluated at NaN");
    f.set_extrapolation(true);
    EXPECT_CORE_ERROR((void)f.value(0.5, std::nan("")), "interpolation cannot be evaluated at NaN");
    // Calls through the base interface must reach the same evaluation: 0.5 + 2 * 0.5 = 1.5.
    const Interpolation2D& through_interface = f;
    EXPECT_EQ(through_interface.value(0.5, 0.5), 1.5);
}

}  // namespace
}  // namespace orvane
