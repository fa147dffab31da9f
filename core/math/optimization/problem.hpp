// Problem: the working state of one calibration run.
#pragma once

#include <cstdint>

#include "core/math/array.hpp"
#include "core/types.hpp"

namespace orvane {

class Constraint;
class CostFunction;

// Binds a cost function and a constraint (both referred to, never owned: the
// caller keeps them alive) to the current point, and counts the evaluations
// made through it. function_value and gradient_norm_value hold NULL_REAL
// while nothing is recorded.
class Problem {
public:
    Problem(const CostFunction& cost_function, const Constraint& constraint, Array initial_value);

    // Counters to 0, recorded values to NULL_REAL.
    void reset() noexcept;

    // Counting evaluations: each adds to its counter(s), then asks the cost function.
    [[nodiscard]] Array values(const Array& x);
    [[nodiscard]] Real value(const Array& x);
    void gradient(Array& grad, const Array& x);
    [[nodiscard]] Real value_and_gradient(Array& grad, const Array& x);

    [[nodiscard]] const CostFunction& cost_function() const noexcept { return *cost_function_; }
    [[nodiscard]] const Constraint& constraint() const noexcept { return *constraint_; }

    [[nodiscard]] const Array& current_value() const noexcept { return current_value_; }
    void set_current_value(Array x) noexcept { current_value_ = std::move(x); }
    [[nodiscard]] Real function_value() const noexcept { return function_value_; }
    void set_function_value(Real v) noexcept { function_value_ = v; }
    // The squared Euclidean norm of the gradient as last recorded.
    [[nodiscard]] Real gradient_norm_value() const noexcept { return gradient_norm_value_; }
    void set_gradient_norm_value(Real v) noexcept { gradient_norm_value_ = v; }

    [[nodiscard]] std::uint32_t function_evaluation() const noexcept { return function_evaluation_; }
    [[nodiscard]] std::uint32_t gradient_evaluation() const noexcept { return gradient_evaluation_; }

private:
    const CostFunction* cost_function_;
    const Constraint* constraint_;
    Array current_value_;
    Real function_value_ = NULL_REAL;
    Real gradient_norm_value_ = NULL_REAL;
    std::uint32_t function_evaluation_ = 0;
    std::uint32_t gradient_evaluation_ = 0;
};

}  // namespace orvane
