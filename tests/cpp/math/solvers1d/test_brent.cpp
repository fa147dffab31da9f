/*
 * Exercises the Brent solver with objectives that record their evaluation points, so the tests
 * check the path taken as well as the root. A solve first evaluates the bracket ends, or steps
 * outward from a guess to find them, then iterates and finally evaluates the objective once more
 * at the root it returns. That last call is outside the evaluation limit, which is why recorded
 * calls and limits differ by one in places.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

#include "core/math/solvers1d/brent.hpp"
#include "tests/cpp/math/solver_1d_test_objectives.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

TEST(Brent, FindsSqrtTwoAndLeavesTheObjectiveAtTheRoot) {
    const Brent brent(100);
    solver_test::Recorded f{[](Real x) { return x * x - 2; }, {}};
    const Real root = brent.solve_bracketed(f, 1e-12, 1.0, 0.0, 2.0);
    EXPECT_NEAR(root, std::sqrt(2.0), 1e-12);
    // An objective that stores results as a side effect is thus left in the state that belongs to
    // the root.
    EXPECT_EQ(f.points.back(), root);
}

TEST(Brent, SolvesFromStepping) {
    const Brent brent(100);
    solver_test::Recorded f{[](Real x) { return std::exp(x) - 3; }, {}};
    const Real root = brent.solve(f, 1e-14, 0.0, 0.1);
    EXPECT_NEAR(root, std::log(3.0), 1e-14);
    // stepping ends on [0, 1.7576]; the iteration starts at its midpoint
    ASSERT_GE(f.calls(), 6u);
    // Stepping takes five evaluations: each failed try moves the upper end by 1.6 times the width,
    // giving 0, 0.1, 0.26, 0.676 and 1.7576. Index 5 is therefore the first point of the
    // iteration.
    EXPECT_EQ(f.points[5], (f.points[0] + f.points[4]) * 0.5);
    EXPECT_EQ(f.points.back(), root);
}

TEST(Brent, ExactGuessCostsThreeCountedEvaluationsAndOneMore) {
    const Brent brent(3);
    solver_test::Recorded f{[](Real x) { return x - 1; }, {}};
    EXPECT_EQ(brent.solve_bracketed(f, 1e-10, 1.0, 0.0, 3.0), 1.0);
    // The two ends and the guess use up the limit of 3; the repeated 1.0 is the uncounted call at
    // the root.
    EXPECT_EQ(f.points, (std::vector<Real>{0.0, 3.0, 1.0, 1.0}));
}

TEST(Brent, EvaluationLimitIsTestedBeforeConvergence) {
    // One less than the solve above needs, so it fails although the guess is the exact root.
    const Brent brent(2);
    solver_test::Recorded f{[](Real x) { return x - 1; }, {}};
    const auto e = solver_test::caught_core_error([&] { (void)brent.solve_bracketed(f, 1e-10, 1.0, 0.0, 3.0); });
    EXPECT_EQ(e.message(), "maximum number of function evaluations (2) exceeded");
    // The error must come from the algorithm's own source file, not from shared bracketing code.
    EXPECT_EQ(std::string_view(e.file()), "core/math/solvers1d/brent.cpp");
}

TEST(Brent, EvaluationLimitDuringIteration) {
    const Brent brent(5);
    solver_test::Recorded f{[](Real x) { return std::cos(x) - x; }, {}};
    EXPECT_CORE_ERROR((void)brent.solve_bracketed(f, 1e-15, 0.1, 0.0, 3.0),
                      "maximum number of function evaluations (5) exceeded");
    // The evaluation that goes over the limit is still made before the error is raised.
    EXPECT_EQ(f.calls(), 6u);
}

TEST(Brent, RootAtAnEndIsReturnedByTheBracketingStep) {
    const Brent brent(1);
    solver_test::Recorded f{[](Real x) { return x; }, {}};
    // The lower end is evaluated first and is already a root, so a limit of 1 is enough and the
    // upper end is left alone.
    EXPECT_EQ(brent.solve_bracketed(f, 1e-10, 0.5, 0.0, 1.0), 0.0);
    EXPECT_EQ(f.calls(), 1u);
}

TEST(Brent, NaNAtTheConvergedRootFails) {
    const Brent brent(100);
    int seen = 0;
    solver_test::Recorded f{[&seen](Real x) {
                   // The counter moves only when x is 1.0: the first visit returns 0 and lets the
                   // solver converge, and the closing evaluation then gets NaN.
                   if (x == 1.0 && seen++ > 0) return std::numeric_limits<Real>::quiet_NaN();
                   return x - 1;
               },
               {}};
    EXPECT_CORE_ERROR((void)brent.solve_bracketed(f, 1e-10, 1.0, 0.0, 3.0),
                      "function value must be finite, got f(1) = NaN");
}

TEST(Brent, LooseAccuracyReturnsTheStartingEstimate) {
    const Brent brent(100);
    solver_test::Recorded f{[](Real x) { return x - 0.3; }, {}};
    // The true root is 0.3, but with an accuracy of 1.0 on a bracket of width 1 the guess already
    // counts as converged.
    EXPECT_EQ(brent.solve_bracketed(f, 1.0, 0.5, 0.0, 1.0), 0.5);
    EXPECT_EQ(f.points, (std::vector<Real>{0.0, 1.0, 0.5, 0.5}));
}

TEST(Brent, ReversedBracketFromANegativeStep) {
    const Brent brent(100);
    solver_test::Recorded f{[](Real x) { return x - 1; }, {}};
    // As f(3) = 2 is positive and the function rises, the root lies below the guess. The trial at
    // 3.5 goes the wrong way, and the other end then moves down until the sign changes.
    const Real root = brent.solve(f, 1e-12, 3.0, -0.5);
    // stepping visited 3, 3.5, 2.2 and 0.12 (x_min = 3.5 > x_max = 0.12)
    EXPECT_EQ(f.points[1], 3.5);
    EXPECT_NEAR(f.points[3], 0.12, 1e-15);
    EXPECT_NEAR(root, 1.0, 1e-12);
}

TEST(Brent, TableOfRoots) {
    struct Case {
        // A plain function pointer is enough because none of the lambdas captures anything.
        Real (*fn)(Real);
        Real guess, x_min, x_max, root;
    } cases[] = {
        {[](Real x) { return std::cos(x) - x; }, 0.5, 0.0, 1.0, 0.7390851332151607},
        {[](Real x) { return x * x * x - 2 * x - 5; }, 2.0, 1.0, 3.0, 2.0945514815423265},
        {[](Real x) { return std::atan(x - 0.25); }, 5.0, -10.0, 20.0, 0.25},
        {[](Real x) { return std::log(x); }, 0.5, 0.1, 10.0, 1.0},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const Brent brent(100);
        solver_test::Recorded f{c.fn, {}};
        EXPECT_NEAR(brent.solve_bracketed(f, 1e-14, c.guess, c.x_min, c.x_max), c.root, 1e-14);
    }
}

TEST(Brent, OneSolverServesSuccessiveSolves) {
    // A limit of 50 is shared by three solves, so an evaluation count carried over from one to the
    // next could exhaust it.
    const Brent brent(50);
    for (Real target : {2.0, 3.0, 5.0}) {
        const Real root = brent.solve([target](Real x) { return x * x - target; }, 1e-13, 1.0, 0.25);
        EXPECT_NEAR(root, std::sqrt(target), 1e-13);
    }
}

}  // namespace
}  // namespace orvane
