/*
 * Pins down the linear scheme on the small set of nodes (0, 0), (1, 10), (2, 30), whose slopes are
 * 10 and 20. Values, derivatives and running integrals are compared exactly, first inside the
 * range and then beyond it once extrapolation is allowed. A table of bad node sets then fixes
 * which failure is reported first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

#include "core/math/interpolations/linear_interpolation.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace linear_test {

constexpr Real kInf = std::numeric_limits<Real>::infinity();
constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

// Checked at compile time, so a factory that no longer meets the concept, or yields another type,
// stops the build instead of failing a test.
static_assert(Interpolator<Linear>);
static_assert(std::is_same_v<InterpolationOf<Linear>, LinearInterpolation>);

TEST(LinearInterpolation, ValuesDerivativesAndPrimitivesOnTheNodes) {
    const auto f = Linear{}.interpolate(std::vector<Real>{0, 1, 2}, std::vector<Real>{0, 10, 30});
    EXPECT_EQ(f.value(1.0), 10.0);
    EXPECT_EQ(f.derivative(1.0), 20.0);  // right-hand segment
    EXPECT_EQ(f.derivative(0.5), 10.0);
    EXPECT_EQ(f.value(2.0), 30.0);
    EXPECT_EQ(f.value(1.5), 20.0);
    EXPECT_EQ(f.primitive(0.0), 0.0);
    EXPECT_EQ(f.primitive(1.0), 5.0);
    EXPECT_EQ(f.primitive(2.0), 25.0);
    // The area up to node 1 is 5; the trapezoid from 1 to 1.5 has heights 10 and 20 and adds 7.5,
    // giving 12.5.
    EXPECT_EQ(f.primitive(1.5), 5.0 + 0.5 * (10.0 + 20.0) / 2.0);
}

TEST(LinearInterpolation, ExtrapolatesOnlyWhenAllowed) {
    auto f = Linear{}.interpolate(std::vector<Real>{0, 1, 2}, std::vector<Real>{0, 10, 30});
    EXPECT_CORE_ERROR((void)f.value(2.5), "interpolation range is [0, 2]: extrapolation at 2.5 not allowed");
    EXPECT_CORE_ERROR((void)f.derivative(-1.0), "interpolation range is [0, 2]: extrapolation at -1 not allowed");
    EXPECT_CORE_ERROR((void)f.primitive(3.0), "interpolation range is [0, 2]: extrapolation at 3 not allowed");
    EXPECT_CORE_ERROR((void)f.value(kNaN), "interpolation cannot be evaluated at NaN");
    EXPECT_FALSE(f.allow_extrapolation());
    f.set_allow_extrapolation(true);
    // The end segments are continued with their own slopes: 30 + 20 * 0.5 = 40 on the right, and 0
    // - 10 * 1 = -10 on the left.
    EXPECT_EQ(f.value(2.5), 40.0);
    EXPECT_EQ(f.value(-1.0), -10.0);
    EXPECT_EQ(f.derivative(-1.0), 10.0);
    EXPECT_EQ(f.primitive(-1.0), -(-5.0));  // minus the (negative) area between -1 and 0
    // The value at 3 is 50, so the step from 2 to 3 adds (30 + 50) / 2 = 40 to the 25 inside the
    // range.
    EXPECT_EQ(f.primitive(3.0), 25.0 + 40.0);
    EXPECT_CORE_ERROR((void)f.value(kNaN), "interpolation cannot be evaluated at NaN");
}

TEST(LinearInterpolation, RefusesBadNodesWithTheFirstFailure) {
    // Several rows break more than one rule, so the expected message also fixes the order in which
    // the checks run.
    struct Case {
        std::vector<Real> x, y;
        const char* message;
    };
    const Case cases[] = {
        {{0}, {1}, "linear interpolation needs at least 2 points, got 1"},
        {{}, {}, "linear interpolation needs at least 2 points, got 0"},
        {{0, 1}, {1, 2, 3}, "x and y must have equal length (2 vs 3)"},
        {{0, 0}, {1, 2}, "x values must be strictly increasing"},
        {{1, 0}, {1, 2}, "x values must be strictly increasing"},
        {{0, 1}, {1, kInf}, "y values must be finite, got inf"},
        {{0, kNaN}, {kNaN, 1}, "x values must be finite, got NaN"},  // x before y
        {{0, 2, 1}, {0, 0, kInf}, "y values must be finite, got inf"},  // finiteness before order
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_CORE_ERROR(LinearInterpolation(c.x, c.y), c.message);
    }
}

}  // namespace linear_test
}  // namespace orvane
