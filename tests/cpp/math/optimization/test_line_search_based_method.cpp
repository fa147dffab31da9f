/*
 * Runs the shared minimization loop with the Armijo search under the steepest-descent and
 * Fletcher-Reeves rules. The loop evaluates the start, then lets the search propose points and
 * moves the problem to a point only once its search has succeeded. The tests therefore compare the
 * problem's state with the search's last point, and use evaluation counts to tell how far a run
 * got. They cover a stationary start, an exhausted budget, a failed search, a refused step and the
 * first search under both rules.
 */
#include "core/math/optimization/line_search_based_method.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "core/math/optimization/conjugate_gradient.hpp"
#include "core/math/optimization/line_search.hpp"
#include "core/math/optimization/problem.hpp"
#include "core/math/optimization/steepest_descent.hpp"
#include "tests/cpp/math/optimization/optimization_test_costs.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::linesearchbasedmethod_test {

using optimization_test::FunctionCost;
using optimization_test::PredicateConstraint;
using optimization_test::ValueCost;

// At x = 0 the gradient is zero, and so is the direction: the only trial is the start itself, its
// change of 0 passes the Armijo test, and the unchanged value ends the run. Both rules must get
// through this without turning the zero norm into a NaN.
TEST(LineSearchBasedMinimize, AZeroStartingGradientEndsAtTheStart) {
    for (const DirectionRule rule : {DirectionRule::SteepestDescent, DirectionRule::FletcherReeves}) {
        const ValueCost cost([](const Array& x) { return 1.0 + x[0] * x[0]; });
        const NoConstraint constraint;
        Problem problem(cost, constraint, Array{0.0});
        ArmijoLineSearch search;
        EXPECT_EQ(line_search_based_minimize(problem, EndCriteria(100, std::nullopt, 0.0, 1e-8), search, rule),
                  EndCriteriaType::StationaryFunctionValue);
        EXPECT_EQ(problem.current_value(), Array{0.0});
        EXPECT_EQ(problem.function_value(), 1.0);
        EXPECT_EQ(problem.gradient_norm_value(), 0.0);
        // the start, then one search: one value and one gradient each
        EXPECT_EQ(problem.function_evaluation(), 2u);
        EXPECT_EQ(problem.gradient_evaluation(), 2u);
    }
}

TEST(LineSearchBasedMinimize, WithoutAFunctionToleranceTheBudgetEndsTheRun) {
    // at most max_iterations + 1 searches
    const ValueCost cost([](const Array& x) { return (x[0] - 3.0) * (x[0] - 3.0); });
    const NoConstraint constraint;
    Problem problem(cost, constraint, Array{0.0});
    ArmijoLineSearch search;
    EXPECT_EQ(line_search_based_minimize(problem, EndCriteria(5, std::nullopt, 0.0, 0.0), search,
                                         DirectionRule::SteepestDescent),
              EndCriteriaType::MaxIterations);
    // One evaluation for the start, then up to 6 searches of at most 5 trials, the pass limit
    // being 5 as well. The first search already needs two: the unit step goes from 0 to 6, where f
    // is 9 again, and 0.65 then gives 3.9.
    EXPECT_LE(problem.function_evaluation(), 1u + 6u * 5u);
    EXPECT_EQ(problem.current_value(), search.last_x());
    EXPECT_EQ(problem.function_value(), search.last_function_value());
}

TEST(LineSearchBasedMinimize, AFailedSearchEndsAtTheLastAcceptedPoint) {
    // f = 100 x^2 from 10: the unit step along -f' = -2000 overshoots by far,
    // and the search is still backtracking at its third pass
    const ValueCost cost([](const Array& x) { return 100.0 * x[0] * x[0]; });
    const NoConstraint constraint;
    Problem problem(cost, constraint, Array{10.0});
    ArmijoLineSearch search;
    EXPECT_EQ(line_search_based_minimize(problem, EndCriteria(3, 2, 0.0, 0.0), search, DirectionRule::SteepestDescent),
              EndCriteriaType::MaxIterations);
    EXPECT_FALSE(search.succeeded());
    // The failed search's last trial, with t = 0.274625, lies at x = -539.25. The problem must not
    // take it over and keeps the start with its value.
    EXPECT_EQ(problem.current_value(), Array{10.0});
    EXPECT_EQ(problem.function_value(), 10000.0);
    // The start, then the unit step and three shortened ones.
    EXPECT_EQ(problem.function_evaluation(), 1u + 4u);
}

TEST(LineSearchBasedMinimize, AStepTheConstraintCannotTakeFailsAtTheLastAcceptedPoint) {
    const ValueCost cost([](const Array& x) { return x[0] * x[0]; });
    const PredicateConstraint never([](const Array&) { return false; });
    Problem problem(cost, never, Array{2.0});
    ArmijoLineSearch search;
    EXPECT_CORE_ERROR(line_search_based_minimize(problem, EndCriteria(100, std::nullopt, 0.0, 1e-8), search,
                                                 DirectionRule::FletcherReeves),
                      "can't update parameter vector");
    EXPECT_EQ(problem.current_value(), Array{2.0});
    // Only the start was evaluated: the refusal comes before the trial point reaches the cost
    // function, and the error leaves the current point alone.
    EXPECT_EQ(problem.function_evaluation(), 1u);
}

// Conjugate gradient has no earlier direction to mix in at its first search, so it too goes along
// the negative gradient. The two runs may part only after that.
TEST(LineSearchBasedMinimize, BothRulesMakeTheSameFirstSearch) {
    // a gentle slope: the first unit step passes the Armijo test
    const FunctionCost a([](const Array& x) { return Array{0.1 * (x[0] - 1.0), 0.1 * (x[1] - 1.0)}; });
    const FunctionCost b([](const Array& x) { return Array{0.1 * (x[0] - 1.0), 0.1 * (x[1] - 1.0)}; });
    const NoConstraint constraint;
    Problem pa(a, constraint, Array{2.0, 1.0});
    Problem pb(b, constraint, Array{2.0, 1.0});
    SteepestDescent sd;
    ConjugateGradient cg;
    (void)sd.minimize(pa, EndCriteria(3, 2, 0.0, 0.0));
    (void)cg.minimize(pb, EndCriteria(3, 2, 0.0, 0.0));
    // the start (2n + 1 points), the trial and the gradient there (2n) coincide
    const std::size_t first = 5 + 1 + 4;
    // With n = 2 this is 10 points. The size checks must abort the test, or the loop below could
    // read past the end of a shorter record.
    ASSERT_GE(a.points.size(), first);
    ASSERT_GE(b.points.size(), first);
    for (std::size_t i = 0; i < first; ++i) EXPECT_EQ(a.points[i], b.points[i]) << i;
}

}  // namespace orvane::linesearchbasedmethod_test
