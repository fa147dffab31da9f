/*
 * Exercises BFGS minimization from its parts up to whole runs: the inverse Hessian update,
 * gradient norms and termination messages, then minimize on small functions with known behaviour.
 * Objectives are either plain lambdas, whose gradients come from finite differences, or structs
 * with a value member and optional gradient and callback members. Runs are judged by termination
 * reason and by the nit, nfev and njev counts as well as by the point reached, so changing when a
 * function is evaluated can break a test even if the minimizer stays right.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "optimize/bfgs.hpp"

namespace orvane::opt {
namespace bfgs_test {

// The minimum is 0 at (1, 1). At the usual start (-1.2, 1), a = 2.2 and b = -0.44, which gives
// 4.84 + 19.36 = 24.2.
inline double rosenbrock(std::span<const double> x) {
    const double a = 1.0 - x[0];
    const double b = x[1] - x[0] * x[0];
    return a * a + 100.0 * b * b;
}

struct RosenbrockWithGradient {
    double value(std::span<const double> x) { return rosenbrock(x); }
    // Must stay the exact derivative of rosenbrock, since the line search compares slopes with
    // values. At (-1.2, 1) it gives (-215.6, -88).
    bool gradient(std::span<const double> x, std::span<double> out) {
        out[0] = -2.0 * (1.0 - x[0]) - 400.0 * x[0] * (x[1] - x[0] * x[0]);
        out[1] = 200.0 * (x[1] - x[0] * x[0]);
        return true;
    }
};

// A type of its own, unrelated to std::exception, so that EXPECT_THROW matches nothing but what
// the test's gradient threw.
struct Boom {};

}  // namespace bfgs_test

namespace {

TEST(OptBfgs, InverseHessianUpdate) {
    auto h = bfgs::InverseHessian::identity(2);
    std::vector<double> out(2);
    const std::vector<double> v{3.0, -4.0};
    h.times(v, out);
    EXPECT_EQ(out, v);
    // For a quadratic with Hessian diag(2, 8), an update along e1 learns H11 = 1/2.
    const std::vector<double> s{1.0, 0.0}, y{2.0, 0.0};
    // With H = I, s'y = 2 and rho = 1/2, the factor 1 - rho * 2 cancels the old H11 and rho s s'
    // puts 1/2 in its place. The step says nothing about e2, so H22 stays 1.
    EXPECT_TRUE(h.update(s, y));
    EXPECT_EQ(h.at(0, 0), 0.5);
    EXPECT_EQ(h.at(0, 1), 0.0);
    EXPECT_EQ(h.at(1, 1), 1.0);
    // The secant condition H y = s holds after any accepted update.
    const std::vector<double> s2{0.3, 0.2}, y2{0.6, 1.6};
    // y2 is diag(2, 8) times s2, so the curvature s'y = 0.18 + 0.32 = 0.5 is positive and the pair
    // is accepted.
    EXPECT_TRUE(h.update(s2, y2));
    h.times(y2, out);
    EXPECT_NEAR(out[0], s2[0], 1e-15);
    EXPECT_NEAR(out[1], s2[1], 1e-15);
    // Nonpositive or non-finite curvature is refused and leaves H unchanged.
    const double before = h.at(0, 1);
    const double inf = std::numeric_limits<double>::infinity();
    // The products s'y are -1, 0, an overflow to infinity from finite entries, and infinity from
    // an infinite entry. The third pair shows that checking the inputs alone for finiteness would
    // not be enough.
    for (const auto& [sa, ya] : {std::pair{std::vector<double>{1.0, 0.0}, std::vector<double>{-1.0, 0.0}},
                                 std::pair{std::vector<double>{1.0, 0.0}, std::vector<double>{0.0, 5.0}},
                                 std::pair{std::vector<double>{1e300, 0.0}, std::vector<double>{1e300, 0.0}},
                                 std::pair{std::vector<double>{1.0, 0.0}, std::vector<double>{inf, 0.0}}})
        EXPECT_FALSE(h.update(sa, ya));
    // The accepted updates left about -0.30 here, so a reset to the identity would be noticed as
    // well as a partial update.
    EXPECT_EQ(h.at(0, 1), before);
}

TEST(OptBfgs, Norms) {
    const std::vector<double> g{3.0, -4.0};
    EXPECT_EQ(bfgs::norm(GradientNorm::MaxAbs, g), 4.0);
    EXPECT_EQ(bfgs::norm(GradientNorm::Euclidean, g), 5.0);
    EXPECT_EQ(bfgs::norm(GradientNorm::MaxAbs, std::vector<double>{}), 0.0);
}

// The reason in parentheses appears for NotDescent but not for NoStep, and the count of skipped
// updates is appended when it is not zero, whatever the termination.
TEST(OptBfgs, Messages) {
    EXPECT_EQ(bfgs::message(Termination::LineSearchFailed, LineSearchFailure::NotDescent, 0),
              "line search failed: no step satisfies the strong Wolfe conditions (the search direction is not a "
              "descent direction)");
    EXPECT_EQ(bfgs::message(Termination::LineSearchFailed, LineSearchFailure::NoStep, 0),
              "line search failed: no step satisfies the strong Wolfe conditions");
    EXPECT_EQ(bfgs::message(Termination::ConvergedGTol, std::nullopt, 2),
              "converged: gradient below the g tolerance; 2 update(s) skipped on nonpositive curvature");
    EXPECT_EQ(bfgs::message(Termination::LineSearchFailed, LineSearchFailure::NotDescent, 1),
              "line search failed: no step satisfies the strong Wolfe conditions (the search direction is not a "
              "descent direction); 1 update(s) skipped on nonpositive curvature");
}

TEST(OptBfgs, QuadraticAtItsOptimumStopsAtOnce) {
    auto f = [](std::span<const double> x) { return (x[0] - 1.0) * (x[0] - 1.0) + 2.0 * x[1] * x[1] + 3.0; };
    const auto r = bfgs::minimize(f, Problem{{1.0, 0.0, }, std::nullopt}, BfgsOptions{}, Common{});
    EXPECT_EQ(r.termination, Termination::ConvergedGTol);
    EXPECT_EQ(r.message, "converged: gradient below the g tolerance");
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.nit, 0u);
    // A finite-difference gradient counts as one gradient evaluation, while the function calls it
    // needs are charged to nfev.
    EXPECT_EQ(r.njev, 1u);
    EXPECT_EQ(r.nfev, 3u);  // the value and one forward difference per coordinate
    EXPECT_EQ(r.x, (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(r.fun, 3.0);

    struct WithGradient {
        double value(std::span<const double>) { return 3.0; }
        bool gradient(std::span<const double>, std::span<double> out) {
            out[0] = out[1] = 0.0;
            return true;
        }
    } analytic;
    const auto r2 = bfgs::minimize(analytic, Problem{{1.0, 0.0}, std::nullopt}, BfgsOptions{}, Common{});
    EXPECT_EQ(r2.termination, Termination::ConvergedGTol);
    EXPECT_EQ(r2.nfev, 1u);
    EXPECT_EQ(r2.njev, 1u);
}

// The first direction is -g = -2, so the minimizer lies at step 1/2. A unit step would land on -1,
// where the value is again 1, so the line search has to shorten it. The forward difference 2x + h
// vanishes at -h/2 rather than 0, hence the tolerance on x.
TEST(OptBfgs, SquareConvergesInOneIteration) {
    auto f = [](std::span<const double> x) { return x[0] * x[0]; };
    const auto r = bfgs::minimize(f, Problem{{1.0}, std::nullopt}, BfgsOptions{}, Common{});
    EXPECT_EQ(r.termination, Termination::ConvergedGTol);
    EXPECT_EQ(r.nit, 1u);
    EXPECT_NEAR(r.x[0], 0.0, 1e-7);
}

TEST(OptBfgs, RosenbrockConvergesToOne) {
    auto f = [](std::span<const double> x) { return bfgs_test::rosenbrock(x); };
    const Problem p{{-1.2, 1.0}, std::nullopt};
    const auto r = bfgs::minimize(f, p, BfgsOptions{}, Common{});
    EXPECT_EQ(r.termination, Termination::ConvergedGTol) << r.message;
    EXPECT_NEAR(r.x[0], 1.0, 1e-4);
    EXPECT_NEAR(r.x[1], 1.0, 1e-4);
    EXPECT_LE(r.nit, 60u);

    bfgs_test::RosenbrockWithGradient analytic;
    // An exact gradient allows a much tighter gtol than the differenced run above, and the bound
    // on x tightens from 1e-4 to 1e-8 with it.
    const auto r2 = bfgs::minimize(analytic, p, BfgsOptions{.gtol = 1e-9}, Common{});
    EXPECT_EQ(r2.termination, Termination::ConvergedGTol) << r2.message;
    EXPECT_NEAR(r2.x[0], 1.0, 1e-8);
    EXPECT_NEAR(r2.x[1], 1.0, 1e-8);
    EXPECT_GE(r2.njev, r2.nit + 1);  // the start and every accepted step, besides zoom trials

    const auto r3 = bfgs::minimize(f, p, BfgsOptions{.norm = GradientNorm::Euclidean,
                                                     .scheme = FiniteDifference::Central}, Common{});
    EXPECT_EQ(r3.termination, Termination::ConvergedGTol) << r3.message;
    EXPECT_NEAR(r3.x[0], 1.0, 1e-5);
}

TEST(OptBfgs, BudgetsAndStops) {
    auto f = [](std::span<const double> x) { return bfgs_test::rosenbrock(x); };
    const Problem p{{-1.2, 1.0}, std::nullopt};
    const auto iters = bfgs::minimize(f, p, BfgsOptions{}, Common{.maxiter = 3, .maxfev = std::nullopt, .tol = {}});
    EXPECT_EQ(iters.termination, Termination::MaxIterations);
    EXPECT_EQ(iters.nit, 3u);
    // The returned value must belong to the returned point, not to some other trial of the line
    // search.
    EXPECT_EQ(iters.fun, bfgs_test::rosenbrock(iters.x));
    // The start costs 3 evaluations, one value and two differences. The 2 that remain cannot pay
    // for a trial value plus another differenced gradient, which is why x is still x0 below.
    const auto fevs = bfgs::minimize(f, p, BfgsOptions{}, Common{.maxiter = std::nullopt, .maxfev = 5, .tol = {}});
    EXPECT_EQ(fevs.termination, Termination::MaxEvaluations);
    EXPECT_EQ(fevs.nfev, 5u);
    EXPECT_EQ(fevs.x, p.x0);  // no step was accepted

    // Neither budget: 200 n each; a 3-variable run needing more stops at 600 evaluations.
    auto slow = [](std::span<const double> x) { return std::exp(x[0]) + std::exp(x[1]) + std::exp(x[2]); };
    const auto r = bfgs::minimize(slow, Problem{{0.0, 0.0, 0.0}, std::nullopt}, BfgsOptions{.gtol = 1e-300}, Common{});
    EXPECT_EQ(r.termination, Termination::MaxEvaluations);
    EXPECT_EQ(r.nfev, 600u);
    // Fewer iterations than 600 shows that the evaluation budget, not the equal iteration budget,
    // ended the run.
    EXPECT_LT(r.nit, 600u);
    // Only maxiter given: evaluations are unlimited.
    const auto it = bfgs::minimize(slow, Problem{{0.0, 0.0, 0.0}, std::nullopt}, BfgsOptions{.gtol = 1e-300},
                                   Common{.maxiter = 300, .maxfev = std::nullopt, .tol = std::nullopt});
    EXPECT_EQ(it.termination, Termination::MaxIterations) << it.message;
    EXPECT_EQ(it.nit, 300u);
    EXPECT_GT(it.nfev, 600u);

    const double nan = std::nan("");
    auto nan_start = [&](std::span<const double>) { return nan; };
    // A NaN at the start ends the run before any gradient is taken, and the result still carries
    // the starting point and the NaN value.
    const auto bad = bfgs::minimize(nan_start, p, BfgsOptions{}, Common{});
    EXPECT_EQ(bad.termination, Termination::Nonfinite);
    EXPECT_EQ(bad.nfev, 1u);
    EXPECT_EQ(bad.njev, 0u);
    EXPECT_EQ(bad.x, p.x0);
    EXPECT_TRUE(std::isnan(bad.fun));
}

TEST(OptBfgs, CallbackAndErrors) {
    struct StopFirst {
        double value(std::span<const double> x) { return bfgs_test::rosenbrock(x); }
        // The iteration is counted before the callback runs, so stopping at the first report gives
        // nit = 1.
        Flow callback(const IterationReport&) { return Flow::Stop; }
    } stop;
    const Problem p{{-1.2, 1.0}, std::nullopt};
    const auto r = bfgs::minimize(stop, p, BfgsOptions{}, Common{});
    EXPECT_EQ(r.termination, Termination::Cancelled);
    EXPECT_EQ(r.nit, 1u);

    struct GradientThrows {
        double value(std::span<const double> x) { return x[0] * x[0]; }
        bool gradient(std::span<const double>, std::span<double>) { throw bfgs_test::Boom{}; }
    } throws;
    // An exception from user code must reach the caller unchanged instead of becoming a
    // termination reason.
    EXPECT_THROW((void)bfgs::minimize(throws, p, BfgsOptions{}, Common{}), bfgs_test::Boom);
}

TEST(OptBfgs, DirectionThatIsNotDescentEndsTheRun) {
    // A gradient of 1e-200 passes a gtol of 1e-300, but its slope along
    // d = -g underflows to -0: the search refuses it before evaluating, and
    // the message names the failure.
    struct Faint {
        double value(std::span<const double> x) { return 1e-200 * x[0]; }
        bool gradient(std::span<const double>, std::span<double> out) {
            out[0] = 1e-200;
            return true;
        }
    } faint;
    const auto r = bfgs::minimize(faint, Problem{{0.5}, std::nullopt}, BfgsOptions{.gtol = 1e-300}, Common{});
    EXPECT_EQ(r.termination, Termination::LineSearchFailed);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message,
              "line search failed: no step satisfies the strong Wolfe conditions (the search direction is not a "
              "descent direction)");
    EXPECT_EQ(r.nit, 0u);
    // One value and one gradient belong to the start; a trial step would have raised nfev to 2.
    EXPECT_EQ(r.nfev, 1u);
    EXPECT_EQ(r.njev, 1u);
    EXPECT_EQ(r.x, (std::vector<double>{0.5}));
    EXPECT_EQ(r.fun, 1e-200 * 0.5);
}

}  // namespace
}  // namespace orvane::opt
