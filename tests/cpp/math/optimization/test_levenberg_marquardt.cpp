/*
 * Exercises the Levenberg-Marquardt minimizer on small residual functions with known solutions. A
 * run checks its input, iterates on residuals and a jacobian that is either the cost's own or made
 * of forward differences, then checks the final point and cost before reporting. Residual
 * evaluations inside the run are counted on the Problem, while the direct checks around it are
 * not. Most failure tests expect the start to be kept and the function value to be left at
 * NULL_REAL.
 */
#include "core/math/optimization/levenberg_marquardt.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "core/math/optimization/problem.hpp"
#include "tests/cpp/math/optimization/optimization_test_costs.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::levenbergmarquardt_test {

using optimization_test::FunctionCost;
using optimization_test::PredicateConstraint;

// y = a exp(-b t) sampled at t = 0, 0.5, ..., 4.5 from a = 2, b = 0.5; the
// residuals of (a, b) against it, with the analytic jacobian.
class ExponentialDecay final : public CostFunction {
public:
    [[nodiscard]] Array values(const Array& p) const override {
        Array r = Array::with_size(10);
        for (std::size_t i = 0; i < 10; ++i) {
            const Real t = 0.5 * static_cast<Real>(i);
            r[i] = p[0] * std::exp(-p[1] * t) - 2.0 * std::exp(-0.5 * t);
        }
        return r;
    }
    void jacobian(Matrix& jac, const Array& p) const override {
        // The counter tells whether the minimizer called this jacobian or built its own by
        // differences.
        ++jacobians;
        for (std::size_t i = 0; i < 10; ++i) {
            const Real t = 0.5 * static_cast<Real>(i);
            jac(i, 0) = std::exp(-p[1] * t);
            // The derivative of a exp(-b t) by b is -t a exp(-b t); the reference curve is
            // constant and drops out.
            jac(i, 1) = -t * p[0] * std::exp(-p[1] * t);
        }
    }
    mutable int jacobians = 0;
};

// The stationary count is fixed at 2 so that a budget as small as 3 is accepted. The default of
// half the budget would be 1 there, which EndCriteria refuses.
EndCriteria criteria(std::size_t max_iterations = 1000, Real function_epsilon = 1e-8) {
    return EndCriteria(max_iterations, 2, 1e-8, function_epsilon);
}

TEST(LevenbergMarquardt, FitsAnExponentialDecayToItsKnownParameters) {
    for (const bool own_jacobian : {false, true}) {
        const ExponentialDecay cost;
        const NoConstraint constraint;
        Problem problem(cost, constraint, Array{1.0, 1.0});
        LevenbergMarquardt lm(1e-8, 1e-8, 1e-8, own_jacobian);
        EXPECT_EQ(lm.minimize(problem, criteria()), EndCriteriaType::StationaryFunctionValue);
        EXPECT_NEAR(problem.current_value()[0], 2.0, 1e-8) << own_jacobian;
        EXPECT_NEAR(problem.current_value()[1], 0.5, 1e-8) << own_jacobian;
        EXPECT_LT(problem.function_value(), 1e-9);
        // The stored value must be the cost's own value at the stored point, not a norm left over
        // from the iteration, which would be scaled differently.
        EXPECT_EQ(problem.function_value(), cost.value(problem.current_value()));
        EXPECT_EQ(problem.gradient_norm_value(), NULL_REAL);
        EXPECT_EQ(problem.gradient_evaluation(), 0u);
        EXPECT_GT(problem.function_evaluation(), 0u);
        // With false the jacobian comes from differences of the residuals, so the cost's own must
        // not be called at all.
        EXPECT_EQ(cost.jacobians > 0, own_jacobian);
        // A local method has no global solver result to offer.
        EXPECT_EQ(lm.global_result(), nullptr);
    }
}

TEST(LevenbergMarquardt, ZeroResidualsAtTheStartAreStationary) {
    // the start and n difference points are counted; the direct checks are not
    const FunctionCost cost([](const Array& x) { return Array{x[0] - 1.0, x[1] + 2.0, x[0] + x[1] + 1.0}; });
    const NoConstraint constraint;
    // The start solves the system: 1 - 1, -2 + 2 and 1 - 2 + 1 are all 0.
    Problem problem(cost, constraint, Array{1.0, -2.0});
    LevenbergMarquardt lm(1e-8, 1e-8, 1e-8, false);
    EXPECT_EQ(lm.minimize(problem, criteria()), EndCriteriaType::StationaryFunctionValue);
    EXPECT_EQ(problem.current_value(), (Array{1.0, -2.0}));
    EXPECT_EQ(problem.function_value(), 0.0);
    EXPECT_EQ(problem.function_evaluation(), 3u);
}

