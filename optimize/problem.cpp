/*
 * Checks the start point, box and budgets and throws at the first fault found. Problem::validate
 * tests each length before it indexes that bound vector, and rules out NaN before it compares the
 * two, since comparisons with NaN are false and would let it through. Absent bounds or budgets
 * pass.
 */
#include "optimize/problem.hpp"

#include <cmath>
#include <limits>

#include "optimize/error.hpp"

namespace orvane::opt {

bool is_finite_positive(double v) noexcept { return std::isfinite(v) && v > 0.0; }

bool is_finite_non_negative(double v) noexcept { return std::isfinite(v) && v >= 0.0; }

void Problem::validate() const {
    if (x0.empty()) throw InvalidInput::empty_start();
    for (std::size_t i = 0; i < x0.size(); ++i)
        if (!std::isfinite(x0[i])) throw InvalidInput::non_finite_start(i);
    if (!bounds) return;
    const std::size_t n = x0.size();
    const auto& lower = bounds->lower;
    const auto& upper = bounds->upper;
    if (lower.size() != n) throw InvalidInput::bounds_length(n, lower.size());
    for (std::size_t i = 0; i < n; ++i)
        if (std::isnan(lower[i])) throw InvalidInput::nan_bound(i);
    if (upper.size() != n) throw InvalidInput::bounds_length(n, upper.size());
    for (std::size_t i = 0; i < n; ++i)
        if (std::isnan(upper[i])) throw InvalidInput::nan_bound(i);
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
        if (lower[i] > upper[i]) throw InvalidInput::crossed_bounds(i);
        // Equal infinite bounds pass the crossed test, yet [+inf, +inf] holds no finite value, so
        // they are refused here; equal finite bounds are kept.
        if (lower[i] == inf || upper[i] == -inf) throw InvalidInput::empty_box(i);
    }
}

void Common::validate() const {
    if (maxiter && *maxiter == 0) throw InvalidInput::not_positive("maxiter");
    if (maxfev && *maxfev == 0) throw InvalidInput::not_positive("maxfev");
    if (tol && !is_finite_positive(*tol)) throw InvalidInput::not_finite_positive("tol");
}

}  // namespace orvane::opt
