/*
 * Checks the backtracking line search on the parabola x^2, where steps and values can be worked
 * out by hand. A test puts the start value into a Problem, gives the search its direction, runs it
 * and reads back the step, the last trial point and the evaluation counts. The end-criteria type
 * goes in as None and changes when the pass limit stops the search. The search keeps its last
 * gradient between calls, so a second search depends on the first.
 */
#include "core/math/optimization/line_search.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "core/math/optimization/problem.hpp"
#include "tests/cpp/math/optimization/optimization_test_costs.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::linesearch_test {

// f(x) = x^2 with its exact derivative.
class Parabola final : public CostFunction {
public:
    [[nodiscard]] Array values(const Array& x) const override { return {x[0] * x[0]}; }
    [[nodiscard]] Real value(const Array& x) const override { return x[0] * x[0]; }
    void gradient(Array& grad, const Array& x) const override { grad[0] = 2.0 * x[0]; }
};

// One table row: the initial step, then what the search must leave behind. The two counts cover
// trials only, as the search does not evaluate the start.
struct Search {
    Real t_ini;
    Real step;
    Real last_x;
    std::uint32_t values;
    std::uint32_t gradients;
    bool succeeded;
};

// One search from x = 1 along -f'(1) = -2, as the first search of a run.
TEST(ArmijoLineSearch, BacktracksByBetaUntilTheArmijoTestHolds) {
    // From x = 1 along -2 the change in f is -4t + 4t^2, and the Armijo test wants at most -0.05 *
    // 4t. At t = 1 the change is 0 against -0.2, so the step shrinks to 0.65, where f(-0.3) = 0.09
    // passes.
    const Search cases[] = {
        {0.25, 0.25, 0.5, 1, 1, true},          // the first trial passes
        {1.0, 0.65, 1.0 - 2.0 * 0.65, 2, 2, true},  // one pass: f(-1) = f(1) fails
        {1000.0, 1000.0 * 0.65 * 0.65 * 0.65, 1.0 - 2.0 * (1000.0 * 0.65 * 0.65 * 0.65), 4, 4, false},
        // the third pass's step 0.82 meets the Armijo test (t <= 0.95), but
        // the pass limit is tested first
        {3.0, 3.0 * 0.65 * 0.65 * 0.65, 1.0 - 2.0 * (3.0 * 0.65 * 0.65 * 0.65), 4, 4, false},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const Parabola cost;
        const NoConstraint constraint;
        Problem problem(cost, constraint, Array{1.0});
        problem.set_function_value(1.0);
        // The first search reads both start figures from the problem, so they must be set
        // beforehand. This one is the squared norm: f'(1) = 2 gives 4.
        problem.set_gradient_norm_value(4.0);
        ArmijoLineSearch search;
        search.set_search_direction(Array{-2.0});
        EndCriteriaType type = EndCriteriaType::None;
        const Real t = search.search(problem, type, EndCriteria(3, 2, 0.0, 0.0), c.t_ini);
        EXPECT_EQ(t, c.step) << c.t_ini;
        EXPECT_EQ(search.last_x(), Array{c.last_x});
        EXPECT_EQ(search.last_function_value(), c.last_x * c.last_x);
        EXPECT_EQ(search.last_gradient(), Array{2.0 * c.last_x});
        EXPECT_EQ(search.last_gradient_norm2(), 4.0 * c.last_x * c.last_x);
        EXPECT_EQ(problem.function_evaluation(), c.values);
        EXPECT_EQ(problem.gradient_evaluation(), c.gradients);
        EXPECT_EQ(search.succeeded(), c.succeeded);
        EXPECT_EQ(type, c.succeeded ? EndCriteriaType::None : EndCriteriaType::MaxIterations);
        // the current point is the caller's to move
        EXPECT_EQ(problem.current_value(), Array{1.0});
        search.reset();
        EXPECT_TRUE(search.succeeded());
        EXPECT_TRUE(search.last_gradient().empty());
    }
}

TEST(ArmijoLineSearch, LaterSearchesPredictTheDecreaseFromTheStoredGradient) {
    const Parabola cost;
    const NoConstraint constraint;
    Problem problem(cost, constraint, Array{1.0});
    problem.set_function_value(1.0);
    problem.set_gradient_norm_value(4.0);
    ArmijoLineSearch search;
    search.set_search_direction(Array{-2.0});
    EndCriteriaType type = EndCriteriaType::None;
    const EndCriteria ec(100, std::nullopt, 0.0, 0.0);
    EXPECT_EQ(search.search(problem, type, ec, 1.0), 0.65);  // backtracks once, as under qpt = |g|^2 = 4
    ASSERT_EQ(search.last_gradient()[0], 2.0 * (1.0 - 1.3));

    // again from x = 1 along -2: now qpt = -(d.g) = -1.2 (the stored gradient
    // of the last point), under which the unit step f(-1) = f(1) passes
    problem.reset();
    // Reset cleared the function value, so it is set again. The gradient norm can stay unset,
    // since this search predicts from the stored gradient -0.6: the bound is -0.05 * -1.2 = 0.06,
    // and a change of 0 meets it.
    problem.set_function_value(1.0);
    EXPECT_EQ(search.search(problem, type, ec, 1.0), 1.0);
    EXPECT_EQ(problem.function_evaluation(), 1u);
    EXPECT_EQ(problem.gradient_evaluation(), 1u);
}

TEST(ArmijoLineSearch, AStepTheConstraintCannotTakeFailsTheSearch) {
    const Parabola cost;
    const optimization_test::PredicateConstraint never([](const Array&) { return false; });
    Problem problem(cost, never, Array{1.0});
    problem.set_function_value(1.0);
    problem.set_gradient_norm_value(4.0);
    ArmijoLineSearch search;
    search.set_search_direction(Array{-2.0});
    EndCriteriaType type = EndCriteriaType::None;
    EXPECT_CORE_ERROR((void)search.search(problem, type, EndCriteria(100, std::nullopt, 0.0, 0.0), 1.0),
                      "can't update parameter vector");
    // The constraint is consulted before the cost function, so the error leaves the counter at
    // zero.
    EXPECT_EQ(problem.function_evaluation(), 0u);
}

// Same start as the last table row, with the pass limit raised from 3 to 4. The trials are 3,
// 1.95, 1.2675 and 0.823875; the last reaches x = -0.64775, where f is about 0.42.
TEST(ArmijoLineSearch, WithOneMorePassTheThirdTrialIsAccepted) {
    const Parabola cost;
    const NoConstraint constraint;
    Problem problem(cost, constraint, Array{1.0});
    problem.set_function_value(1.0);
    problem.set_gradient_norm_value(4.0);
    ArmijoLineSearch search;
    search.set_search_direction(Array{-2.0});
    EndCriteriaType type = EndCriteriaType::None;
    EXPECT_EQ(search.search(problem, type, EndCriteria(4, 2, 0.0, 0.0), 3.0), 3.0 * 0.65 * 0.65 * 0.65);
    EXPECT_TRUE(search.succeeded());
    EXPECT_EQ(type, EndCriteriaType::None);
    EXPECT_EQ(problem.function_evaluation(), 4u);
    EXPECT_EQ(problem.gradient_evaluation(), 4u);
}

}  // namespace orvane::linesearch_test
