/*
 * Minimises a cost by repeated line searches, turning each accepted point's gradient into the next
 * direction. The problem carries the current point, cost and squared gradient norm between
 * searches, while the line search carries the direction, the trial point and its gradient. Each
 * pass therefore saves the old cost and norm before overwriting them, and stores the new point
 * before searching again.
 */
#include "core/math/optimization/line_search_based_method.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/error.hpp"
#include "core/math/array.hpp"
#include "core/math/optimization/cost_function.hpp"
#include "core/math/optimization/line_search.hpp"
#include "core/math/optimization/problem.hpp"

namespace orvane {

namespace line_search_detail {

// A gradient that is not finite (a pricer failing at a difference step)
// makes a direction no step along which is admissible: where the cost
// function can tell why, the constraint's error says so.
[[noreturn]] void explain_failed_search(const Problem& problem, const LineSearch& line_search, const CoreError& e) {
    // Must run inside a catch handler, because the bare throw below rethrows the exception being
    // handled. A finite direction, or an empty reason, passes the original error on unchanged.
    const Array& direction = line_search.search_direction();
    const bool finite = std::all_of(direction.begin(), direction.end(), [](Real d) { return std::isfinite(d); });
    const std::string reason = finite ? std::string() : problem.cost_function().nonfinite_reason();
    if (reason.empty()) throw;
    ORV_FAIL("{}: the cost's gradient is not finite: {}", e.message(), reason);
}

}  // namespace line_search_detail

EndCriteriaType line_search_based_minimize(Problem& problem, const EndCriteria& end_criteria,
                                           LineSearch& line_search, DirectionRule rule) {
    // Keeps the relative change below defined when both costs are zero.
    constexpr Real eps = 2.220446049250313e-16;
    EndCriteriaType end_type = EndCriteriaType::None;
    problem.reset();
    line_search.reset();

    Array x = problem.current_value();
    const std::size_t n = x.size();
    Array g = Array::with_size(n);
    problem.set_function_value(problem.value_and_gradient(g, x));
    // Negative zero is the exact identity of floating-point addition, so the sum starts without
    // altering its first term.
    Real norm2 = -0.0;
    for (const Real gi : g) norm2 += gi * gi;
    problem.set_gradient_norm_value(norm2);

    Array direction = Array::with_size(n);
    for (std::size_t i = 0; i < n; ++i) direction[i] = -g[i];
    line_search.set_search_direction(std::move(direction));

    // Carried from search to search: each one first tries the step the previous one returned.
    Real t = 1.0;
    std::size_t iteration = 0;
    for (;;) {
        try {
            t = line_search.search(problem, end_type, end_criteria, t);
        } catch (const CoreError& e) {
            line_search_detail::explain_failed_search(problem, line_search, e);
        }
        // x still holds the last accepted point here, so the failed trial is dropped and the end
        // type set by the search is returned.
        if (!line_search.succeeded()) break;

        x = line_search.last_x();
        const Real f_old = problem.function_value();
        problem.set_function_value(line_search.last_function_value());
        const Real n2_old = problem.gradient_norm_value();
        problem.set_gradient_norm_value(line_search.last_gradient_norm2());

        const Array& last_gradient = line_search.last_gradient();
        Array next = Array::with_size(n);
        if (rule == DirectionRule::SteepestDescent) {
            for (std::size_t i = 0; i < n; ++i) next[i] = -last_gradient[i];
        } else {
            // unguarded: a zero old gradient gives an infinite or NaN factor
            const Real factor = line_search.last_gradient_norm2() / n2_old;
            // A reference into the line search, so next is built separately and handed over once
            // the old direction is no longer needed.
            const Array& d_old = line_search.search_direction();
            for (std::size_t i = 0; i < n; ++i) next[i] = -last_gradient[i] + d_old[i] * factor;
        }
        line_search.set_search_direction(std::move(next));

        const Real f_new = problem.function_value();
        const Real change = std::fabs(f_new - f_old);
        // Change relative to the mean size of the two costs: going from 4 to 2 gives 4 / 6, about
        // 0.67.
        const Real fdiff = (change + change) / ((std::fabs(f_old) + std::fabs(f_new)) + eps);
        if (fdiff < end_criteria.function_epsilon()) {
            end_criteria.check_stationary_function_value(end_type);
            end_criteria.check_max_iterations(iteration, end_type);
            break;
        }
        if (end_criteria.check_max_iterations(iteration, end_type)) break;
        // The next search starts from the problem's current value. Both exits above skip this, and
        // the assignment after the loop covers them.
        problem.set_current_value(x);
        ++iteration;
    }
    problem.set_current_value(std::move(x));
    return end_type;
}

}  // namespace orvane
