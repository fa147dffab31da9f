/*
 * Checks a bracketed Newton root finder on small objectives with known roots. The objectives
 * record the points they are evaluated at, so a test can check the path taken as well as the
 * answer: which point came last, whether a slope was requested, and where the first iterate fell.
 * Failing runs are checked by exact error text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

#include "core/math/solvers1d/newton_safe.hpp"
#include "tests/cpp/math/solver_1d_test_objectives.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace newtonsafe_test {

inline solver_test::RecordedWithDerivative square_minus_two() {
    return {[](Real x) { return x * x - 2; }, [](Real x) { return 2 * x; }, {}, {}};
}

}  // namespace newtonsafe_test

namespace {

TEST(NewtonSafe, FindsSqrtTwoAndLeavesTheObjectiveAtTheRoot) {
    const NewtonSafe solver(100);
    auto f = newtonsafe_test::square_minus_two();
    const Real root = solver.solve_bracketed(f, 1e-12, 1.0, 0.0, 2.0);
    EXPECT_NEAR(root, std::sqrt(2.0), 1e-12);
    // The last evaluation must be at the returned root, so an objective that keeps state from its
    // latest call is left consistent with the result.
    EXPECT_EQ(f.points.back(), root);
}

TEST(NewtonSafe, SolvesFromStepping) {
    const NewtonSafe solver(100);
    auto f = newtonsafe_test::square_minus_two();
    EXPECT_NEAR(solver.solve(f, 1e-12, 1.0, 0.1), std::sqrt(2.0), 1e-12);
}

TEST(NewtonSafe, PairAdaptsTwoCallables) {
    const NewtonSafe solver(100);
    Pair f{[](Real x) { return std::exp(x) - 2; }, [](Real x) { return std::exp(x); }};
    EXPECT_NEAR(solver.solve_bracketed(f, 1e-14, 1.0, -1.0, 2.0), std::log(2.0), 1e-14);
}

TEST(NewtonSafe, ExactGuessReturnsAtOnceEvenAtTheLimit) {
    const NewtonSafe solver(2);
    solver_test::RecordedWithDerivative f{[](Real x) { return x - 1; }, [](Real) { return 1.0; }, {}, {}};
    EXPECT_EQ(solver.solve_bracketed(f, 1e-10, 1.0, 0.0, 3.0), 1.0);
    // An empty derivative record shows that a guess which is already a root returns before any
    // slope is needed.
    EXPECT_TRUE(f.derivative_points.empty());
}

TEST(NewtonSafe, EvaluationLimitIsLocatedInTheAlgorithm) {
    const NewtonSafe solver(3);
    auto f = newtonsafe_test::square_minus_two();
    const auto e = solver_test::caught_core_error([&] { (void)solver.solve_bracketed(f, 1e-12, 1.0, 0.0, 2.0); });
    EXPECT_EQ(e.message(), "maximum number of function evaluations (3) exceeded");
    EXPECT_EQ(std::string_view(e.file()), "core/math/solvers1d/newton_safe.cpp");
}

TEST(NewtonSafe, NonFiniteDerivativeFails) {
    const NewtonSafe solver(100);
    solver_test::RecordedWithDerivative f{
        [](Real x) { return x * x - 2; }, [](Real) { return solver_test::nan_; }, {}, {}};
    // The message names x = 1, the initial guess, so the first slope requested is already checked.
    EXPECT_CORE_ERROR((void)solver.solve_bracketed(f, 1e-12, 1.0, 0.0, 2.0),
                      "function derivative must be finite, got f'(1) = NaN");
}

TEST(NewtonSafe, ZeroDerivativeBisects) {
    const NewtonSafe solver(100);
    solver_test::RecordedWithDerivative f{[](Real x) { return x - 1; }, [](Real) { return 0.0; }, {}, {}};
    EXPECT_NEAR(solver.solve_bracketed(f, 1e-10, 2.0, 0.0, 3.0), 1.0, 1e-10);
    // Indices 0 to 2 hold the evaluations made before iterating. With a zero slope no Newton step
    // exists, hence (0 + 3) / 2 = 1.5.
    EXPECT_EQ(f.points[3], 1.5);  // first iterate: midpoint of [0, 3]
}

TEST(NewtonSafe, NaNAtTheConvergedRootFails) {
    // the Newton step from 2 lands on 1 exactly
    for (Real accuracy : {1e-10, 2.0}) {
        // The step is 2 - 1 / 1 = 1, a move of 1. That is within accuracy 2.0 but not within
        // 1e-10, so both the stopping path and the continuing path must notice the NaN.
        const NewtonSafe solver(100);
        solver_test::RecordedWithDerivative f{
            [](Real x) { return x == 1.0 ? solver_test::nan_ : x - 1; }, [](Real) { return 1.0; }, {}, {}};
        EXPECT_CORE_ERROR((void)solver.solve_bracketed(f, accuracy, 2.0, 0.0, 3.0),
                          "function value must be finite, got f(1) = NaN");
    }
}

}  // namespace
}  // namespace orvane
