#include "core/math/optimization/simplex.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "core/math/optimization/problem.hpp"
#include "tests/cpp/math/optimization/optimization_test_costs.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::simplex_test {

using optimization_test::PredicateConstraint;
using optimization_test::RosenbrockCost;
using optimization_test::ValueCost;

TEST(Simplex, ReachesTheRosenbrockMinimum) {
    const RosenbrockCost cost;
    const NoConstraint constraint;
    Problem problem(cost, constraint, Array{-1.2, 1.0});
    Simplex simplex(0.1);
    EXPECT_EQ(simplex.minimize(problem, EndCriteria(10000, std::nullopt, 1e-10, 1e-10)),
              EndCriteriaType::StationaryPoint);
    EXPECT_NEAR(problem.current_value()[0], 1.0, 1e-8);
    EXPECT_NEAR(problem.current_value()[1], 1.0, 1e-8);
    EXPECT_EQ(problem.function_value(), cost.value(problem.current_value()));
    EXPECT_EQ(problem.gradient_evaluation(), 0u);
    EXPECT_EQ(problem.gradient_norm_value(), NULL_REAL);
    EXPECT_EQ(simplex.global_result(), nullptr);

    // the work state is rebuilt by every run: a second run repeats the first
    const Array first = problem.current_value();
    const auto evaluations = problem.function_evaluation();
    problem.set_current_value(Array{-1.2, 1.0});
    simplex.minimize(problem, EndCriteria(10000, std::nullopt, 1e-10, 1e-10));
    EXPECT_EQ(problem.current_value(), first);
    EXPECT_EQ(problem.function_evaluation(), evaluations);
}

TEST(Simplex, AStartingSimplexBelowTheToleranceEndsAtTheFirstPass) {
    const ValueCost cost([](const Array& x) { return -x[0] - 2.0 * x[1]; });
    const NoConstraint constraint;
    Problem problem(cost, constraint, Array{0.0, 0.0});
    Simplex simplex(1e-6);
    EXPECT_EQ(simplex.minimize(problem, EndCriteria(100, 90, 1e-3, 0.0)), EndCriteriaType::StationaryPoint);
    EXPECT_EQ(problem.function_evaluation(), 3u);
    // the best initial vertex: the step along the second axis
    EXPECT_EQ(problem.current_value(), (Array{0.0, 1e-6}));
    EXPECT_EQ(problem.function_value(), -2e-6);
}

TEST(Simplex, WithoutAToleranceOnlyTheBudgetEndsTheRun) {
    const ValueCost cost([](const Array& x) { return x[0] * x[0]; });
    const NoConstraint constraint;
    Problem problem(cost, constraint, Array{3.0});
    Simplex simplex(1.0);
    EXPECT_EQ(simplex.minimize(problem, EndCriteria(50, std::nullopt, 0.0, 0.0)), EndCriteriaType::MaxIterations);
    EXPECT_LT(std::fabs(problem.current_value()[0]), 1e-6);
    EXPECT_EQ(cost.value_calls, static_cast<int>(problem.function_evaluation()));
}

TEST(Simplex, ARefusedReflectionIsHalvedUntilNoStepIsLeft) {
    // minimum on the boundary x = 1 of the region: the initial vertex is
    // placed at a halved step, every reflection beyond it is refused
    const ValueCost cost([](const Array& x) { return -x[0]; });
    const BoundaryConstraint constraint(-10.0, 1.0);
    Problem problem(cost, constraint, Array{0.5});
    Simplex simplex(1.0);
    EXPECT_EQ(simplex.minimize(problem, EndCriteria(100, std::nullopt, 1e-12, 0.0)),
              EndCriteriaType::StationaryFunctionValue);
    EXPECT_EQ(problem.current_value(), Array{1.0});
    EXPECT_EQ(problem.function_value(), -1.0);
    EXPECT_EQ(problem.function_evaluation(), 2u);
}

