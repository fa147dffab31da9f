/*
 * Pins down what a cost function inherits when it supplies only residuals: a root-mean-square
 * value, a central-difference gradient and a central-difference jacobian. The stub cost wraps a
 * lambda and records the points it is evaluated at, so the tests can check the order and exact
 * coordinates of the evaluations as well as the results. Shape mismatches between argument, output
 * and residuals must end in a fatal assertion.
 */
#include "core/math/optimization/cost_function.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/cpp/math/optimization/optimization_test_costs.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::costfunction_test {

using optimization_test::FunctionCost;

TEST(CostFunction, DefaultValueIsTheRootMeanSquareOfTheResiduals) {
    const FunctionCost cost([](const Array&) { return Array{3.0, 4.0}; });
    EXPECT_EQ(cost.value(Array{}), 3.5355339059327378);  // sqrt(25 / 2)
    const FunctionCost single([](const Array&) { return Array{-2.0}; });
    EXPECT_EQ(single.value(Array{}), 2.0);
    // With no residuals the mean would be 0 / 0, so the call has to stop instead of returning NaN.
    const FunctionCost empty([](const Array&) { return Array{}; });
    EXPECT_FATAL((void)empty.value(Array{1.0}), "no residuals returned by the cost function");
}

TEST(CostFunction, DefaultGradientStepsUpThenDownByTwiceTheStepAndRestoresEachCoordinate) {
    for (const Real h : {1e-8, 1e-6}) {
        const FunctionCost cost([](const Array& x) { return Array{x[0] * x[0] + 3.0 * x[1]}; }, h);
        const Array x{0.1, 0.7};
        Array grad = Array::with_size(2);
        cost.gradient(grad, x);
        ASSERT_EQ(cost.points.size(), 4u);
        const Real up = 0.1 + h;
        EXPECT_EQ(cost.points[0], (Array{up, 0.7}));
        // The down step adds -2h to the coordinate already stepped up. Computing 0.1 - h directly
        // could round differently and break the exact comparison.
        EXPECT_EQ(cost.points[1], (Array{up + -2.0 * h, 0.7}));
        // Coordinate 0 is exactly 0.1 again, which stepping back by h would not guarantee.
        EXPECT_EQ(cost.points[2], (Array{0.1, 0.7 + h}));
        EXPECT_EQ(cost.points[3], (Array{0.1, (0.7 + h) + -2.0 * h}));
        // the cost value is |r| for one residual: d/dx0 = 2 x0, d/dx1 = 3
        EXPECT_NEAR(grad[0], 0.2, 1e-6);
        EXPECT_NEAR(grad[1], 3.0, 1e-6);
    }
    const FunctionCost cost([](const Array&) { return Array{1.0}; });
    Array grad = Array::with_size(1);
    EXPECT_FATAL(cost.gradient(grad, Array{1.0, 2.0}), "gradient size (1) must match x size (2)");
    // Sizes 0 and 0 match, and there is no coordinate to step, so nothing is evaluated.
    Array none;
    cost.gradient(none, Array{});
    EXPECT_TRUE(cost.points.empty());
}

TEST(CostFunction, ValueAndGradientEvaluatesTheValueLastAtX) {
    const FunctionCost cost([](const Array& x) { return Array{x[0] - x[1], x[2]}; });
    const Array x{1.0, 2.0, 3.0};
    Array grad = Array::with_size(3);
    const Real v = cost.value_and_gradient(grad, x);
    ASSERT_EQ(cost.points.size(), 7u);  // 2n + 1
    // A cost that keeps state from its latest evaluation is thus left at x, not at a stepped
    // point.
    EXPECT_EQ(cost.points.back(), x);
    EXPECT_EQ(v, std::sqrt((1.0 + 9.0) / 2.0));
}

TEST(CostFunction, DefaultJacobianIsTheCentralDifferenceOfTheResiduals) {
    const FunctionCost cost([](const Array& x) { return Array{x[0] * x[1], x[0] + 2.0 * x[1], x[1] * x[1]}; });
    Matrix jac = Matrix::with_size(3, 2);
    const Array r = cost.values_and_jacobian(jac, Array{1.5, 2.0});
    EXPECT_EQ(r, (Array{3.0, 5.5, 4.0}));
    EXPECT_EQ(cost.points.back(), (Array{1.5, 2.0}));
    // Rows are residuals and columns are variables: x0 * x1 at (1.5, 2) has the slopes (2, 1.5).
    const Real expected[3][2] = {{2.0, 1.5}, {1.0, 2.0}, {0.0, 4.0}};
    for (std::size_t j = 0; j < 3; ++j)
        for (std::size_t i = 0; i < 2; ++i) EXPECT_NEAR(jac(j, i), expected[j][i], 1e-6) << j << "," << i;
}

TEST(CostFunction, DefaultJacobianAssertsItsShapes) {
    const FunctionCost two([](const Array&) { return Array{1.0, 2.0}; });
    Matrix wrong_columns = Matrix::with_size(2, 3);
    EXPECT_FATAL(two.jacobian(wrong_columns, Array{1.0}), "jacobian columns (3) must match x size (1)");
    Matrix wrong_rows = Matrix::with_size(3, 1);
    EXPECT_FATAL(two.jacobian(wrong_rows, Array{1.0}), "jacobian rows (3) must match residual size (2)");
    // Zero columns match the empty x, yet the row count is still checked against the two
    // residuals.
    Matrix empty_x = Matrix::with_size(3, 0);
    EXPECT_FATAL(two.jacobian(empty_x, Array{}), "jacobian rows (3) must match residual size (2)");
    Matrix fine = Matrix::with_size(2, 0);
    EXPECT_NO_THROW(two.jacobian(fine, Array{}));

    // one residual above x = 1, two below
    const FunctionCost changing([](const Array& x) { return x[0] > 1.0 ? Array{1.0} : Array{1.0, 2.0}; });
    // The up step from 1 gives one residual, matching the single row; the down step then gives
    // two.
    Matrix jac = Matrix::with_size(1, 1);
    EXPECT_FATAL(changing.jacobian(jac, Array{1.0}), "finite-difference residual size changed from 1 to 2");
}

}  // namespace orvane::costfunction_test
