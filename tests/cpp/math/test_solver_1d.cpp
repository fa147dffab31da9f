/*
 * Checks the part that one-dimensional root solvers share: argument checks, the effective
 * accuracy, and the two ways to a bracket, given by the caller or grown by stepping from a guess.
 * Both bracketing functions return either a root they happened to hit or a bracket with its end
 * values and evaluation count. Recording objectives store the points they are asked for, so the
 * tests can pin the order and number of evaluations as well as the results. The last tests run
 * whole searches through Brent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

#include "core/math/solver_1d.hpp"
#include "core/math/solvers1d/brent.hpp"
#include "support/format.hpp"
#include "tests/cpp/math/solver_1d_test_objectives.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

// Has a value but no derivative, which separates the two concepts at compile time: it satisfies
// Function1D and must not satisfy DifferentiableFunction1D.
struct SolverFrameValueOnly {
    Real value(Real x) { return x; }
};
static_assert(Function1D<SolverFrameValueOnly>);
static_assert(!DifferentiableFunction1D<SolverFrameValueOnly>);
// A function pointer has no value member and still counts as an objective.
static_assert(Function1D<Real (*)(Real)>);
static_assert(DifferentiableFunction1D<solver_test::RecordedWithDerivative>);
static_assert(!Function1D<int>);

TEST(SolverFrame, ArgumentChecksInOrder) {
    const Real nan = solver_test::nan_;
    const Real inf = solver_test::inf_;
    // Where a row has several bad arguments, the message shows which check comes first: accuracy,
    // then guess, then the endpoints. The row of four NaNs therefore reports the accuracy.
    struct Case {
        Real accuracy, guess, x_min, x_max;
        const char* message;
    } cases[] = {
        {nan, nan, nan, nan, "accuracy (NaN) must be finite and positive"},
        {-0.0, 1, 0, 2, "accuracy (-0) must be finite and positive"},
        {0.0, 1, 0, 2, "accuracy (0) must be finite and positive"},
        {-1e-3, 1, 0, 2, "accuracy (-0.001) must be finite and positive"},
        {inf, 1, 0, 2, "accuracy (inf) must be finite and positive"},
        {1e-8, -inf, nan, 2, "guess (-inf) must be finite"},
        {1e-8, 1, nan, 2, "bracket endpoints must be finite, got [NaN, 2]"},
        {1e-8, 1, 0, inf, "bracket endpoints must be finite, got [0, inf]"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_CORE_ERROR((void)check_bracket_args(c.accuracy, c.guess, c.x_min, c.x_max), c.message);
    }
    EXPECT_CORE_ERROR((void)check_stepping_args(1e-8, nan, 1), "guess (NaN) must be finite");
    EXPECT_CORE_ERROR((void)check_stepping_args(1e-8, 1, -inf), "step (-inf) must be finite");
    EXPECT_EQ(check_stepping_args(1e-8, 1, 0.0), 1e-8);   // zero steps pass
    EXPECT_EQ(check_stepping_args(1e-8, 1, -2.0), 1e-8);  // so do negative ones
}

TEST(SolverFrame, EffectiveAccuracyIsAtLeastEpsilon) {
    // Requests below 2^-52, the machine epsilon of a double, are raised to it; a coarser request
    // such as 1e-4 is returned unchanged.
    EXPECT_EQ(check_bracket_args(1e-300, 1, 0, 2), 2.220446049250313e-16);
    EXPECT_EQ(check_bracket_args(5e-324, 1, 0, 2), 2.220446049250313e-16);  // a positive subnormal passes
    EXPECT_EQ(check_bracket_args(1e-4, 1, 0, 2), 1e-4);
}

TEST(SolverFrame, ErrorsAreLocatedInTheFramework) {
    // The location must be the framework's source file, not this test, although the call is made
    // from here.
    const auto e = solver_test::caught_core_error([] { (void)check_stepping_args(-1, 0, 0); });
    EXPECT_EQ(std::string_view(e.file()), "core/math/solver_1d.cpp");
    solver_test::Recorded f{[](Real) { return solver_test::nan_; }, {}};
    const auto e2 = solver_test::caught_core_error([&] { (void)checked_value(f, 2.0); });
    EXPECT_EQ(e2.message(), "function value must be finite, got f(2) = NaN");
    EXPECT_EQ(std::string_view(e2.file()), "core/math/solver_1d.cpp");
    EXPECT_CORE_ERROR(ensure_finite_function_value(1.5, -solver_test::inf_),
                      "function value must be finite, got f(1.5) = -inf");
}

TEST(SolverFrame, GivenBracketRecord) {
    SolverSettings s(100);
    solver_test::Recorded f{[](Real x) { return x - 1; }, {}};
    const auto out = bracket_given(s, f, 1.5, 0.0, 3.0);
    ASSERT_FALSE(out.root);
    EXPECT_EQ(out.bracket.guess, 1.5);
    EXPECT_EQ(out.bracket.x_min, 0.0);
    EXPECT_EQ(out.bracket.x_max, 3.0);
    EXPECT_EQ(out.bracket.f_min, -1.0);
    EXPECT_EQ(out.bracket.f_max, 2.0);
    // The two evaluations are the ends, f(0) = -1 and f(3) = 2. The guess 1.5 has not been valued
    // at this stage.
    EXPECT_EQ(out.bracket.evaluations, 2u);
}

TEST(SolverFrame, GivenBracketEndThatIsARootIsReturnedBeforeTheGuessIsChecked) {
    SolverSettings s(100);
    solver_test::Recorded f{[](Real x) { return x; }, {}};
    // The guess 5 lies outside [0, 1], but f(0) = 0 ends the work after one call, before the guess
    // is compared with the ends.
    const auto out = bracket_given(s, f, 5.0, 0.0, 1.0);
    ASSERT_TRUE(out.root);
    EXPECT_EQ(*out.root, 0.0);
    EXPECT_EQ(f.calls(), 1u);
    solver_test::Recorded g{[](Real x) { return x - 1; }, {}};
    // Here g(0) = -1 is no root, so the upper end is valued too and g(1) = 0 is returned.
    const auto out2 = bracket_given(s, g, 0.5, 0.0, 1.0);
    ASSERT_TRUE(out2.root);
    EXPECT_EQ(*out2.root, 1.0);
}

TEST(SolverFrame, GivenBracketFailures) {
    SolverSettings bounded(100);
    bounded.set_lower_bound(0.5);
    bounded.set_upper_bound(2.0);
    SolverSettings free(100);
    struct Case {
        const SolverSettings* solver;
        Real guess, x_min, x_max;
        const char* message;
        // The number of calls shows when a check runs: range and bound errors come before any
        // evaluation, errors about the guess after both ends have been valued.
        std::size_t calls;
    } cases[] = {
        {&free, 1, 1, 1, "invalid range: x_min (1) >= x_max (1)", 0},
        {&free, 1, 2, 1, "invalid range: x_min (2) >= x_max (1)", 0},
        {&bounded, 1, 0, 1.5, "x_min (0) < enforced lower bound (0.5)", 0},
        {&bounded, 1, 0.5, 3, "x_max (3) > enforced upper bound (2)", 0},
        {&free, 0, 0, 3, "guess (0) < x_min (0)", 2},
        {&free, 3, 0, 3, "guess (3) > x_max (3)", 2},
        {&free, 4, 0, 3, "guess (4) > x_max (3)", 2},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        // With its root at 0.75 the objective changes sign over [0, 3], so the rows about the
        // guess are not stopped by the bracketing check first.
        solver_test::Recorded f{[](Real x) { return x - 0.75; }, {}};
        EXPECT_CORE_ERROR((void)bracket_given(*c.solver, f, c.guess, c.x_min, c.x_max), c.message);
        EXPECT_EQ(f.calls(), c.calls) << c.message;
    }
    solver_test::Recorded g{[](Real x) { return x * x + 1; }, {}};
    // Both ends give 2, so there is no change of sign.
    EXPECT_CORE_ERROR((void)bracket_given(free, g, 0.0, -1.0, 1.0), "root not bracketed: f[-1, 1] -> [2, 2]");
    EXPECT_EQ(g.calls(), 2u);
    // The guess 2.5 is outside the range as well, yet the NaN is what gets reported, because the
    // ends are valued before the guess is checked.
    solver_test::Recorded h{[](Real x) { return x >= 2 ? solver_test::nan_ : x - 3; }, {}};
    EXPECT_CORE_ERROR((void)bracket_given(free, h, 2.5, 0.0, 2.0), "function value must be finite, got f(2) = NaN");
}

TEST(SolverFrame, SteppingGrowsTheBracketOnTheSideOfTheSmallerValue) {
    SolverSettings s(100);
    solver_test::Recorded f{[](Real x) { return x - 1; }, {}};
    const auto out = bracket_by_stepping(s, f, 0.0, 0.1);
    ASSERT_FALSE(out.root);
    // f(0) < 0: the search looks above; x_max moves by 1.6 times the width
    Real x_max = 0.1;
    // The upper end goes 0.1, 0.26, 0.676, 1.7576 and stops at the first value above the root 1.
    // The expected end is computed with the same additions because a decimal literal could differ
    // in the last place.
    x_max = x_max + 1.6 * (x_max - 0.0);
    x_max = x_max + 1.6 * (x_max - 0.0);
    x_max = x_max + 1.6 * (x_max - 0.0);
    EXPECT_EQ(out.bracket.x_min, 0.0);
    EXPECT_EQ(out.bracket.x_max, x_max);
    EXPECT_EQ(out.bracket.guess, (0.0 + x_max) * 0.5);
    EXPECT_EQ(out.bracket.f_max, x_max - 1);
    // One evaluation at the guess, one at the first step and one for each of the three moves.
    EXPECT_EQ(out.bracket.evaluations, 5u);
    EXPECT_EQ(f.calls(), 5u);
}

TEST(SolverFrame, SteppingReturnsARootItEvaluated) {
    SolverSettings s(100);
    solver_test::Recorded f{[](Real x) { return x - 2; }, {}};
    // The first search starts on the root itself; the second starts at 1, where f = -1 sends it up
    // by the step 1 onto the root 2.
    const auto at_guess = bracket_by_stepping(s, f, 2.0, 1.0);
    ASSERT_TRUE(at_guess.root);
    EXPECT_EQ(*at_guess.root, 2.0);
    const auto at_end = bracket_by_stepping(s, f, 1.0, 1.0);
    ASSERT_TRUE(at_end.root);
    EXPECT_EQ(*at_end.root, 2.0);
}

TEST(SolverFrame, SteppingWithAZeroStepEndsAtTheEvaluationLimit) {
    SolverSettings s(10);
    solver_test::Recorded f{[](Real x) { return x - 1; }, {}};
    // With both ends at 0 the width is zero, and 1.6 times zero moves nothing, so the evaluation
    // limit is what ends the loop.
    EXPECT_CORE_ERROR((void)bracket_by_stepping(s, f, 0.0, 0.0),
                      "unable to bracket root in 10 function evaluations (last bracket attempt: f[0, 0] -> [-1, -1])");
}

TEST(SolverFrame, SteppingWithFewerThanTwoEvaluationsFailsAfterTheFirstTwo) {
    // The guess and the first step are valued before the limit is tested, so limits of 0 and 1
    // still cost two calls and the message can give both end values.
    for (std::size_t limit : {0u, 1u}) {
        SolverSettings s(limit);
        solver_test::Recorded f{[](Real x) { return x - 1; }, {}};
        EXPECT_CORE_ERROR(
            (void)bracket_by_stepping(s, f, 0.0, 0.5),
            fmt("unable to bracket root in {} function evaluations (last bracket attempt: f[0, 0.5] -> [-1, -0.5])",
                limit));
        EXPECT_EQ(f.calls(), 2u);
    }
}

TEST(SolverFrame, SteppingStuckAtABoundEndsAtTheEvaluationLimit) {
    SolverSettings s(20);
    s.set_lower_bound(0.0);
    // The root at -1 lies below the enforced bound. The lower end goes 0.4, 0.24 and would then
    // pass 0, where it is held; f stays positive there, so no change of sign can appear.
    solver_test::Recorded f{[](Real x) { return x + 1; }, {}};
    EXPECT_CORE_ERROR(
        (void)bracket_by_stepping(s, f, 0.5, 0.1),
        "unable to bracket root in 20 function evaluations (last bracket attempt: f[0, 0.5] -> [1, 1.5])");
    EXPECT_EQ(f.points.back(), 0.0);  // the stuck end is evaluated on every move
    EXPECT_EQ(f.calls(), 21u);  // the evaluation that passes the limit is made
}

TEST(SolverFrame, SteppingGuessIsMovedInsideTheBounds) {
    SolverSettings s(100);
    s.set_upper_bound(3.0);
    solver_test::Recorded f{[](Real x) { return x - 1; }, {}};
    (void)bracket_by_stepping(s, f, 10.0, 0.5);
    // The first point valued is the upper bound itself, not the guess 10.
    EXPECT_EQ(f.points.front(), 3.0);
}

TEST(SolverFrame, SteppingOnEqualMagnitudesAlternatesEndsAndCountsLowerMovesTwice) {
    SolverSettings s(6);
    solver_test::Recorded f{[](Real) { return 1.0; }, {}};
    // f > 0: look below; x_min = -1, x_max = 0, then lower (2 counts), upper (1), lower (2): 7 > 6
    Real x_min = -1.0, x_max = 0.0;
    // By hand: x_min goes to -2.6, x_max to 4.16, then x_min to -13.416. Each move adds 1.6 times
    // the current width on its side.
    x_min = x_min + 1.6 * (x_min - x_max);
    x_max = x_max + 1.6 * (x_max - x_min);
    x_min = x_min + 1.6 * (x_min - x_max);
    const char* pattern =
        "unable to bracket root in {} function evaluations (last bracket attempt: f[{}, {}] -> [1, 1])";
    EXPECT_CORE_ERROR((void)bracket_by_stepping(s, f, 0.0, 1.0), fmt(pattern, 6, x_min, x_max));
    // Seven are counted but five calls are made: two at the start and one for each of the three
    // moves, of which the two lower ones count double.
    EXPECT_EQ(f.calls(), 5u);
    SolverSettings s7(7);
    solver_test::Recorded g{[](Real) { return 1.0; }, {}};
    // A count of 7 does not exceed a limit of 7, so one more upper move is made, to about 32.28,
    // before the search gives up.
    EXPECT_CORE_ERROR((void)bracket_by_stepping(s7, g, 0.0, 1.0),
                      fmt(pattern, 7, x_min, x_max + 1.6 * (x_max - x_min)));
    EXPECT_EQ(g.calls(), 6u);
}

TEST(SolverFrame, ObjectiveNaNFailsWithThePoint) {
    const Brent brent(100);
    solver_test::Recorded f{[](Real x) { return x == 2.0 ? solver_test::nan_ : x - 1.5; }, {}};
    EXPECT_CORE_ERROR((void)brent.solve_bracketed(f, 1e-10, 1.0, 0.0, 2.0),
                      "function value must be finite, got f(2) = NaN");
}

TEST(SolverFrame, PlainCallablesAreObjectives) {
    const Brent brent(100);
    // A lambda without a value member goes straight into the solver. It runs from -8 at 0 to 56 at
    // 4, so the given range brackets the root.
    const Real root = brent.solve_bracketed([](Real x) { return x * x * x - 8.0; }, 1e-12, 1.0, 0.0, 4.0);
    EXPECT_NEAR(root, 2.0, 1e-12);
}

}  // namespace
}  // namespace orvane
