/*
 * Exercises the bounded L-BFGS-B minimiser on small problems whose answers can be worked out by
 * hand, with and without a box. Plain lambdas supply values, and the gradient then comes from
 * finite differences that count towards nfev; structs with a gradient method supply it
 * analytically. Each test calls minimize and checks how the run ended, often with its counters and
 * final point. Where a run converges, coordinates on a bound are compared exactly, while free ones
 * get a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "optimize/lbfgsb.hpp"

namespace orvane::opt {
namespace lbfgsb_test {

// The minimum is 0 at (1, 1). At the start used below, (-1.2, 1), a = 2.2 and b = -0.44, so the
// value is 4.84 + 19.36 = 24.2.
inline double rosenbrock(std::span<const double> x) {
    const double a = 1.0 - x[0];
    const double b = x[1] - x[0] * x[0];
    return a * a + 100.0 * b * b;
}

struct RosenbrockWithGradient {
    // Filled by value alone, in call order: the start first, then the first trial point. Gradient
    // calls leave no entry.
    std::vector<std::vector<double>> points = {};
    double value(std::span<const double> x) {
        points.emplace_back(x.begin(), x.end());
        return rosenbrock(x);
    }
    bool gradient(std::span<const double> x, std::span<double> out) {
        out[0] = -2.0 * (1.0 - x[0]) - 400.0 * x[0] * (x[1] - x[0] * x[0]);
        out[1] = 200.0 * (x[1] - x[0] * x[0]);
        return true;
    }
};

struct Boom {};

}  // namespace lbfgsb_test

namespace {

TEST(OptLbfgsb, SquareFromOutsideTheBoxEndsExactlyOnTheBound) {
    auto f = [](std::span<const double> x) { return x[0] * x[0]; };
    // The start 5 is clipped to 2, where the gradient is 4; a step to 2 - 4 = -2 is cut at the
    // bound 1. Descent there still points out of the box, so the gradient test passes.
    const auto r = lbfgsb::minimize(f, Problem{{5.0}, Bounds{{1.0}, {2.0}}}, LBfgsBOptions{}, Common{});
    EXPECT_EQ(r.termination, Termination::ConvergedGTol);
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.x, (std::vector<double>{1.0}));
    EXPECT_EQ(r.fun, 1.0);
    EXPECT_EQ(r.nit, 1u);
}

TEST(OptLbfgsb, StartOnABoundWithOutwardGradientStopsAtOnce) {
    auto f = [](std::span<const double> x) { return x[0] + 2.0 * x[1]; };
    const auto r = lbfgsb::minimize(f, Problem{{0.0, -5.0}, Bounds{{1.0, 0.0}, {3.0, 4.0}}}, LBfgsBOptions{}, Common{});
    EXPECT_EQ(r.termination, Termination::ConvergedGTol);
    EXPECT_EQ(r.nit, 0u);
    EXPECT_EQ(r.njev, 1u);
    // One value at the start plus one forward difference for each of the two coordinates.
    EXPECT_EQ(r.nfev, 3u);
    EXPECT_EQ(r.x, (std::vector<double>{1.0, 0.0}));  // the clipped start
    EXPECT_EQ(r.fun, 1.0);
}

TEST(OptLbfgsb, FirstTrialIsXMinusG) {
    lbfgsb_test::RosenbrockWithGradient f;
    const auto r = lbfgsb::minimize(f, Problem{{0.5, 0.0}, std::nullopt}, LBfgsBOptions{},
                                    Common{.maxiter = 1, .maxfev = std::nullopt, .tol = std::nullopt});
    // The analytic gradient at (0.5, 0).
    const double g0 = -2.0 * 0.5 - 400.0 * 0.5 * (0.0 - 0.25);
    const double g1 = 200.0 * (0.0 - 0.25);
    ASSERT_GE(f.points.size(), 2u);
    // Here g = (49, -50), so the trial is (-48.5, 50): a full unit step, not scaled by the
    // gradient's length.
    EXPECT_NEAR(f.points[1][0], 0.5 - g0, 1e-12);
    EXPECT_NEAR(f.points[1][1], 0.0 - g1, 1e-12);
    EXPECT_EQ(r.termination, Termination::MaxIterations);
}

TEST(OptLbfgsb, RosenbrockConvergesToOne) {
    auto f = [](std::span<const double> x) { return lbfgsb_test::rosenbrock(x); };
    const Problem p{{-1.2, 1.0}, std::nullopt};
    struct Case {
        LBfgsBOptions options;
        double tol;
    } cases[] = {
        {LBfgsBOptions{}, 1e-4},
        {LBfgsBOptions{.maxcor = 1}, 1e-3},
        {LBfgsBOptions{.scheme = FiniteDifference::Central}, 1e-4},
        {LBfgsBOptions{.eps = 1e-9}, 1e-4},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const auto r = lbfgsb::minimize(f, p, c.options, Common{});
        EXPECT_TRUE(r.success) << r.message;
        EXPECT_NEAR(r.x[0], 1.0, c.tol);
        EXPECT_NEAR(r.x[1], 1.0, c.tol);
        // Exact equality: fun must belong to the returned x and not to some other trial.
        EXPECT_EQ(r.fun, lbfgsb_test::rosenbrock(r.x));
    }
    lbfgsb_test::RosenbrockWithGradient analytic;
    // With ftol 0 the gradient test has to end the run. The tight gtol needs the analytic
    // gradient, since forward-difference error would swamp 1e-10.
    const auto r = lbfgsb::minimize(analytic, p, LBfgsBOptions{.ftol = 0.0, .gtol = 1e-10}, Common{});
    EXPECT_EQ(r.termination, Termination::ConvergedGTol) << r.message;
    EXPECT_NEAR(r.x[0], 1.0, 1e-9);
    EXPECT_NEAR(r.x[1], 1.0, 1e-9);
}

TEST(OptLbfgsb, BoundActiveProblemsWithKnownSolutions) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Rosenbrock with x0 <= 0.5: the minimum lies on the parabola at x0 = 0.5.
    lbfgsb_test::RosenbrockWithGradient rosen;
    const auto r = lbfgsb::minimize(rosen, Problem{{-1.2, 1.0}, Bounds{{-inf, -inf}, {0.5, inf}}},
                                    LBfgsBOptions{.ftol = 0.0, .gtol = 1e-9}, Common{});
    EXPECT_TRUE(r.success) << r.message;
    // On the bound x0 = 0.5 the second term vanishes at x1 = 0.25, leaving f = 0.5^2 = 0.25.
    EXPECT_EQ(r.x[0], 0.5);
    EXPECT_NEAR(r.x[1], 0.25, 1e-8);
    EXPECT_NEAR(r.fun, 0.25, 1e-12);

    // A separable quadratic whose minimum (3, -1) lies outside [0, 2]^2: the corner (2, 0).
    auto quad = [](std::span<const double> x) { return (x[0] - 3.0) * (x[0] - 3.0) + (x[1] + 1.0) * (x[1] + 1.0); };
    const auto q = lbfgsb::minimize(quad, Problem{{1.0, 1.0}, Bounds{{0.0, 0.0}, {2.0, 2.0}}}, LBfgsBOptions{},
                                    Common{});
    EXPECT_TRUE(q.success) << q.message;
    EXPECT_EQ(q.x, (std::vector<double>{2.0, 0.0}));
    EXPECT_EQ(q.fun, 2.0);

    // A coupled quadratic with one active bound: x^2 + xy + y^2 - 3y has its
    // minimum at (-1, 2); with y <= 1 it is at y = 1, x = -1/2, f = -2.25.
    auto coupled = [](std::span<const double> x) { return x[0] * x[0] + x[0] * x[1] + x[1] * x[1] - 3.0 * x[1]; };
    const auto c = lbfgsb::minimize(coupled, Problem{{2.0, -2.0}, Bounds{{-inf, -inf}, {inf, 1.0}}},
                                    LBfgsBOptions{.ftol = 0.0}, Common{});
    EXPECT_TRUE(c.success) << c.message;
    EXPECT_NEAR(c.x[0], -0.5, 1e-5);
    EXPECT_EQ(c.x[1], 1.0);
    EXPECT_NEAR(c.fun, -2.25, 1e-9);
}

TEST(OptLbfgsb, FixedCoordinateNeverMoves) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::size_t calls = 0;
    auto f = [&](std::span<const double> x) {
        ++calls;
        // Checked inside the objective, so it covers difference points and line-search trials as
        // well as the result. The start 0 must already be moved to 7 before the first call.
        EXPECT_EQ(x[1], 7.0);
        return (x[0] - 1.0) * (x[0] - 1.0) + x[1] * x[1] * x[0];
    };
    const auto r = lbfgsb::minimize(f, Problem{{0.0, 0.0}, Bounds{{-inf, 7.0}, {inf, 7.0}}}, LBfgsBOptions{}, Common{});
    EXPECT_TRUE(r.success) << r.message;
    EXPECT_EQ(r.x[1], 7.0);
    // With x1 = 7 the function is (x0 - 1)^2 + 49 x0, whose derivative is zero at 1 - 24.5 =
    // -23.5.
    EXPECT_NEAR(r.x[0], 1.0 - 49.0 / 2.0, 1e-4);
    EXPECT_EQ(r.nfev, calls);
}

TEST(OptLbfgsb, FunctionToleranceStop) {
    auto f = [](std::span<const double> x) { return lbfgsb_test::rosenbrock(x); };
    const auto r = lbfgsb::minimize(f, Problem{{-1.2, 1.0}, std::nullopt}, LBfgsBOptions{.ftol = 0.5}, Common{});
    EXPECT_EQ(r.termination, Termination::ConvergedFTol);
    EXPECT_EQ(r.message, "converged: change below the f tolerance");
    EXPECT_TRUE(r.success);
    // the shared tolerance stands in for both absent tolerances
    const auto t = lbfgsb::minimize(f, Problem{{-1.2, 1.0}, std::nullopt}, LBfgsBOptions{},
                                    Common{.maxiter = std::nullopt, .maxfev = std::nullopt, .tol = 0.5});
    EXPECT_EQ(t.termination, Termination::ConvergedFTol);
    EXPECT_EQ(t.nit, r.nit);
}

TEST(OptLbfgsb, BudgetsStopsAndErrors) {
    auto f = [](std::span<const double> x) { return lbfgsb_test::rosenbrock(x); };
    const Problem p{{-1.2, 1.0}, std::nullopt};
    const auto iters = lbfgsb::minimize(f, p, LBfgsBOptions{}, Common{.maxiter = 2, .maxfev = {}, .tol = {}});
    EXPECT_EQ(iters.termination, Termination::MaxIterations);
    EXPECT_EQ(iters.nit, 2u);
    // The start takes three calls, one value and two differences. The fourth gives the trial's
    // value, and its gradient no longer fits, so the start is returned.
    const auto fevs = lbfgsb::minimize(f, p, LBfgsBOptions{}, Common{.maxiter = {}, .maxfev = 4, .tol = {}});
    EXPECT_EQ(fevs.termination, Termination::MaxEvaluations);
    EXPECT_EQ(fevs.nfev, 4u);
    EXPECT_EQ(fevs.x, p.x0);  // the first trial was never completed

    auto nan_start = [](std::span<const double>) { return std::nan(""); };
    const auto bad = lbfgsb::minimize(nan_start, p, LBfgsBOptions{}, Common{});
    EXPECT_EQ(bad.termination, Termination::Nonfinite);
    EXPECT_EQ(bad.nfev, 1u);
    EXPECT_TRUE(std::isnan(bad.fun));

    struct StopFirst {
        double value(std::span<const double> x) { return lbfgsb_test::rosenbrock(x); }
        // Called after the first finished iteration; returning Stop must prevent a second one.
        Flow callback(const IterationReport& report) {
            EXPECT_EQ(report.nit, 1u);
            return Flow::Stop;
        }
    } stop;
    const auto cancelled = lbfgsb::minimize(stop, p, LBfgsBOptions{}, Common{});
    EXPECT_EQ(cancelled.termination, Termination::Cancelled);
    EXPECT_EQ(cancelled.nit, 1u);

    auto throws = [](std::span<const double> x) -> double {
        // The start at -1.2 evaluates normally, so the exception comes from the middle of the run
        // and has to pass through minimize unchanged.
        if (x[0] > -1.0) throw lbfgsb_test::Boom{};
        return lbfgsb_test::rosenbrock(x);
    };
    EXPECT_THROW((void)lbfgsb::minimize(throws, p, LBfgsBOptions{}, Common{}), lbfgsb_test::Boom);
}

TEST(OptLbfgsb, UnusableModelWithoutPairsFailsTheLineSearch) {
    // g.g underflows to 0: the model has no positive curvature along the path.
    struct Tiny {
        double value(std::span<const double> x) { return 1e-170 * x[0]; }
        bool gradient(std::span<const double>, std::span<double> out) {
            // 1e-170 squared is 1e-340, below the smallest subnormal double, about 4.9e-324.
            out[0] = 1e-170;
            return true;
        }
    } tiny;
    // gtol 0 keeps the tiny gradient from counting as converged, so the run gets as far as the
    // line search.
    const auto r = lbfgsb::minimize(tiny, Problem{{1.0}, std::nullopt}, LBfgsBOptions{.gtol = 0.0}, Common{});
    EXPECT_EQ(r.termination, Termination::LineSearchFailed);
    EXPECT_EQ(r.message, "line search failed: no step satisfies the strong Wolfe conditions");
    EXPECT_EQ(r.nit, 0u);
    // The single evaluation is the start; the search fails before trying a point.
    EXPECT_EQ(r.nfev, 1u);
    EXPECT_EQ(r.x, (std::vector<double>{1.0}));
}

TEST(OptLbfgsb, LinearObjectiveStopsOnTheBoxCorner) {
    // Linear: the curvature test never holds; the bound that limits the step
    // accepts the decrease there.
    auto f = [](std::span<const double> x) { return -x[0] - x[1]; };
    // With gradient (-1, -1) steepest descent raises both coordinates at the same rate: the first
    // meets its bound 3 while the second still has 2 to go to 5.
    const auto r = lbfgsb::minimize(f, Problem{{0.0, 0.0}, Bounds{{-1.0, -1.0}, {3.0, 5.0}}}, LBfgsBOptions{},
                                    Common{});
    EXPECT_TRUE(r.success) << r.message;
    EXPECT_EQ(r.x, (std::vector<double>{3.0, 5.0}));
    EXPECT_EQ(r.fun, -8.0);
}

}  // namespace
}  // namespace orvane::opt
