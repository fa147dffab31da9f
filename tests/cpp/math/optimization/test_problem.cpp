/*
 * Tests the wrapper that ties a cost function, a constraint and a current point together and
 * counts the evaluations made through it. The counters and the cached value and gradient norm
 * belong to one run and are cleared by reset, while the current point survives it.
 */
#include "core/math/optimization/problem.hpp"

#include <gtest/gtest.h>

#include "tests/cpp/math/optimization/optimization_test_costs.hpp"

namespace orvane::problem_test {

TEST(Problem, CountsEvaluationsMadeThroughItAndResets) {
    const optimization_test::FunctionCost cost([](const Array& x) { return Array{x[0], 2.0 * x[0]}; });
    const NoConstraint constraint;
    Problem problem(cost, constraint, Array{1.0});
    EXPECT_EQ(problem.current_value(), Array{1.0});
    EXPECT_EQ(problem.function_value(), NULL_REAL);
    EXPECT_EQ(problem.gradient_norm_value(), NULL_REAL);
    EXPECT_EQ(&problem.cost_function(), &cost);
    EXPECT_EQ(&problem.constraint(), &constraint);

    EXPECT_EQ(problem.values(Array{2.0}), (Array{2.0, 4.0}));
    // The scalar value is the root mean square of the values: sqrt((4 + 16) / 2).
    EXPECT_EQ(problem.value(Array{2.0}), std::sqrt(10.0));
    Array grad = Array::with_size(1);
    problem.gradient(grad, Array{2.0});
    (void)problem.value_and_gradient(grad, Array{2.0});
    // A combined call raises both counters, so values, value and the combined call make 3, and the
    // two gradients make 2.
    EXPECT_EQ(problem.function_evaluation(), 3u);
    EXPECT_EQ(problem.gradient_evaluation(), 2u);
    // the cost function's own calls are not counted by the problem
    EXPECT_EQ(cost.points.size(), 2u + 2u + 3u);

    problem.set_function_value(1.5);
    problem.set_gradient_norm_value(2.5);
    problem.set_current_value(Array{9.0});
    problem.reset();
    EXPECT_EQ(problem.function_evaluation(), 0u);
    EXPECT_EQ(problem.gradient_evaluation(), 0u);
    EXPECT_EQ(problem.function_value(), NULL_REAL);
    EXPECT_EQ(problem.gradient_norm_value(), NULL_REAL);
    EXPECT_EQ(problem.current_value(), Array{9.0});
}

}  // namespace orvane::problem_test
