/*
 * Tests the Nelder-Mead solver from its parts up to whole runs. The helpers come first: building
 * the simplex, ordering it, the centroid, moving along a line and the convergence test. Whole runs
 * then use objectives simple enough to predict each evaluated point and each count, with Recording
 * keeping the sequence of points. Between them they cover the ways a run ends: convergence, either
 * budget, a nonfinite value, a callback stop and an exception.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "optimize/nelder_mead.hpp"

namespace orvane::opt {
namespace nelder_mead_test {

// Records every evaluated point; the value comes from `f`.
template <class F>
struct Recording {
    F f;
    // In order of evaluation, so that tests can compare the exact path of the simplex. The default
    // lets a Recording be made from the function alone.
    std::vector<std::vector<double>> points = {};
    double value(std::span<const double> x) {
        // Copied because a span does not own its numbers, and the storage behind it may change
        // after the call.
        points.emplace_back(x.begin(), x.end());
        return f(x);
    }
};
// Lets Recording{lambda} find F by itself, since a lambda's type has no name to write.
template <class F>
Recording(F) -> Recording<F>;

inline double rosenbrock(std::span<const double> x) {
    const double a = 1.0 - x[0];
    const double b = x[1] - x[0] * x[0];
    return a * a + 100.0 * b * b;
}

struct StopAfter {
    std::size_t stop_at;
    double value(std::span<const double> x) { return x[0] * x[0] + x[1] * x[1]; }
    // Compares for equality, so it asks for a stop at that one iteration and not at later ones.
    Flow callback(const IterationReport& r) { return r.nit == stop_at ? Flow::Stop : Flow::Continue; }
};

struct Boom {};

using Simplex = std::vector<std::vector<double>>;

}  // namespace nelder_mead_test

namespace {

// Each further point changes one coordinate of x0: a nonzero one grows by 5 percent away from zero
// (2 to 2.1, -4 to -4.2), and a zero one becomes 0.00025, since scaling it would leave the point
// unmoved and the simplex flat. Negative zero counts as zero. A simplex given by the caller is
// returned as it is and x0 plays no part.
TEST(OptNelderMead, StartingSimplexAroundX0) {
    const std::vector<double> x0{2.0, 0.0};
    EXPECT_EQ(nelder_mead::starting_points(x0, std::nullopt),
              (nelder_mead_test::Simplex{{2.0, 0.0}, {2.1, 0.0}, {2.0, 0.00025}}));
    const std::vector<double> negzero{-0.0, -4.0};
    EXPECT_EQ(nelder_mead::starting_points(negzero, std::nullopt),
              (nelder_mead_test::Simplex{{-0.0, -4.0}, {0.00025, -4.0}, {-0.0, -4.2}}));
    const nelder_mead_test::Simplex given{{1, 1}, {3, 4}, {5, 6}};
    EXPECT_EQ(nelder_mead::starting_points(x0, given), given);
}

// Each point holds its starting index as a tag. The total order puts -0.0 (tag 3) before 0.0 (tag
// 2), which a plain < would treat as a tie and leave the other way round. The two vertices with
// value 1.0 keep their order, 0 before 4.
TEST(OptNelderMead, OrderIsStableInTheTotalOrder) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::vector<nelder_mead::Vertex> v{{{0}, 1.0}, {{1}, inf}, {{2}, 0.0}, {{3}, -0.0}, {{4}, 1.0}, {{5}, -inf}};
    nelder_mead::order(v);
    const double expected_tags[] = {5, 3, 2, 0, 4, 1};
    for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i].point[0], expected_tags[i]) << i;
}

TEST(OptNelderMead, CentroidAlongAndConvergence) {
    std::vector<nelder_mead::Vertex> v{{{0.0, 3.0}, 0.0}, {{1.0, 0.0}, 0.0}, {{2.0, 3.0}, 1.0}, {{9.0, 9.0}, 2.0}};
    std::vector<double> c(2), out(2);
    // Only the first 3 vertices count, which leaves out the worst one: (0 + 1 + 2) / 3 = 1 and (3
    // + 0 + 3) / 3 = 2.
    nelder_mead::centroid(v, 3, c);
    EXPECT_EQ(c, (std::vector<double>{1.0, 2.0}));
    // A negative factor moves from the centroid towards the given point, as an inside contraction
    // does; a positive one moves to the far side, as a reflection does.
    nelder_mead::along(c, v[3].point, -0.5, out);  // 1 + (1 - 9)(-0.5), 2 + (2 - 9)(-0.5)
    EXPECT_EQ(out, (std::vector<double>{5.0, 5.5}));

    std::vector<nelder_mead::Vertex> tight{{{1.0}, 2.0}, {{1.5}, 2.5}};
    // Both spreads are exactly 0.5. Equality passes, and the next two checks show that each
    // tolerance is needed: missing either one alone is enough to go on.
    EXPECT_TRUE(nelder_mead::converged(tight, 0.5, 0.5));
    EXPECT_FALSE(nelder_mead::converged(tight, 0.49, 0.5));
    EXPECT_FALSE(nelder_mead::converged(tight, 0.5, 0.49));
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::vector<nelder_mead::Vertex> infinite{{{1.0}, inf}, {{1.0}, inf}};
    EXPECT_FALSE(nelder_mead::converged(infinite, 1.0, 1.0));  // inf - inf is NaN: too large
    std::vector<nelder_mead::Vertex> single{{{1.0}, 0.0}};
    // With no other vertex to compare, the spreads are zero and even zero tolerances are met.
    EXPECT_TRUE(nelder_mead::converged(single, 0.0, 0.0));
}

TEST(OptNelderMead, RosenbrockConvergesToOne) {
    auto f = [](std::span<const double> x) { return nelder_mead_test::rosenbrock(x); };
    // The standard and the adaptive coefficients must reach the same minimum.
    for (const bool adaptive : {false, true}) {
        const Problem p{{-1.2, 1.0}, std::nullopt};
        const NelderMeadOptions options{.xatol = 1e-8, .fatol = 1e-10, .adaptive = adaptive};
        const auto r = nelder_mead::minimize(f, p, options,
                                             Common{.maxiter = 5000, .maxfev = 10000, .tol = std::nullopt});
        EXPECT_EQ(r.termination, Termination::ConvergedXTol);
        EXPECT_TRUE(r.success);
        EXPECT_EQ(r.message, "converged: step below the x tolerance");
        EXPECT_NEAR(r.x[0], 1.0, 1e-6);
        EXPECT_NEAR(r.x[1], 1.0, 1e-6);
        // Exact equality holds because fun must be the value computed at the reported x, not one
        // from another vertex.
        EXPECT_EQ(r.fun, nelder_mead_test::rosenbrock(r.x));
        // The method works from values alone, so no gradient is ever counted.
        EXPECT_EQ(r.njev, 0u);
    }
}

TEST(OptNelderMead, DefaultRunOnAQuadratic) {
    // Defaults: tolerances 1e-4, budgets 200 n.
    nelder_mead_test::Recording rec{
        [](std::span<const double> x) { return (x[0] - 3.0) * (x[0] - 3.0) + (x[1] + 1.0) * (x[1] + 1.0); }};
    const auto r = nelder_mead::minimize(rec, Problem{{2.0, 0.0}, std::nullopt}, NelderMeadOptions{}, Common{});
    EXPECT_EQ(r.termination, Termination::ConvergedXTol);
    // Wider than the 1e-4 tolerance, which limits the size of the simplex and not its distance
    // from the minimum.
    EXPECT_NEAR(r.x[0], 3.0, 1e-3);
    EXPECT_NEAR(r.x[1], -1.0, 1e-3);
    EXPECT_EQ(r.nfev, rec.points.size());
    EXPECT_EQ(rec.points[1], (std::vector<double>{2.1, 0.0}));
    EXPECT_EQ(rec.points[2], (std::vector<double>{2.0, 0.00025}));
}

// Three evaluations are just enough for the starting simplex in two dimensions, so the run ends
// before its first reflection with nit at 0. The values are 4, 4.41 and 4 + 6.25e-8, which makes
// x0 the best.
TEST(OptNelderMead, MaxfevStopsBeforeTheFourthEvaluation) {
    nelder_mead_test::Recording rec{[](std::span<const double> x) { return x[0] * x[0] + x[1] * x[1]; }};
    const auto r = nelder_mead::minimize(rec, Problem{{2.0, 0.0}, std::nullopt}, NelderMeadOptions{},
                                         Common{.maxiter = std::nullopt, .maxfev = 3, .tol = std::nullopt});
    EXPECT_EQ(r.termination, Termination::MaxEvaluations);
    EXPECT_EQ(r.message, "maximum number of function evaluations reached");
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.nfev, 3u);
    EXPECT_EQ(rec.points.size(), 3u);
    EXPECT_EQ(r.nit, 0u);
    EXPECT_EQ(r.x, (std::vector<double>{2.0, 0.0}));
    EXPECT_EQ(r.fun, 4.0);
}

// Here the budget runs out while the simplex is still being built. The result must come from the
// two points that have values, and the second is better: -2.1 against -2.
TEST(OptNelderMead, MaxfevTwoLeavesTheThirdPointUnevaluated) {
    auto f = [](std::span<const double> x) { return -x[0]; };
    const auto r = nelder_mead::minimize(f, Problem{{2.0, 0.0}, std::nullopt}, NelderMeadOptions{},
                                         Common{.maxiter = std::nullopt, .maxfev = 2, .tol = std::nullopt});
    EXPECT_EQ(r.termination, Termination::MaxEvaluations);
    EXPECT_EQ(r.nfev, 2u);
    EXPECT_EQ(r.x, (std::vector<double>{2.1, 0.0}));
    EXPECT_EQ(r.fun, -2.1);
}

// The given simplex replaces the start (5, 5) completely. Its size of 1e-5 is below the default
// 1e-4, and convergence is tested before the first iteration, so just the three vertices are
// evaluated.
TEST(OptNelderMead, AlreadyConvergedSimplex) {
    auto f = [](std::span<const double> x) { return x[0] + x[1]; };
    const NelderMeadOptions options{.initial_simplex = nelder_mead_test::Simplex{{0, 0}, {1e-5, 0}, {0, 1e-5}}};
    const auto r = nelder_mead::minimize(f, Problem{{5.0, 5.0}, std::nullopt}, options, Common{});
    EXPECT_EQ(r.termination, Termination::ConvergedXTol);
    EXPECT_EQ(r.nit, 0u);
    EXPECT_EQ(r.nfev, 3u);
    EXPECT_EQ(r.x, (std::vector<double>{0.0, 0.0}));
}

TEST(OptNelderMead, InfiniteValuesEverywhere) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Positive infinity is an ordinary bad value and does not end the run, unlike NaN and -inf in
    // the next test. No trial is better than the worst vertex, so every iteration goes on to a
    // shrink.
    auto f = [](std::span<const double>) { return inf; };
    // Neither budget: both 200 n = 400. Each iteration reflects, contracts and
    // shrinks two vertices: 3 + 4 * 99 = 399, then one more reflection.
    const auto r = nelder_mead::minimize(f, Problem{{2.0, 0.0}, std::nullopt}, NelderMeadOptions{}, Common{});
    EXPECT_EQ(r.termination, Termination::MaxEvaluations);
    EXPECT_EQ(r.nfev, 400u);
    // The 100th iteration is cut off after its reflection, so it is not counted.
    EXPECT_EQ(r.nit, 99u);
    EXPECT_EQ(r.x, (std::vector<double>{2.0, 0.0}));
    EXPECT_EQ(r.fun, inf);
    // Only maxiter given: evaluations are unlimited.
    const auto r2 = nelder_mead::minimize(f, Problem{{2.0, 0.0}, std::nullopt}, NelderMeadOptions{},
                                          Common{.maxiter = 500, .maxfev = std::nullopt, .tol = std::nullopt});
    EXPECT_EQ(r2.termination, Termination::MaxIterations);
    EXPECT_EQ(r2.message, "maximum number of iterations reached");
    EXPECT_EQ(r2.nit, 500u);
    // 2003 evaluations, well beyond the default of 400, so that default is not applied once
    // maxiter is given.
    EXPECT_EQ(r2.nfev, 3u + 4u * 500u);
}

// The evaluation that returns the bad value is itself counted in nfev. With no finite value seen
// yet, the result is that first point with its NaN.
TEST(OptNelderMead, NonfiniteValuesEndTheRun) {
    const double nan = std::nan("");
    auto first_nan = [&](std::span<const double>) { return nan; };
    const auto r = nelder_mead::minimize(first_nan, Problem{{2.0, 0.0}, std::nullopt}, NelderMeadOptions{}, Common{});
    EXPECT_EQ(r.termination, Termination::Nonfinite);
    EXPECT_EQ(r.message, "a nonfinite value ended the search");
    EXPECT_EQ(r.nfev, 1u);
    EXPECT_EQ(r.x, (std::vector<double>{2.0, 0.0}));
    EXPECT_TRUE(std::isnan(r.fun));

    // -inf at the second point: the best finite point so far is reported.
    auto minus_inf = [](std::span<const double> x) {
        // Only the second starting point, at x[0] = 2.1, passes the 2.05 threshold.
        return x[0] > 2.05 ? -std::numeric_limits<double>::infinity() : 7.0;
    };
    const auto r2 = nelder_mead::minimize(minus_inf, Problem{{2.0, 0.0}, std::nullopt}, NelderMeadOptions{}, Common{});
    EXPECT_EQ(r2.termination, Termination::Nonfinite);
    EXPECT_EQ(r2.nfev, 2u);
    EXPECT_EQ(r2.x, (std::vector<double>{2.0, 0.0}));
    EXPECT_EQ(r2.fun, 7.0);
}

// A tie must not replace the best point; only a strictly smaller value may.
TEST(OptNelderMead, BestPointIsTheFirstToReachTheSmallestValue) {
    // Constant objective: every point ties, the first evaluated stays best.
    auto f = [](std::span<const double>) { return 1.0; };
    const auto r = nelder_mead::minimize(f, Problem{{2.0, 0.0}, std::nullopt}, NelderMeadOptions{},
                                         Common{.maxiter = 3, .maxfev = std::nullopt, .tol = std::nullopt});
    EXPECT_EQ(r.x, (std::vector<double>{2.0, 0.0}));
}

TEST(OptNelderMead, AdaptiveCoefficientsInOneDimension) {
    // chi = 3, psi = 0.25, sigma = 0 for n = 1.
    auto table = [](std::span<const double> x) {
        // With the simplex {0, 1} the centroid is 0. Reflecting 1 gives -1, whose 5 is worse than
        // the worst value 1. The inside contraction at 0.25 gives 2, also worse. The shrink with
        // factor 0 then puts the vertex on 0.
        const double v = x[0];
        if (v == 0.0) return 0.0;
        if (v == 1.0) return 1.0;
        if (v == -1.0) return 5.0;  // reflection fails: inside contraction
        return 2.0;                 // contraction fails: shrink
    };
    nelder_mead_test::Recording rec{table};
    const NelderMeadOptions adaptive{.initial_simplex = nelder_mead_test::Simplex{{0.0}, {1.0}}, .adaptive = true};
    const auto r = nelder_mead::minimize(rec, Problem{{0.0}, std::nullopt}, adaptive, Common{});
    // the shrink lands on the best point
    EXPECT_EQ(rec.points, (nelder_mead_test::Simplex{{0.0}, {1.0}, {-1.0}, {0.25}, {0.0}}));
    EXPECT_EQ(r.termination, Termination::ConvergedXTol);
    // Both vertices now sit at 0 with equal values, so the next convergence test ends the run.
    EXPECT_EQ(r.nit, 1u);

    // Expansion with chi = 3 and outside contraction with psi = 0.25.
    nelder_mead_test::Recording expand{
        [](std::span<const double> x) { return x[0] == -1.0 ? -1.0 : x[0] == -3.0 ? -2.0 : x[0]; }};
    (void)nelder_mead::minimize(expand, Problem{{0.0}, std::nullopt}, adaptive,
                                Common{.maxiter = 1, .maxfev = std::nullopt, .tol = std::nullopt});
    // The reflected value -1 beats the best value 0, so the step is tried three times as far, at
    // -3.
    EXPECT_EQ(expand.points, (nelder_mead_test::Simplex{{0.0}, {1.0}, {-1.0}, {-3.0}}));
    // The reflected value 0.5 lies between the best, 0, and the worst, 1. With two vertices the
    // best is also the second worst, so this is not good enough to accept and an outside
    // contraction follows at -0.25. Its value 0.0625 is accepted, so no shrink adds a fifth point.
    nelder_mead_test::Recording outside{
        [](std::span<const double> x) { return x[0] == -1.0 ? 0.5 : x[0] == 1.0 ? 1.0 : x[0] * x[0]; }};
    (void)nelder_mead::minimize(outside, Problem{{0.0}, std::nullopt}, adaptive,
                                Common{.maxiter = 1, .maxfev = std::nullopt, .tol = std::nullopt});
    EXPECT_EQ(outside.points, (nelder_mead_test::Simplex{{0.0}, {1.0}, {-1.0}, {-0.25}}));
}

TEST(OptNelderMead, CallbackStopAndErrors) {
    nelder_mead_test::StopAfter stop{2};
    // The callback's stop and maxiter fall on the same iteration, 2. Cancelled is expected, so the
    // callback must be asked before the iteration limit is tested.
    const auto r = nelder_mead::minimize(stop, Problem{{2.0, 1.0}, std::nullopt}, NelderMeadOptions{},
                                         Common{.maxiter = 2, .maxfev = std::nullopt, .tol = std::nullopt});
    EXPECT_EQ(r.termination, Termination::Cancelled);
    EXPECT_EQ(r.message, "stopped by the callback");
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.nit, 2u);

    auto throwing = [](std::span<const double> x) -> double {
        // Throws at the second starting point, x[0] = 2.1, so the error leaves from the building
        // of the simplex.
        if (x[0] > 2.05) throw nelder_mead_test::Boom{};
        return 1.0;
    };
    EXPECT_THROW((void)nelder_mead::minimize(throwing, Problem{{2.0, 1.0}, std::nullopt}, NelderMeadOptions{},
                                             Common{}),
                 nelder_mead_test::Boom);
    // Here the values are fine and the exception comes from the callback, which must pass through
    // the solver just as one from the objective does.
    struct CallbackThrows {
        double value(std::span<const double> x) { return x[0] * x[0]; }
        Flow callback(const IterationReport&) { throw nelder_mead_test::Boom{}; }
    } cb;
    EXPECT_THROW((void)nelder_mead::minimize(cb, Problem{{2.0}, std::nullopt}, NelderMeadOptions{}, Common{}),
                 nelder_mead_test::Boom);
}

}  // namespace
}  // namespace orvane::opt
