/*
 * Tests a cost function of the free parameters that rebuilds the full vector before calling the
 * full cost, whose recorded points show what it was given.
 */
#include "core/math/optimization/projected_cost_function.hpp"

#include <gtest/gtest.h>

#include "tests/cpp/math/optimization/optimization_test_costs.hpp"

namespace orvane::projectedcostfunction_test {

TEST(ProjectedCostFunction, EvaluatesTheFullCostAtTheRebuiltVector) {
    const optimization_test::FunctionCost full([](const Array& x) { return Array{x[0] - x[1], x[1] * x[2]}; });
    const ProjectedCostFunction projected(Projection(Array{1.0, 2.0, 3.0}, {false, true, false}), full);
    EXPECT_EQ(projected.values(Array{5.0, 0.5}), (Array{3.0, 1.0}));
    EXPECT_EQ(full.points.back(), (Array{5.0, 2.0, 0.5}));
    EXPECT_EQ(projected.value(Array{5.0, 0.5}), std::sqrt(5.0));

    // default gradient over the free entries only, step 1e-8
    Array grad = Array::with_size(2);
    // Cleared so that the count covers the gradient alone: two free entries with a point on either
    // side of each. The fixed entry is never shifted.
    full.points.clear();
    projected.gradient(grad, Array{5.0, 0.5});
    ASSERT_EQ(full.points.size(), 4u);
    EXPECT_EQ(full.points[0], (Array{5.0 + 1e-8, 2.0, 0.5}));
    for (const Array& p : full.points) EXPECT_EQ(p[1], 2.0);
}

}  // namespace orvane::projectedcostfunction_test