TEST(Simplex, RefusesAnInfeasibleStartNoVariablesAndAnUnplaceableVertex) {
    const ValueCost cost([](const Array&) { return 0.0; });
    const PositiveConstraint positive;
    const PredicateConstraint only_start([](const Array& x) { return x[0] == 0.0; });
    const EndCriteria ec(100, std::nullopt, 1e-8, 1e-8);
    Simplex simplex(1.0);
    const struct {
        const Constraint* constraint;
        Array start;
        const char* message;
    } cases[] = {
        {&positive, {-1.0, 2.0}, "initial guess Array { data: [-1.0, 2.0] } is not in the feasible region"},
        {&positive, {}, "no variables given"},
        {&only_start, {0.0}, "can't update parameter vector"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        Problem problem(cost, *c.constraint, c.start);
        EXPECT_CORE_ERROR(simplex.minimize(problem, ec), c.message);
        EXPECT_EQ(problem.current_value(), c.start);
        EXPECT_EQ(problem.function_value(), NULL_REAL);
        EXPECT_EQ(problem.function_evaluation(), 0u);
    }
}

TEST(Simplex, RefusesANonPositiveOrNonFiniteLambda) {
    EXPECT_FATAL(Simplex(0.0), "lambda (0) must be finite and positive");
    EXPECT_FATAL(Simplex(-1.0), "lambda (-1) must be finite and positive");
    EXPECT_FATAL((void)Simplex(std::numeric_limits<Real>::infinity()), "lambda (inf) must be finite and positive");
    EXPECT_FATAL((void)Simplex(std::numeric_limits<Real>::quiet_NaN()), "lambda (NaN) must be finite and positive");
    EXPECT_NO_THROW((void)Simplex(std::numeric_limits<Real>::denorm_min()));
}

}  // namespace orvane::simplex_test

namespace orvane::simplex_test {

// f(x) = x^2 from 3 with lambda 1, followed by hand: vertices 3 and 4; a
// reflection to 2 and an expansion to 1; a reflection of 3 to -1 (equal to
// the lowest cost, so it is expanded, to -3, without success); then all costs
// equal, the lowest and highest vertex are both the first, whose reflection
// to 3 fails and whose contraction reaches 0. The fourth pass ends the run.
TEST(Simplex, ReflectsExpandsAndContractsAsTracedByHand) {
    const optimization_test::FunctionCost cost([](const Array& x) { return Array{x[0] * x[0]}; });
    const NoConstraint constraint;
    Problem problem(cost, constraint, Array{3.0});
    Simplex simplex(1.0);
    // values() of a one-residual cost is the rms, |x|; the ordering is the same
    EXPECT_EQ(simplex.minimize(problem, EndCriteria(4, 2, 1e-12, 0.0)), EndCriteriaType::MaxIterations);
    const Real expected[] = {3.0, 4.0, 2.0, 1.0, -1.0, -3.0, 3.0, 0.0};
    ASSERT_EQ(cost.points.size(), std::size(expected));
    for (std::size_t i = 0; i < cost.points.size(); ++i) EXPECT_EQ(cost.points[i], Array{expected[i]}) << i;
    EXPECT_EQ(problem.function_evaluation(), 8u);
    EXPECT_EQ(problem.current_value(), Array{0.0});
    EXPECT_EQ(problem.function_value(), 0.0);
}

// Vertices 0 and 1; the reflection to -1 is worse than both, the contraction
// to 0.5 worse than the highest vertex, so the simplex shrinks towards 0 and
// the shrunk vertex is evaluated again.
TEST(Simplex, AFailedContractionShrinksTowardsTheLowestVertex) {
    const optimization_test::FunctionCost cost([](const Array& x) {
        const Real v = x[0] == 0.0 ? 0.0 : x[0] == 1.0 ? 1.0 : x[0] == -1.0 ? 5.0 : x[0] == 0.5 ? 2.0 : 100.0;
        return Array{v};
    });
    const NoConstraint constraint;
    Problem problem(cost, constraint, Array{0.0});
    Simplex simplex(1.0);
    EXPECT_EQ(simplex.minimize(problem, EndCriteria(3, 2, 1e-12, 0.0)), EndCriteriaType::MaxIterations);
    const Real expected[] = {0.0, 1.0, -1.0, 0.5, 0.5};
    ASSERT_GE(cost.points.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(cost.points[i], Array{expected[i]}) << i;
    EXPECT_EQ(problem.current_value(), Array{0.0});
    EXPECT_EQ(problem.function_value(), 0.0);
}

}  // namespace orvane::simplex_test
