// SLSQP's derivatives: the objective gradient and the constraint jacobian,
// analytic when the objective supplies them, otherwise forward differences
// with the relative step 2^-26 max(|x_i|, 1).
//
// A difference point that would leave the box is moved back into it (shrunk
// to the upper bound, or a backward step when x_i already sits on that bound),
// so the objective and the constraints are never evaluated outside the
// bounds. Every point that stays inside is the plain forward point, so a run
// without bounds differences exactly as gradient_with_step does.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>

#include "optimize/counters.hpp"
#include "optimize/finite_difference.hpp"
#include "optimize/objective.hpp"
#include "optimize/outcome.hpp"

namespace orvane::opt::slsqp {

// Where coordinate x_i is differenced with step h inside [lower, upper]: the
// forward point x_i + h unless it passes the upper bound; then the bound
// itself, or, when x_i is on it, x_i - h kept above the lower bound. Nothing
// when neither side has room (lower == upper), which makes the derivative 0.
[[nodiscard]] inline std::optional<double> difference_point(double xi, double h, double lower,
                                                            double upper) noexcept {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double xp = xi + h;
    if (!(xp > upper)) return xp;
    double xf = std::min(xp, upper);
    if (upper > xi && xf == xi) xf = std::min(std::nextafter(xi, inf), upper);
    if (std::isfinite(xf) && xf > xi) return xf;
    double xb = std::max(xi - h, lower);
    if (lower < xi && xb == xi) xb = std::max(std::nextafter(xi, -inf), lower);
    if (std::isfinite(xb) && xb < xi) return xb;
    return std::nullopt;
}

// The difference quotient between x_i (value fx) and the point xd (value fd),
// written as the forward or the backward difference it is.
[[nodiscard]] inline double difference_quotient(double xi, double fx, double xd, double fd) noexcept {
    return xd > xi ? (fd - fx) / (xd - xi) : (fx - fd) / (xi - xd);
}

[[nodiscard]] inline double difference_step(double xi) noexcept {
    return std::max(std::fabs(xi), 1.0) * relative_step(FiniteDifference::Forward);
}

// The objective gradient at x (value fx) into `gradient`, counted like
// gradient_with_step: n evaluations under the evaluation rule (fewer when a
// coordinate has no room), one njev, and Nonfinite for a non-finite value or
// component. `work` is n reals of scratch.
template <class O>
[[nodiscard]] std::optional<Termination> objective_gradient(Counters& counters, O& objective,
                                                            std::span<const double> x,
                                                            std::span<const double> lower,
                                                            std::span<const double> upper,
                                                            std::span<double> gradient, double fx,
                                                            std::span<double> work) {
    std::fill(gradient.begin(), gradient.end(), 0.0);
    if (!call_gradient(objective, x, gradient)) {
        std::copy(x.begin(), x.end(), work.begin());
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double xi = x[i];
            const auto xd = difference_point(xi, difference_step(xi), lower[i], upper[i]);
            if (!xd) {
                gradient[i] = 0.0;
                continue;
            }
            double fd = 0.0;
            work[i] = *xd;
            if (auto stop = fd_detail::evaluate(counters, objective, work, fd)) return stop;
            gradient[i] = difference_quotient(xi, fx, *xd, fd);
            work[i] = xi;
        }
    }
    return fd_detail::finish_gradient(counters, gradient);
}

// The constraint jacobian at x (constraint values c) into `a`, m rows of n,
// row j from constraint_jacobian when the objective has it, otherwise by
// differences of constraint j. These evaluations are not counted. Nonfinite
// for a non-finite difference value or any non-finite entry.
template <class O>
[[nodiscard]] std::optional<Termination> jacobian(O& objective, std::span<const double> x,
                                                  std::span<const double> c, std::span<const double> lower,
                                                  std::span<const double> upper, std::span<double> a,
                                                  std::span<double> work) {
    const std::size_t n = x.size();
    std::copy(x.begin(), x.end(), work.begin());
    for (std::size_t j = 0; j < c.size(); ++j) {
        const auto row = a.subspan(j * n, n);
        std::fill(row.begin(), row.end(), 0.0);
        if (call_constraint_jacobian(objective, j, x, row)) continue;
        for (std::size_t i = 0; i < n; ++i) {
            const double xi = x[i];
            const auto xd = difference_point(xi, difference_step(xi), lower[i], upper[i]);
            if (!xd) {
                row[i] = 0.0;
                continue;
            }
            work[i] = *xd;
            const double v = call_constraint(objective, j, std::span<const double>(work));
            work[i] = xi;
            if (!std::isfinite(v)) return Termination::Nonfinite;
            row[i] = difference_quotient(xi, c[j], *xd, v);
        }
    }
    for (const double e : a)
        if (!std::isfinite(e)) return Termination::Nonfinite;
    return std::nullopt;
}

}  // namespace orvane::opt::slsqp
