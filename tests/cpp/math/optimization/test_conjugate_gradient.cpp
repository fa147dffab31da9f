#include "core/math/optimization/conjugate_gradient.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "core/math/optimization/problem.hpp"
#include "tests/cpp/math/optimization/optimization_test_costs.hpp"

namespace orvane::conjugategradient_test {

TEST(ConjugateGradient, ReachesTheRosenbrockMinimum) {
    const optimization_test::RosenbrockCost cost;
    const NoConstraint constraint;
    // steps never grow between searches, so the start is one whose first
    // backtracked step does not strand the run on the valley's far side
    Problem problem(cost, constraint, Array{0.5, 0.0});
    ConjugateGradient cg;
    const EndCriteriaType type = cg.minimize(problem, EndCriteria(100000, std::nullopt, 1e-12, 1e-12));
    EXPECT_EQ(type, EndCriteriaType::StationaryFunctionValue);
    EXPECT_NEAR(problem.current_value()[0], 1.0, 1e-8);
    EXPECT_NEAR(problem.current_value()[1], 1.0, 1e-8);
    EXPECT_LT(problem.function_value(), 1e-20);
    EXPECT_EQ(problem.function_value(), cost.value(problem.current_value()));
    Array g = Array::with_size(2);
    cost.gradient(g, problem.current_value());
    EXPECT_EQ(problem.gradient_norm_value(), g[0] * g[0] + g[1] * g[1]);
    EXPECT_EQ(cg.global_result(), nullptr);
}

}  // namespace orvane::conjugategradient_test
