/*
 * Checks one step of the bound-constrained quadratic model. The path x - t g, bent at the bounds,
 * is first followed to its generalized Cauchy point, which also settles which coordinates are
 * free; the model is then minimised over those coordinates and the move is cut back at the box.
 * Most cases use an empty matrix, for which B is the identity and results can be worked out by
 * hand. The last ones add pairs to give B real curvature.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "optimize/lbfgsb/compact.hpp"
#include "optimize/lbfgsb/geometry.hpp"

namespace orvane::opt::lbfgsb {
namespace geometry_test {

using Indices = std::vector<std::size_t>;

// What one model step produced: the Cauchy point, the indices still free there, and the point
// after the subspace minimisation.
struct Run {
    std::vector<double> xc;
    std::vector<std::size_t> free;
    std::vector<double> xbar;
};

// Runs the two stages in their required order, since primal_minimize reads the Cauchy point and
// free set that generalized_cauchy writes into cp.
inline Run model_step(const std::vector<double>& x, const std::vector<double>& g, const std::vector<double>& lower,
                      const std::vector<double>& upper, Compact& b) {
    const std::size_t n = x.size();
    // The workspace is sized by the capacity of b rather than by its present number of pairs.
    Geometry geometry(n, b.capacity());
    CauchyPoint cp(n);
    const Box box{lower, upper};
    Run run;
    // EXPECT is used because a fatal ASSERT can only appear in a function returning void.
    EXPECT_TRUE(geometry.generalized_cauchy(x, g, box, b, cp));
    run.xc = cp.xc;
    run.free = cp.free;
    run.xbar.resize(n);
    EXPECT_TRUE(geometry.primal_minimize(x, g, cp, box, b, run.xbar));
    return run;
}

}  // namespace geometry_test

namespace {

TEST(OptLbfgsbGeometry, UnboundedIdentityModelStepsToXMinusG) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    Compact b(3, 5);
    const auto run = geometry_test::model_step({1.0, 2.0, 3.0}, {0.5, -1.0, 2.0}, {-inf, -inf, -inf},
                                               {inf, inf, inf}, b);
    EXPECT_EQ(run.xc, (std::vector<double>{0.5, 3.0, 1.0}));
    EXPECT_EQ(run.free, (geometry_test::Indices{0, 1, 2}));
    EXPECT_EQ(run.xbar, (std::vector<double>{0.5, 3.0, 1.0}));
}

TEST(OptLbfgsbGeometry, ZeroGradientStaysPut) {
    Compact b(2, 5);
    const auto run = geometry_test::model_step({1.0, 2.0}, {0.0, 0.0}, {0.0, 0.0}, {3.0, 3.0}, b);
    EXPECT_EQ(run.xc, (std::vector<double>{1.0, 2.0}));
    // Nothing moves, so no coordinate reaches a bound and both remain free.
    EXPECT_EQ(run.free, (geometry_test::Indices{0, 1}));
    EXPECT_EQ(run.xbar, (std::vector<double>{1.0, 2.0}));
}

TEST(OptLbfgsbGeometry, WorkedExampleFixesBothCoordinates) {
    Compact b(2, 5);
    const auto run = geometry_test::model_step({0.0, 0.0}, {2.0, -4.0}, {-1.0, -1.0}, {1.0, 1.0}, b);
    // Along -g = (-2, 4), coordinate 1 meets its bound at t = 1/4 and coordinate 0 at t = 1/2.
    // Both come before the minimiser at t = 1, so both are fixed and no free coordinate is left
    // for the second stage.
    EXPECT_EQ(run.xc, (std::vector<double>{-1.0, 1.0}));
    EXPECT_TRUE(run.free.empty());
    EXPECT_EQ(run.xbar, run.xc);
}

TEST(OptLbfgsbGeometry, CoordinatesPushedOutwardDoNotMove) {
    Compact b(3, 5);
    // x0 at lower with g > 0, x1 at upper with g < 0, x2 interior
    const auto run = geometry_test::model_step({0.0, 1.0, 0.5}, {1.0, -1.0, 0.1}, {0.0, -1.0, 0.0}, {2.0, 1.0, 1.0}, b);
    // The two blocked coordinates stay exactly on their bounds and are not listed as free,
    // although their gradients are not zero.
    EXPECT_EQ(run.xc[0], 0.0);
    EXPECT_EQ(run.xc[1], 1.0);
    EXPECT_EQ(run.free, (geometry_test::Indices{2}));
    EXPECT_NEAR(run.xbar[2], 0.4, 1e-15);  // the breakpoint at t = 5 lies beyond the minimiser t = 1
}

TEST(OptLbfgsbGeometry, EqualBreakpointsAreFixedTogether) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    Compact b(3, 5);
    // The breakpoints are 0.5 / 1 and 1 / 2, both 0.5. The third coordinate has no bound and keeps
    // the path descending past them.
    const auto run = geometry_test::model_step({0.0, 0.0, 0.0}, {-1.0, -2.0, -10.0}, {-inf, -inf, -inf},
                                               {0.5, 1.0, inf}, b);
    // both first coordinates reach their bound at t = 0.5
    EXPECT_EQ(run.xc[0], 0.5);
    EXPECT_EQ(run.xc[1], 1.0);
    EXPECT_EQ(run.free, (geometry_test::Indices{2}));
}

TEST(OptLbfgsbGeometry, FixedCoordinateIsNeverFree) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The displacement z for coordinate 0 is 0 and its flag below is not set, so only its equal
    // bounds of 2.0 can keep it out of the free set.
    const std::vector<double> x{2.0, 0.0}, z{0.0, 0.5}, fixed_value{0.0, 0.0}, lower{2.0, -1.0}, upper{2.0, 1.0};
    const std::vector<char> fixed{0, 0};
    CauchyPoint cp(2);
    ASSERT_TRUE(point_on_path(x, z, fixed, fixed_value, Box{lower, upper}, cp));
    EXPECT_EQ(cp.free, (geometry_test::Indices{1}));
    const std::vector<double> huge{0.0, inf};
    const std::vector<double> open_lower{-inf, -inf}, open_upper{inf, inf};
    // With an open box nothing clips the infinite displacement, so the point would not be finite
    // and the call must report failure.
    EXPECT_FALSE(point_on_path(x, huge, fixed, fixed_value, Box{open_lower, open_upper}, cp));
}

TEST(OptLbfgsbGeometry, SubspaceStepSolvesTheModelWithPairs) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    Compact b(2, 5);
    // Both pairs satisfy y = A s with the matrix A of rows (3, 1) and (1, 2). Their products s.y
    // are 3 and 2.52, so both updates are accepted.
    ASSERT_TRUE(b.update(std::vector<double>{1.0, 0.0}, std::vector<double>{3.0, 1.0}));
    ASSERT_TRUE(b.update(std::vector<double>{0.2, 1.0}, std::vector<double>{1.6, 2.2}));
    const std::vector<double> x{1.0, 1.0}, g{0.7, -0.3};
    const auto run = geometry_test::model_step(x, g, {-inf, -inf}, {inf, inf}, b);
    // Without bounds the subspace point is the model minimiser: B (xbar - x) = -g.
    std::vector<double> step{run.xbar[0] - x[0], run.xbar[1] - x[1]}, bs(2);
    ASSERT_TRUE(b.times(step, bs));
    EXPECT_NEAR(bs[0], -g[0], 1e-12);
    EXPECT_NEAR(bs[1], -g[1], 1e-12);
}

TEST(OptLbfgsbGeometry, SubspaceStepIsTruncatedAtTheFirstBound) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Two orthogonal pairs make B = diag(4, 0.25).
    Compact b(2, 5);
    // The newest pair gives theta = 0.0625 / 0.25 = 0.25, which already fits coordinate 1, and the
    // older pair corrects coordinate 0 to 4.
    ASSERT_TRUE(b.update(std::vector<double>{1.0, 0.0}, std::vector<double>{4.0, 0.0}));
    ASSERT_TRUE(b.update(std::vector<double>{0.0, 1.0}, std::vector<double>{0.0, 0.25}));
    const std::vector<double> x{0.0, 0.0}, g{-1.0, -1.0};
    const auto run = geometry_test::model_step(x, g, {-inf, -inf}, {inf, 2.0}, b);
    // Cauchy point at t = 2 / 4.25 along (1, 1), both free; the model
    // minimiser (0.25, 4) lies beyond the bound 2 of coordinate 1.
    const double t = 2.0 / 4.25;
    EXPECT_NEAR(run.xc[0], t, 1e-15);
    EXPECT_NEAR(run.xc[1], t, 1e-15);
    EXPECT_EQ(run.free, (geometry_test::Indices{0, 1}));
    // The fraction of the way from the Cauchy point to the minimiser at which coordinate 1 reaches
    // 2, about 0.433. The whole move is scaled by it, so coordinate 0 ends at 0.375 and not at its
    // own minimiser 0.25.
    const double alpha = (2.0 - t) / (4.0 - t);
    EXPECT_NEAR(run.xbar[1], 2.0, 1e-14);
    // The tolerance in the line before would allow a tiny overshoot, but the bound has to hold
    // exactly.
    EXPECT_LE(run.xbar[1], 2.0);
    EXPECT_NEAR(run.xbar[0], t + alpha * (0.25 - t), 1e-14);
}

}  // namespace
}  // namespace orvane::opt::lbfgsb
