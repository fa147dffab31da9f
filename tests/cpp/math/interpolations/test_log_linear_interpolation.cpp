/*
 * Tests the scheme that is linear in the logarithm of y. Nodes taken from the exponential function
 * make the expected results known in closed form, inside the range and beyond it. A table of bad
 * inputs then shows that the sign of y is looked at first, and that later failures carry the
 * linear scheme's messages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "core/math/interpolations/log_linear_interpolation.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

static_assert(Interpolator<LogLinear>);

TEST(LogLinearInterpolation, IsExponentialBetweenAndBeyondNodes) {
    const Real e = std::numbers::e;
    // The logarithms at the nodes are 0 and 1, so the interpolant is exp(x) everywhere and equals
    // its own derivative; at 0.5 both are the square root of e.
    auto f = LogLinear{}.interpolate(std::vector<Real>{0, 1}, std::vector<Real>{1, e});
    EXPECT_NEAR(f.value(0.5), std::sqrt(e), 1e-15);
    EXPECT_NEAR(f.derivative(0.5), std::sqrt(e), 1e-15);
    EXPECT_EQ(f.value(0.0), 1.0);
    EXPECT_CORE_ERROR((void)f.value(2.0), "interpolation range is [0, 1]: extrapolation at 2 not allowed");
    EXPECT_CORE_ERROR((void)f.derivative(std::nan("")), "interpolation cannot be evaluated at NaN");
    f.set_allow_extrapolation(true);
    EXPECT_NEAR(f.value(2.0), e * e, 1e-14);
    EXPECT_NEAR(f.value(-1.0), 1.0 / e, 1e-15);
    EXPECT_EQ(f.value(1000.0), std::numeric_limits<Real>::infinity());  // overflow is not an error
}

TEST(LogLinearInterpolation, RefusesNonPositiveOrdinatesBeforeAnythingElse) {
    struct Case {
        std::vector<Real> x, y;
        const char* message;
    };
    const Real inf = std::numeric_limits<Real>::infinity();
    // Row 1 has three x and two y values, yet the zero in y is reported and not the lengths. NaN
    // fails the positivity test, whereas infinity passes it and is caught by the later finiteness
    // check.
    const Case cases[] = {
        {{0, 1}, {1, 0}, "log-linear interpolation requires positive y values, got y[1] = 0"},
        {{0, 1, 2}, {1, 0}, "log-linear interpolation requires positive y values, got y[1] = 0"},
        {{0, 1}, {-2, 1}, "log-linear interpolation requires positive y values, got y[0] = -2"},
        {{0, 1}, {1, std::nan("")}, "log-linear interpolation requires positive y values, got y[1] = NaN"},
        {{0, 1}, {1, inf}, "y values must be finite, got inf"},  // the linear scheme's wording
        {{0, 1, 2}, {1, 2}, "x and y must have equal length (3 vs 2)"},
        {{1}, {1}, "linear interpolation needs at least 2 points, got 1"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_CORE_ERROR(LogLinearInterpolation(c.x, c.y), c.message);
    }
}

}  // namespace
}  // namespace orvane
