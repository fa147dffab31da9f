/*
 * Checks the parameter rules of the GJR-GARCH model at two levels: a constraint over the whole
 * vector, which also covers sums of parameters, and a scalar domain for one parameter picked by
 * its index. Both use the order omega, alpha, beta, gamma, lambda, v0.
 */
#include "core/models/equity/gjr_garch_constraint.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace orvane::gjr_garch_constraint_test {

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real kInf = std::numeric_limits<Real>::infinity();

// Most refused rows change the first row in one place, so a wrong verdict points to one rule. The
// sum rules need rows of their own: 0.1 - 1.0 = -0.9 is refused, while 1.0 - 1.0 = 0 is still
// accepted.
TEST(GjrGarchConstraint, TestsTheWholeVector) {
    const GjrGarchConstraint c(252.0);
    struct Case {
        Array x;
        bool accepted;
    };
    const Case cases[] = {
        {Array{1e-6, 0.1, 0.8, 0.1, 0.2, 1e-4}, true},
        {Array{1e-6, -0.0, 0.8, 0.1, 0.2, 1e-4}, true},
        {Array{1e-6, 0.1, 1.0, -1.0, 0.2, 1e-4}, false},  // alpha + gamma < 0
        {Array{1e-6, 1.0, 1.0, -1.0, 0.2, 1e-4}, true},
        {Array{1e-6, 0.6, 0.3, -0.5, 0.0, 1e-4}, false},  // beta + gamma < 0
        {Array{0.0, 0.1, 0.8, 0.1, 0.2, 1e-4}, false},
        {Array{1e-6, 0.1, 0.8, 0.1, 0.2, 0.0}, false},
        {Array{kInf, 0.1, 0.8, 0.1, 0.2, 1e-4}, false},
        {Array{1e-6, 1.5, 0.8, 0.1, 0.2, 1e-4}, false},
        {Array{1e-6, 0.1, 0.8, 1.5, 0.2, 1e-4}, false},
        {Array{1e-6, 0.1, 0.8, 0.1, kNaN, 1e-4}, false},
        {Array{1e-6, 0.1, 0.8, 0.1, 1e80, 1e-4}, false},  // residual variance not representable
        {Array{1e-6, 0.1, 0.8, 0.1, 0.2}, false},
        {Array{1e-6, 0.1, 0.8, 0.1, 0.2, 1e-4, 0.0}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        EXPECT_EQ(c.test(cases[i].x), cases[i].accepted);
    }
    // the coefficients are checked at the constraint's D
    EXPECT_FALSE(GjrGarchConstraint(1e160).test(Array{1e-6, 0.1, 0.8, 0.1, 0.2, 1e-4}));
}

TEST(GjrGarchConstraint, BoundsFollowTheParameterOrder) {
    const GjrGarchConstraint c(252.0);
    // One entry more than the model has: the seventh gets the unbounded range, and the two-element
    // array below gets just the bounds of omega and alpha. The size of the argument sets the size
    // of the result, and its values play no part.
    const Array seven = Array::with_size(7);
    EXPECT_EQ(c.lower_bound(seven), (Array{0.0, 0.0, 0.0, -1.0, -MAX_REAL, 0.0, -MAX_REAL}));
    EXPECT_EQ(c.upper_bound(seven), (Array{MAX_REAL, 1.0, 1.0, 1.0, MAX_REAL, MAX_REAL, MAX_REAL}));
    EXPECT_EQ(c.lower_bound(Array{5.0, 5.0}), (Array{0.0, 0.0}));
}

// Kinds 0 to 5 follow the parameter order; 9 stands for an index past the end, where being finite
// is enough. Kind 1 is probed at 1.0000000000000002, the next double above 1, so its upper bound
// carries no tolerance.
TEST(ScalarDomain, EachKindGuardsItsParameter) {
    struct Case {
        std::size_t kind;
        Real low, high;
        Array in, out;
    };
    const Case cases[] = {
        {0, 0.0, MAX_REAL, Array{1e-300, MAX_REAL}, Array{0.0, kInf, kNaN}},
        {1, 0.0, 1.0, Array{-0.0, 1.0}, Array{-1e-300, 1.0000000000000002, kNaN}},
        {2, 0.0, 1.0, Array{0.0, 0.5}, Array{-0.1, 2.0}},
        {3, -1.0, 1.0, Array{-1.0, 1.0}, Array{-1.1, kNaN}},
        {4, -MAX_REAL, MAX_REAL, Array{-1e300, 1e300}, Array{kInf, kNaN}},
        {5, 0.0, MAX_REAL, Array{1e-4}, Array{-0.0, kInf}},
        {9, -MAX_REAL, MAX_REAL, Array{-5.0, 5.0}, Array{-kInf}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind);
        const ScalarDomain d(c.kind);
        EXPECT_TRUE(d.test(c.in));
        EXPECT_TRUE(d.test(Array{}));
        // The bad value comes second, behind an accepted one, so a test that looked at the first
        // element alone would fail here.
        for (const Real x : c.out) EXPECT_FALSE(d.test(Array{c.in[0], x})) << x;
        EXPECT_EQ(d.lower_bound(Array::with_size(3)), Array::filled(3, c.low));
        EXPECT_EQ(d.upper_bound(Array::with_size(2)), Array::filled(2, c.high));
    }
}

}  // namespace orvane::gjr_garch_constraint_test
