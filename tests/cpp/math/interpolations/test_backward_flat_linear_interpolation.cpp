/*
 * Checks a two-dimensional interpolation that is backward flat along x and linear along y. The z
 * matrix has one row per y node and one column per x node. Range errors, extrapolation and grid
 * validation are covered too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/math/interpolations/backward_flat_linear_interpolation.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using Rows = std::vector<std::vector<Real>>;

TEST(BackwardflatLinearInterpolation, FlatAlongXLinearAlongY) {
    BackwardflatLinearInterpolation f({0, 1, 2}, {0, 1}, Rows{{10, 20, 30}, {11, 21, 31}});
    struct Case {
        Real x, y, value;
    };
    const Case cases[] = {
        {0.5, 0, 20}, {1, 0, 20}, {1.5, 0.5, 30.5}, {0, 1, 11}, {0, 0, 10}, {2, 1, 31}, {1.000001, 0, 30},
    };
    for (std::size_t row_index = 0; row_index < std::size(cases); ++row_index) {
        const auto& c = cases[row_index];
        SCOPED_TRACE(::testing::Message() << "row " << row_index);
        // For (1.5, 0.5) x selects the column of node 2 and y averages its 30 and 31, giving 30.5.
        // Just past node 1, x = 1.000001 already takes the next column.
        EXPECT_EQ(f.value(c.x, c.y), c.value) << c.x << " " << c.y;
    }
    EXPECT_CORE_ERROR((void)f.value(-1, 0),
                      "interpolation range is [0, 2] x [0, 1]: extrapolation at (-1, 0) not allowed");
    f.set_extrapolation(true);
    EXPECT_EQ(f.value(-1, 0), 10.0);
    EXPECT_EQ(f.value(5, 0), 30.0);
    // Extrapolation stays flat along x but continues the line along y: 20 + 2 * (21 - 20) = 22.
    EXPECT_EQ(f.value(1, 2), 22.0);
    EXPECT_CORE_ERROR((void)f.value(std::nan(""), 0), "interpolation cannot be evaluated at NaN");
}

TEST(BackwardflatLinearInterpolation, RefusesBadGridsWithItsOwnName) {
    EXPECT_CORE_ERROR(BackwardflatLinearInterpolation({0}, {0, 1}, Rows{{0}, {0}}),
                      "backward-flat linear interpolation needs at least 2 x points, got 1");
    // Row numbers in the message count from 0, so row 1 is the second, shorter one.
    EXPECT_CORE_ERROR(BackwardflatLinearInterpolation({0, 1}, {0, 1}, Rows{{0, 1}, {0}}),
                      "z row 1 must have one column per x node (1 vs 2)");
}

}  // namespace
}  // namespace orvane
