// Cost functions and constraints shared by the calibration-framework tests.
#pragma once

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "core/math/array.hpp"
#include "core/math/optimization/constraint.hpp"
#include "core/math/optimization/cost_function.hpp"

namespace orvane::optimization_test {

// Residuals from a function; records every point asked for.
class FunctionCost final : public CostFunction {
public:
    explicit FunctionCost(std::function<Array(const Array&)> residuals, Real epsilon = 1e-8)
        : residuals_(std::move(residuals)), epsilon_(epsilon) {}

    [[nodiscard]] Array values(const Array& x) const override {
        points.push_back(x);
        return residuals_(x);
    }
    [[nodiscard]] Real finite_difference_epsilon() const override { return epsilon_; }

    mutable std::vector<Array> points;

private:
    std::function<Array(const Array&)> residuals_;
    Real epsilon_;
};

// Rosenbrock's function (1 - x)^2 + 100 (y - x^2)^2 as the cost value, with
// the residuals (10 (y - x^2), 1 - x) whose squares sum to it.
class RosenbrockCost final : public CostFunction {
public:
    [[nodiscard]] Array values(const Array& x) const override { return {10.0 * (x[1] - x[0] * x[0]), 1.0 - x[0]}; }
    [[nodiscard]] Real value(const Array& x) const override {
        const Real a = 1.0 - x[0];
        const Real b = x[1] - x[0] * x[0];
        return a * a + 100.0 * b * b;
    }
    void gradient(Array& grad, const Array& x) const override {
        const Real b = x[1] - x[0] * x[0];
        grad[0] = -2.0 * (1.0 - x[0]) - 400.0 * x[0] * b;
        grad[1] = 200.0 * b;
    }
};

// A scalar cost value (one residual equal to the value).
class ValueCost final : public CostFunction {
public:
    explicit ValueCost(std::function<Real(const Array&)> f) : f_(std::move(f)) {}
    [[nodiscard]] Array values(const Array& x) const override { return {f_(x)}; }
    [[nodiscard]] Real value(const Array& x) const override {
        ++value_calls;
        return f_(x);
    }
    mutable int value_calls = 0;

private:
    std::function<Real(const Array&)> f_;
};

// A constraint from a predicate; counts its tests.
class PredicateConstraint final : public Constraint {
public:
    explicit PredicateConstraint(std::function<bool(const Array&)> admits) : admits_(std::move(admits)) {}
    [[nodiscard]] bool test(const Array& x) const override {
        ++tests;
        return admits_(x);
    }
    mutable int tests = 0;

private:
    std::function<bool(const Array&)> admits_;
};

}  // namespace orvane::optimization_test
