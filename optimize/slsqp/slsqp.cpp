/*
 * Supplies the arithmetic around the line search: how far constraints are violated, the merit
 * value that trials are compared by, the trial points and the Lagrangian gradient. One scalar rule
 * defines a violation, and the list, the maximum and the penalty all go through it, so they cannot
 * disagree on sign. The span outputs must be sized by the caller.
 */
#include "optimize/slsqp/slsqp.hpp"

#include <algorithm>

#include "support/format.hpp"

namespace orvane::opt::slsqp {

double violation(ConstraintKind kind, double c) noexcept {
    // For c = -0.3 both kinds give 0.3; for c = 0.3 an equality still gives 0.3 but an inequality
    // gives 0.
    return kind == ConstraintKind::Equality ? std::fabs(c) : std::max(-c, 0.0);
}

std::vector<double> violations(std::span<const ConstraintKind> kinds, std::span<const double> c) {
    std::vector<double> out(c.size());
    for (std::size_t j = 0; j < c.size(); ++j) out[j] = violation(kinds[j], c[j]);
    return out;
}

double max_violation(std::span<const ConstraintKind> kinds, std::span<const double> c) noexcept {
    double largest = 0.0;
    for (std::size_t j = 0; j < c.size(); ++j) {
        const double v = violation(kinds[j], c[j]);
        if (v > largest) largest = v;
    }
    return largest;
}

double penalty(std::span<const ConstraintKind> kinds, std::span<const double> mu,
               std::span<const double> c) noexcept {
    double sum = 0.0;
    for (std::size_t j = 0; j < c.size(); ++j) sum += mu[j] * violation(kinds[j], c[j]);
    return sum;
}

double merit(std::span<const ConstraintKind> kinds, std::span<const double> mu, std::span<const double> c,
             double f) noexcept {
    return f + penalty(kinds, mu, c);
}

void along(std::span<const double> x, std::span<const double> d, double alpha, std::span<const double> lower,
           std::span<const double> upper, std::span<double> out) noexcept {
    // The clamp also absorbs rounding in x + alpha d, so a trial point cannot land just outside a
    // bound.
    for (std::size_t i = 0; i < x.size(); ++i) out[i] = std::min(std::max(x[i] + alpha * d[i], lower[i]), upper[i]);
}

void lagrangian(std::span<const double> g, std::span<const double> a, std::span<const double> multipliers,
                std::span<double> out) noexcept {
    const std::size_t n = g.size();
    for (std::size_t i = 0; i < n; ++i) {
        double sum = 0.0;
        // Rows of A are contiguous, so j * n + i walks down column i.
        for (std::size_t j = 0; j < multipliers.size(); ++j) sum += multipliers[j] * a[j * n + i];
        out[i] = g[i] - sum;
    }
}

std::string with_violation(std::string_view text, double largest) {
    return fmt("{}; maximum constraint violation {}", text, sci3(largest));
}

}  // namespace orvane::opt::slsqp
