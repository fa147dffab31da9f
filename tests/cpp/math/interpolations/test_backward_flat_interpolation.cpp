/*
 * Checks the backward-flat interpolation, its primitive measured from the first node, and its node
 * validation. Inside a period the value is that of the node at its right end, so the first y is
 * seen only at or before the first node. Evaluation outside the nodes is an error until
 * extrapolation is switched on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/math/interpolations/backward_flat_interpolation.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

static_assert(Interpolator<BackwardFlat>);

TEST(BackwardFlatInterpolation, TakesTheValueOfTheNodeAtTheRightOfEachPeriod) {
    auto f = BackwardFlat{}.interpolate(std::vector<Real>{0, 1, 2}, std::vector<Real>{1, 2, 3});
    struct Case {
        Real x, value;
    };
    // A node closes the period on its left: x = 1 still gives 2, and x = 1.5 already gives 3.
    for (const auto& c : {Case{0, 1}, Case{0.5, 2}, Case{1, 2}, Case{1.5, 3}, Case{2, 3}})
        EXPECT_EQ(f.value(c.x), c.value) << c.x;
    EXPECT_EQ(f.primitive(1.0), 2.0);
    EXPECT_EQ(f.primitive(2.0), 5.0);
    // One full period of height 2 plus half a period of height 3: 2 + 1.5 = 3.5.
    EXPECT_EQ(f.primitive(1.5), 3.5);
    EXPECT_CORE_ERROR((void)f.value(-1.0), "interpolation range is [0, 2]: extrapolation at -1 not allowed");
    f.set_allow_extrapolation(true);
    EXPECT_EQ(f.value(-1.0), 1.0);
    EXPECT_EQ(f.primitive(-1.0), -2.0);  // continues with slope y1, not y0
    EXPECT_EQ(f.value(5.0), 3.0);
    // Beyond the last node the last value goes on: 5 + 3 * 1 = 8.
    EXPECT_EQ(f.primitive(3.0), 8.0);
}

TEST(BackwardFlatInterpolation, WorksOnASingleNode) {
    auto f = BackwardFlatInterpolation({1.0}, {5.0});
    EXPECT_EQ(f.value(1.0), 5.0);
    EXPECT_EQ(f.primitive(1.0), 0.0);
    EXPECT_CORE_ERROR((void)f.value(2.0), "interpolation range is [1, 1]: extrapolation at 2 not allowed");
    f.set_allow_extrapolation(true);
    EXPECT_EQ(f.value(2.0), 5.0);
    EXPECT_EQ(f.value(0.0), 5.0);
    // With a single node its value applies on both sides, so the primitive is 5 * (3 - 1) = 10.
    EXPECT_EQ(f.primitive(3.0), 10.0);
    // Allowing extrapolation does not admit NaN.
    EXPECT_CORE_ERROR((void)f.primitive(std::nan("")), "interpolation cannot be evaluated at NaN");
}

TEST(BackwardFlatInterpolation, RefusesBadNodes) {
    struct Case {
        std::vector<Real> x, y;
        const char* message;
    };
    const Case cases[] = {
        {{}, {}, "flat interpolation needs at least 1 point(s), got 0"},
        {{0, 1}, {1}, "x and y must have equal length (2 vs 1)"},
        {{std::numeric_limits<Real>::infinity()}, {1}, "x values must be finite, got inf"},
        {{0}, {std::nan("")}, "y values must be finite, got NaN"},
        {{0, 1, 1}, {1, 2, 3}, "x values must be strictly increasing"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        // Validation happens in the constructor, so no object with bad nodes exists. The rows
        // break one rule each: count, equal length, finite x, finite y, strict order.
        EXPECT_CORE_ERROR(BackwardFlatInterpolation(c.x, c.y), c.message);
    }
}

}  // namespace
}  // namespace orvane
