/*
 * Exercises a safeguarded Newton solver that replaces the derivative by a difference quotient of
 * values it has already computed. Recorded evaluation points show when it takes a Newton step,
 * when it falls back to bisection and which earlier point the quotient uses. Unlike Brent, it
 * returns the last estimate without evaluating the objective there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

#include "core/math/solvers1d/finite_difference_newton_safe.hpp"
#include "support/format.hpp"
#include "tests/cpp/math/solver_1d_test_objectives.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

TEST(FiniteDifferenceNewtonSafe, FindsSqrtTwoStartingWithTheLeftEndQuotient) {
    const FiniteDifferenceNewtonSafe solver(100);
    solver_test::Recorded f{[](Real x) { return x * x - 2; }, {}};
    EXPECT_NEAR(solver.solve_bracketed(f, 1e-12, 1.0, 0.0, 2.0), std::sqrt(2.0), 1e-12);
    // df = (f(0) - f(1)) / (0 - 1) = 1 on the tie, so the first Newton step goes to 2
    ASSERT_GE(f.calls(), 4u);
    // With f(1) = -1 and a quotient of 1 the step goes to 1 - (-1) / 1 = 2, exactly on the upper
    // end, which still counts as inside the bracket.
    EXPECT_EQ(f.points[3], 2.0);
}

TEST(FiniteDifferenceNewtonSafe, SolvesFromStepping) {
    const FiniteDifferenceNewtonSafe solver(100);
    solver_test::Recorded f{[](Real x) { return std::exp(x) - 3; }, {}};
    EXPECT_NEAR(solver.solve(f, 1e-13, 0.0, 0.1), std::log(3.0), 1e-13);
}

TEST(FiniteDifferenceNewtonSafe, ExactGuessIsFoundThroughAZeroStep) {
    const FiniteDifferenceNewtonSafe solver(3);
    solver_test::Recorded f{[](Real x) { return x - 1; }, {}};
    EXPECT_EQ(solver.solve_bracketed(f, 1e-10, 1.0, 0.0, 3.0), 1.0);
    // At the guess f is 0, so the Newton step has length zero and the solve ends after the two
    // ends and the guess, with no closing evaluation.
    EXPECT_EQ(f.calls(), 3u);
}

TEST(FiniteDifferenceNewtonSafe, EvaluationLimitIsLocatedInTheAlgorithm) {
    const FiniteDifferenceNewtonSafe solver(2);
    solver_test::Recorded f{[](Real x) { return x - 1; }, {}};
    const auto e = solver_test::caught_core_error([&] { (void)solver.solve_bracketed(f, 1e-10, 1.0, 0.0, 3.0); });
    EXPECT_EQ(e.message(), "maximum number of function evaluations (2) exceeded");
    EXPECT_EQ(std::string_view(e.file()), "core/math/solvers1d/finite_difference_newton_safe.cpp");
}

TEST(FiniteDifferenceNewtonSafe, NeverEvaluatesTheReturnedRoot) {
    const FiniteDifferenceNewtonSafe solver(100);
    solver_test::Recorded f{[](Real x) { return x * x * x - 2 * x - 5; }, {}};
    const Real root = solver.solve_bracketed(f, 1e-12, 2.5, 1.0, 3.0);
    EXPECT_NEAR(root, 2.0945514815423265, 1e-12);
    // Callers that need the objective's state at the root must evaluate it themselves.
    for (Real x : f.points) EXPECT_NE(x, root);
}

TEST(FiniteDifferenceNewtonSafe, BisectionRepeatingAnIterateTakesTheQuotientAgainstTheFarEnd) {
    // From 1 the quotient against 0 is 0.1, so the Newton step leaves [0, 2];
    // bisection repeats 1 and f(2) is taken, uncounted, for the next quotient.
    auto kinked = [](Real x) { return x <= 1 ? -1 + 0.1 * x : -0.9 + 1.9 * (x - 1); };
    const FiniteDifferenceNewtonSafe solver(3);
    solver_test::Recorded f{kinked, {}};
    EXPECT_CORE_ERROR((void)solver.solve_bracketed(f, 1e-12, 1.0, 0.0, 2.0),
                      "maximum number of function evaluations (3) exceeded");
    // A quotient between the repeated iterate and itself would be 0 / 0, hence the extra 2.0. The
    // closing 1.0 is the fourth counted evaluation and breaks the limit of 3.
    EXPECT_EQ(f.points, (std::vector<Real>{0.0, 2.0, 1.0, 2.0, 1.0}));
    const FiniteDifferenceNewtonSafe unlimited(100);
    solver_test::Recorded g{kinked, {}};
    // The quotient against 2 is 1.9, the slope of the right branch, so the next step can land on
    // its root near 1.4737.
    EXPECT_NEAR(unlimited.solve_bracketed(g, 1e-12, 1.0, 0.0, 2.0), 1.0 + 0.9 / 1.9, 1e-12);
}

TEST(FiniteDifferenceNewtonSafe, NonFiniteValuesFail) {
    const FiniteDifferenceNewtonSafe solver(100);
    // Both ends and the guess 0.4 lie outside the NaN range, so bracketing succeeds and the
    // failure arises inside the iteration.
    solver_test::Recorded f{[](Real x) { return x > 0.5 && x < 1.2 ? solver_test::nan_ : x - 1.1; }, {}};
    const auto e = solver_test::caught_core_error([&] { (void)solver.solve_bracketed(f, 1e-12, 0.4, 0.0, 1.2); });
    ASSERT_EQ(f.calls(), 4u);  // the first Newton step lands near 1.1
    // The recorded point is used because rounding in the quotient may leave it slightly off 1.1.
    EXPECT_EQ(e.message(), fmt("function value must be finite, got f({}) = NaN", f.points.back()));
}

}  // namespace
}  // namespace orvane
