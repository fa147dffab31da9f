/*
 * Supplies the parts of a global run that do not depend on the objective's type: resolved budgets,
 * default tolerances, spread measures and the final result. A method calls opening first, builds a
 * Search from the budgets it returns, and ends by asking that Search for the result.
 */
#include "optimize/global_search.hpp"

#include <limits>

#include "optimize/error.hpp"

namespace orvane::opt::global {

Search::Search(const Common& budgets, std::size_t n) : best_point_(n), first_point_(n) {
    counters.maxiter = budgets.maxiter;
    counters.maxfev = budgets.maxfev;
}

Minimize Search::result(Termination termination, std::span<const double> x0) const {
    const Counters& c = counters;
    // A best point exists only after a finite value, so the first point serves runs whose very
    // first value was NaN or infinite.
    if (has_best_) return Minimize(best_point_, c.nit, c.nfev, c.njev, termination, best_value_);
    if (has_first_) return Minimize(first_point_, c.nit, c.nfev, c.njev, termination, first_value_);
    return Minimize(std::vector<double>(x0.begin(), x0.end()), c.nit, c.nfev, c.njev, termination,
                    std::numeric_limits<double>::quiet_NaN());
}

Tolerances tolerances(const std::optional<double>& xatol, const std::optional<double>& fatol,
                      const Common& budgets) noexcept {
    return Tolerances{xatol ? *xatol : budgets.tol ? *budgets.tol : 1e-6,
                      fatol ? *fatol : budgets.tol ? *budgets.tol : 1e-8};
}

Common opening(const Problem& problem, const Common& budgets_given) {
    Common budgets = global_budgets(budgets_given);
    if (!problem.bounds) throw InvalidInput::missing_box();
    return budgets;
}

double spread(std::span<const double> values) noexcept {
    if (values.empty()) return 0.0;
    double lo = values[0];
    double hi = values[0];
    for (const double v : values) {
        // Comparisons with NaN are false, so without this exit the NaN would be skipped and the
        // spread would look finite.
        if (std::isnan(v)) return v;
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
    return hi - lo;
}

bool coordinates_within(const BoxSpace& box, std::span<const double> points, std::size_t count,
                        double xatol) noexcept {
    const std::size_t n = box.dimension();
    for (const std::size_t c : box.free()) {
        double lo = points[c];
        double hi = points[c];
        for (std::size_t r = 1; r < count; ++r) {
            const double x = points[r * n + c];
            lo = x < lo ? x : lo;
            hi = x > hi ? x : hi;
        }
        const double s = hi - lo;
        // The negated test makes a NaN ratio count as not converged. Rows at 2.0 and 2.5 in a box
        // of width 10 give 0.05. For xatol 0 the raw spread is compared, so a quotient that
        // underflows to zero cannot pass.
        if (xatol == 0.0 ? s != 0.0 : !(s / box.width(c) <= xatol)) return false;
    }
    return true;
}

}  // namespace orvane::opt::global