TEST(LevenbergMarquardt, RefusesBadInputInTheStatedOrder) {
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    const PositiveConstraint positive;
    const NoConstraint none;
    const FunctionCost nan_cost([&](const Array&) { return Array{nan, 1.0}; });
    const FunctionCost two([](const Array& x) { return Array{x[0], 1.0}; });
    const FunctionCost nothing([](const Array&) { return Array{1.0}; });
    const LevenbergMarquardt lm(1e-8, 1e-8, 1e-8, false);
    const std::size_t huge = std::numeric_limits<std::size_t>::max();
    // The run allows n + 1 evaluations per iteration, 4 for three variables, and the largest size
    // times 4 does not fit. The omitted stationary count is capped at 100, so the criteria
    // themselves are valid.
    const EndCriteria overflowing(huge, std::nullopt, 1e-8, 1e-8);
    // Several rows carry a second fault to fix the order of the checks. Row 0 is infeasible and
    // has a NaN cost, row 2 overflows the budget and has fewer residuals than variables, and row 5
    // has both tolerances negative. Only the earlier fault may be reported.
    const struct {
        const CostFunction* cost;
        const Constraint* constraint;
        Array start;
        const EndCriteria* end_criteria;
        LevenbergMarquardt method;
        const char* message;
    } cases[] = {
        {&nan_cost, &positive, {-1.0}, nullptr, lm,
         "initial guess Array { data: [-1.0] } is not in the feasible region"},
        {&nan_cost, &none, {1.0}, nullptr, lm, "initial cost values Array { data: [NaN, 1.0] } are not all finite"},
        {&two, &none, {1.0, 2.0, 3.0}, &overflowing, lm,
         "maxIterations (18446744073709551615) times 4 evaluations per iteration overflows the evaluation budget"},
        {&nothing, &none, {}, nullptr, lm, "no variables given"},
        {&two, &none, {1.0, 2.0, 3.0}, nullptr, lm, "less functions (2) than available variables (3)"},
        {&nothing, &none, {1.0}, nullptr, LevenbergMarquardt(1e-8, -1.0, -1.0, false), "negative x tolerance"},
        {&nothing, &none, {1.0}, nullptr, LevenbergMarquardt(1e-8, 0.0, -1.0, false), "negative g tolerance"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        // The table is const, so the row is copied to get a method that can be modified.
        auto c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        Problem problem(*c.cost, *c.constraint, c.start);
        // Setting a value first makes the later NULL_REAL meaningful: minimize must clear the old
        // value even when it refuses the input.
        problem.set_function_value(1.0);
        const EndCriteria ec = c.end_criteria ? *c.end_criteria : criteria();
        EXPECT_CORE_ERROR(c.method.minimize(problem, ec), c.message);
        EXPECT_EQ(problem.current_value(), c.start);
        EXPECT_EQ(problem.function_value(), NULL_REAL);
        EXPECT_EQ(problem.function_evaluation(), 0u);
    }
}

// Jacobian NaN everywhere, or everywhere but at the start.
class BrokenJacobian final : public CostFunction {
public:
    explicit BrokenJacobian(bool at_start) : at_start_(at_start) {}
    // The root is 3 and the true slope is 2, the value the jacobian gives at the start.
    [[nodiscard]] Array values(const Array& x) const override { return {2.0 * (x[0] - 3.0)}; }
    void jacobian(Matrix& jac, const Array& x) const override {
        ++calls;
        // The slope is right only when the flag is set and x is exactly 0; any other call returns
        // NaN.
        jac(0, 0) = at_start_ && x[0] == 0.0 ? 2.0 : std::numeric_limits<Real>::quiet_NaN();
    }
    mutable int calls = 0;

private:
    bool at_start_;
};

TEST(LevenbergMarquardt, ANonFiniteJacobianIsRefusedAtTheStartAndReplacedLater) {
    const NoConstraint constraint;
    LevenbergMarquardt lm(1e-8, 1e-8, 1e-8, true);

    const BrokenJacobian broken(false);
    Problem refused(broken, constraint, Array{0.0});
    EXPECT_CORE_ERROR(lm.minimize(refused, criteria()), "initial jacobian is not all finite");

    const BrokenJacobian later(true);
    Problem problem(later, constraint, Array{0.0});
    EXPECT_EQ(lm.minimize(problem, criteria()), EndCriteriaType::StationaryFunctionValue);
    // From 0 the residual is -6 and the slope 2, so one full step of 6 / 2 lands on 3. The later
    // NaN jacobian must not spoil that point.
    EXPECT_NEAR(problem.current_value()[0], 3.0, 1e-12);
    EXPECT_GT(later.calls, 2);
}

TEST(LevenbergMarquardt, NegativeOrNaNEpsfcnActsAsTheMachinePrecision) {
    const optimization_test::RosenbrockCost cost;
    const NoConstraint constraint;
    Problem reference(cost, constraint, Array{-1.2, 1.0});
    // The reference run states the precision explicitly. The runs below must reach the same point
    // with the same number of evaluations, which shows they used the same difference step.
    LevenbergMarquardt(1.2e-16, 1e-8, 1e-8, false).minimize(reference, criteria());
    for (const Real epsfcn : {-1.0, 0.0, std::numeric_limits<Real>::quiet_NaN()}) {
        Problem problem(cost, constraint, Array{-1.2, 1.0});
        LevenbergMarquardt(epsfcn, 1e-8, 1e-8, false).minimize(problem, criteria());
        EXPECT_EQ(problem.current_value(), reference.current_value()) << epsfcn;
        EXPECT_EQ(problem.function_evaluation(), reference.function_evaluation());
    }
    // Runs that failed in the same way would also agree, so the reference is checked against the
    // known minimum at 1.
    EXPECT_NEAR(reference.current_value()[0], 1.0, 1e-8);
}

TEST(LevenbergMarquardt, TheBudgetCountsEachJacobianAsNEvaluations) {
    const optimization_test::RosenbrockCost cost;
    const NoConstraint constraint;
    Problem problem(cost, constraint, Array{-1.2, 1.0});
    LevenbergMarquardt lm(1e-8, 1e-8, 1e-8, false);
    // maxfev = 3 * (2 + 1): three outer iterations at most
    EXPECT_EQ(lm.minimize(problem, criteria(3)), EndCriteriaType::MaxIterations);
    EXPECT_GE(problem.function_evaluation(), 9u);
    // One evaluation at the start and three for each iteration with a single trial step make 1 + 3
    // * 3 = 10, so the count can pass the budget of 9 by one.
    EXPECT_LE(problem.function_evaluation(), 10u);
    EXPECT_EQ(problem.function_value(), cost.value(problem.current_value()));
}

TEST(LevenbergMarquardt, InfeasibleTrialPointsAreNotCountedAndScoreTheFill) {
    // the unconstrained minimum 5 lies outside the region x < 3: trial steps
    // beyond 3 are refused and the run ends inside, against the boundary
    const FunctionCost cost([](const Array& x) { return Array{x[0] - 5.0, 2.0 * (x[0] - 5.0)}; });
    const PredicateConstraint below_three([](const Array& x) { return x[0] < 3.0; });
    Problem problem(cost, below_three, Array{0.0});
    LevenbergMarquardt lm(1e-8, 1e-8, 1e-8, false);
    EXPECT_EQ(lm.minimize(problem, criteria()), EndCriteriaType::StationaryFunctionValue);
    // Refused steps are retried shorter, so the run creeps up to the boundary instead of stopping
    // at the first refusal.
    EXPECT_GT(problem.current_value()[0], 2.9);
    EXPECT_LT(problem.current_value()[0], 3.0);
    // A refused point gets the fill in place of residuals, so the cost is not called outside the
    // region.
    for (const Array& p : cost.points) EXPECT_LT(p[0], 3.0);
    // the direct calls at the start and the end are not counted
    EXPECT_EQ(problem.function_evaluation(), cost.points.size() - 2);
    // Refused points are tested but not evaluated, so there must be more tests than evaluations.
    EXPECT_GT(static_cast<std::size_t>(below_three.tests), cost.points.size());
}

TEST(LevenbergMarquardt, AStopOnAJacobianWithNonFiniteStepsIsNoConvergence) {
    // The fit above with residuals that are NaN from 3 on instead of a
    // constraint: the forward-difference steps near 3 land there, the
    // jacobian column turns meaningless and the step bound shrinks to
    // nothing. That stop is not a minimum; the start is kept.
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    const FunctionCost cost([nan](const Array& x) {
        // The start at 0 is well inside the finite part, so the initial checks pass and the
        // trouble appears only as the run nears 3.
        if (x[0] >= 3.0) return Array{nan, nan};
        return Array{x[0] - 5.0, 2.0 * (x[0] - 5.0)};
    });
    const NoConstraint constraint;
    Problem problem(cost, constraint, Array{0.0});
    try {
        (void)LevenbergMarquardt(1e-8, 1e-8, 1e-8, false).minimize(problem, criteria());
        ADD_FAILURE() << "expected a CoreError, the run stopped at " << problem.current_value()[0];
    } catch (const CoreError& e) {
        const std::string& message = e.message();
        // Searching from position 0 and expecting 0 makes this a prefix test. Only the leading
        // digits 2.9 are fixed, because the exact stopping point depends on rounding.
        EXPECT_EQ(message.rfind("no convergence at Array { data: [2.9", 0), 0u) << message;
        EXPECT_TRUE(message.ends_with(
            "] }: the residuals at the finite-difference step in variable 0 are not all finite"))
            << message;
    }
    EXPECT_EQ(problem.current_value(), Array{0.0});
    EXPECT_EQ(problem.function_value(), NULL_REAL);
}

TEST(LevenbergMarquardt, AFinalPointOutsideTheRegionFailsAndKeepsTheStart) {
    // residuals so large that the fill of a refused point is an improvement
    const FunctionCost cost([](const Array& x) { return Array{1e12 * (x[0] - 5.0)}; });
    // At the start the residual has size 5e12. The smaller fill makes a step beyond 3 look like
    // progress, so the iteration accepts it and only the check of the final point finds it
    // infeasible.
    const PredicateConstraint below_three([](const Array& x) { return x[0] < 3.0; });
    Problem problem(cost, below_three, Array{0.0});
    LevenbergMarquardt lm(1e-8, 1e-8, 1e-8, false);
    try {
        lm.minimize(problem, criteria(1000, 0.0));
        ADD_FAILURE() << "expected a CoreError";
    } catch (const CoreError& e) {
        const std::string& message = e.message();
        // The message is matched in two pieces because the coordinate between them is not fixed by
        // the test.
        EXPECT_EQ(message.rfind("final point Array { data: [", 0), 0u) << message;
        EXPECT_NE(message.find("] } is not in the feasible region"), std::string::npos) << message;
    }
    EXPECT_EQ(problem.current_value(), Array{0.0});
    EXPECT_EQ(problem.function_value(), NULL_REAL);
}

TEST(LevenbergMarquardt, ANonFiniteFinalCostFailsAfterStoringThePoint) {
    // the residuals are finite, the overridden value is not
    class NanValue final : public CostFunction {
    public:
        [[nodiscard]] Array values(const Array& x) const override { return {x[0] - 1.0}; }
        // The iteration works on the residuals, so this override does not disturb the fit and
        // matters only when the final cost is read.
        [[nodiscard]] Real value(const Array&) const override { return std::numeric_limits<Real>::infinity(); }
    };
    const NanValue cost;
    const NoConstraint constraint;
    Problem problem(cost, constraint, Array{0.0});
    EXPECT_CORE_ERROR(LevenbergMarquardt(1e-8, 1e-8, 1e-8, false).minimize(problem, criteria()),
                      "final cost value (inf) is not finite");
    // Here the start is not kept: the solution is stored before the cost check fails, while the
    // function value stays unset.
    EXPECT_NEAR(problem.current_value()[0], 1.0, 1e-12);
    EXPECT_EQ(problem.function_value(), NULL_REAL);
}

TEST(LevenbergMarquardt, AnErrorCodeOfLmdifEndsTheRunWithTheStartKept) {
    // an inconsistent straight-line fit with every tolerance 0: the step
    // bound shrinks to the machine precision (code 7) at the solution
    const FunctionCost cost([](const Array& x) {
        // The line has to fit 1, 3 and 4 at 0, 1 and 2. The best fit has intercept 7/6 and slope
        // 3/2, leaving residuals of 1/6, -1/3 and 1/6, so the run cannot end on a zero residual.
        return Array{x[0] - 1.0, x[0] + x[1] - 3.0, x[0] + 2.0 * x[1] - 4.0};
    });
    const NoConstraint constraint;
    Problem problem(cost, constraint, Array{0.5, 0.5});
    EXPECT_CORE_ERROR(LevenbergMarquardt(1e-8, 0.0, 0.0, false).minimize(problem, criteria(1000, 0.0)),
                      "MINPACK: xtol is too small. no further improvement in the approximate solution x is "
                      "possible.");
    // The iterate is already at the solution when the code is returned, yet an error code discards
    // it and the start remains.
    EXPECT_EQ(problem.current_value(), (Array{0.5, 0.5}));
    EXPECT_EQ(problem.function_value(), NULL_REAL);
    // the run's evaluations stay counted: all but the direct check at the start
    EXPECT_EQ(problem.function_evaluation(), cost.points.size() - 1);
}

}  // namespace orvane::levenbergmarquardt_test
