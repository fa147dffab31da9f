/*
 * Runs the steepest-descent minimiser once on a two-variable quadratic and checks the stopping
 * reason, the point reached and the cost there.
 */
#include "core/math/optimization/steepest_descent.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "core/math/optimization/problem.hpp"
#include "tests/cpp/math/optimization/optimization_test_costs.hpp"

namespace orvane::steepestdescent_test {

TEST(SteepestDescent, ReachesTheMinimumOfAnIllConditionedQuadratic) {
    // f = (x - 1)^2 + 10 (y + 2)^2 with its default central-difference gradient
    const optimization_test::ValueCost cost([](const Array& x) {
        return (x[0] - 1.0) * (x[0] - 1.0) + 10.0 * (x[1] + 2.0) * (x[1] + 2.0);
    });
    const NoConstraint constraint;
    Problem problem(cost, constraint, Array{0.0, 0.0});
    SteepestDescent sd;
    EXPECT_EQ(sd.minimize(problem, EndCriteria(10000, std::nullopt, 1e-12, 1e-14)),
              EndCriteriaType::StationaryFunctionValue);
    EXPECT_NEAR(problem.current_value()[0], 1.0, 1e-5);
    EXPECT_NEAR(problem.current_value()[1], -2.0, 1e-5);
    // An error of 1e-5 in y alone costs 10 * 1e-10 = 1e-9, so this bound asks about as much as the
    // coordinate tolerances above.
    EXPECT_LT(problem.function_value(), 1e-9);
    EXPECT_EQ(sd.global_result(), nullptr);
}

}  // namespace orvane::steepestdescent_test
