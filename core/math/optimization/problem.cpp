/*
 * Counts each evaluation before forwarding it to the cost function, so a call that throws is still
 * counted. The evaluations do not record their results: the recorded value and gradient norm
 * change only through their setters and reset.
 */
#include "core/math/optimization/problem.hpp"

#include "core/math/optimization/constraint.hpp"
#include "core/math/optimization/cost_function.hpp"

namespace orvane {

Problem::Problem(const CostFunction& cost_function, const Constraint& constraint, Array initial_value)
    : cost_function_(&cost_function), constraint_(&constraint), current_value_(std::move(initial_value)) {}

// The current point is kept, so it must be set separately to start elsewhere.
void Problem::reset() noexcept {
    function_evaluation_ = 0;
    gradient_evaluation_ = 0;
    function_value_ = NULL_REAL;
    gradient_norm_value_ = NULL_REAL;
}

Array Problem::values(const Array& x) {
    ++function_evaluation_;
    return cost_function_->values(x);
}

Real Problem::value(const Array& x) {
    ++function_evaluation_;
    return cost_function_->value(x);
}

void Problem::gradient(Array& grad, const Array& x) {
    ++gradient_evaluation_;
    cost_function_->gradient(grad, x);
}

Real Problem::value_and_gradient(Array& grad, const Array& x) {
    ++function_evaluation_;
    ++gradient_evaluation_;
    return cost_function_->value_and_gradient(grad, x);
}

}  // namespace orvane
