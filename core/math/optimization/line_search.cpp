/*
 * Backtracks along a search direction until the cost falls enough for the step taken, measured
 * against the decrease the slope predicts. The gradient stored by one search supplies the slope
 * for the next, so searches of a run must follow each other on the same object, with reset()
 * before a new run.
 */
#include "core/math/optimization/line_search.hpp"

#include "core/math/optimization/constraint.hpp"
#include "core/math/optimization/problem.hpp"

namespace orvane {

Real ArmijoLineSearch::search(Problem& problem, EndCriteriaType& end_type, const EndCriteria& end_criteria,
                              Real t_ini) {
    const Constraint& constraint = problem.constraint();
    const Real q0 = problem.function_value();
    succeeded_ = true;
    last_function_value_ = q0;

    // predicted decrease rate: -d.g at the current point, or |g|^2 on the
    // first search of a run, when no gradient is stored yet
    Real qpt;
    if (!last_gradient_.empty()) {
        Real dot = -0.0;
        for (std::size_t i = 0; i < search_direction_.size(); ++i) dot += search_direction_[i] * last_gradient_[i];
        qpt = -dot;
    } else {
        qpt = problem.gradient_norm_value();
    }
    last_gradient_norm2_ = qpt;

    const Array& current = problem.current_value();
    last_gradient_ = Array::with_size(current.size());
    last_x_ = current;
    // Moves last_x_ in place and returns the step used, which may differ from the one asked for.
    Real t = constraint.update(last_x_, search_direction_, t_ini);
    Real qt = problem.value(last_x_);
    last_function_value_ = qt;

    // With a rate of 4 and t = 1 the cost must drop by at least 0.2. The negated test also sends a
    // NaN cost into backtracking.
    if (!(qt - q0 <= -(ALPHA * t) * qpt)) {
        Real qt_prev = qt;
        for (std::size_t i = 1;; ++i) {
            last_x_ = problem.current_value();
            t = constraint.update(last_x_, search_direction_, BETA * t);
            qt = problem.value(last_x_);
            last_function_value_ = qt;
            problem.gradient(last_gradient_, last_x_);
            // Tested before the decrease, so the pass that reaches the limit gives up even if its
            // step would do.
            if (i >= end_criteria.max_iterations()) {
                end_type = EndCriteriaType::MaxIterations;
                succeeded_ = false;
                break;
            }
            // sufficient decrease, and the previous (longer) step did not have it
            if (qt - q0 <= -(ALPHA * t) * qpt && !(qt_prev - q0 <= -(ALPHA * t) * qpt / BETA)) break;
            qt_prev = qt;
        }
    }

    problem.gradient(last_gradient_, last_x_);
    Real norm2 = -0.0;
    for (const Real g : last_gradient_) norm2 += g * g;
    last_gradient_norm2_ = norm2;
    return t;
}

}  // namespace orvane
