// SLSQP: sequential least-squares quadratic programming (D. Kraft, "A
// software package for sequential quadratic programming", DFVLR-FB 88-28,
// 1988). Each iteration solves a quadratic model with a damped-BFGS Hessian
// of the Lagrangian and linearised constraints as a least-squares problem,
// then backtracks on an L1 merit function.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "optimize/counters.hpp"
#include "optimize/objective.hpp"
#include "optimize/outcome.hpp"
#include "optimize/problem.hpp"
#include "optimize/slsqp/differences.hpp"
#include "optimize/slsqp/hessian.hpp"
#include "optimize/slsqp/options.hpp"
#include "optimize/slsqp/subproblem.hpp"
#include "optimize/vector_ops.hpp"

namespace orvane::opt::slsqp {

// |c| for an equality component, max(-c, 0) for an inequality component.
[[nodiscard]] double violation(ConstraintKind kind, double c) noexcept;
// The per-component violations, in component order.
[[nodiscard]] std::vector<double> violations(std::span<const ConstraintKind> kinds, std::span<const double> c);
// The largest violation; 0 when there is none, and a NaN violation is skipped.
[[nodiscard]] double max_violation(std::span<const ConstraintKind> kinds, std::span<const double> c) noexcept;
// sum_j mu_j * violation_j.
[[nodiscard]] double penalty(std::span<const ConstraintKind> kinds, std::span<const double> mu,
                             std::span<const double> c) noexcept;
// The L1 merit function f + sum_j mu_j * violation_j.
[[nodiscard]] double merit(std::span<const ConstraintKind> kinds, std::span<const double> mu,
                           std::span<const double> c, double f) noexcept;
// out_i = clamp(x_i + alpha d_i, lower_i, upper_i).
void along(std::span<const double> x, std::span<const double> d, double alpha, std::span<const double> lower,
           std::span<const double> upper, std::span<double> out) noexcept;
// out = g - sum_j multiplier_j * row j of A (over the rows that have a multiplier).
void lagrangian(std::span<const double> g, std::span<const double> a, std::span<const double> multipliers,
                std::span<double> out) noexcept;
// "{text}; maximum constraint violation {:.3e}".
[[nodiscard]] std::string with_violation(std::string_view text, double largest);

namespace slsqp_detail {

// The m constraint values at x; false at the first non-finite value.
template <class O>
[[nodiscard]] bool constraint_values(O& objective, std::span<const double> x, std::span<double> c) {
    for (std::size_t j = 0; j < c.size(); ++j) {
        c[j] = call_constraint(objective, j, x);
        if (!std::isfinite(c[j])) return false;
    }
    return true;
}

}  // namespace slsqp_detail

// Runs SLSQP; the problem and options have been validated. The result
// carries the multipliers of the last accepted subproblem (one per constraint
// component, none for the bounds) and, with constraints, the largest
// violation at the returned point in its message. Objective errors propagate
// unchanged.
template <class O>
[[nodiscard]] Minimize minimize(O&& objective, const Problem& problem, const SlsqpOptions& options,
                                const Common& common) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Line-search constants.
    constexpr std::size_t MAX_TRIALS = 11;
    constexpr double SUFFICIENT_DECREASE = 0.1;
    constexpr double RELAXATION_LIMIT = 0.99999999;

    const std::size_t n = problem.x0.size();
    const double ftol = options.ftol ? *options.ftol : common.tol ? *common.tol : 1e-6;
    Counters counters;
    counters.maxiter = common.maxiter ? *common.maxiter : 100;
    counters.maxfev = common.maxfev;
    std::vector<double> lower(n, -inf), upper(n, inf);
    if (problem.bounds) {
        lower = problem.bounds->lower;
        upper = problem.bounds->upper;
    }
    const std::size_t m = constraint_count(objective);
    std::vector<ConstraintKind> kinds(m);
    for (std::size_t j = 0; j < m; ++j) kinds[j] = call_constraint_kind(objective, j);

    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = std::min(std::max(problem.x0[i], lower[i]), upper[i]);
    double f = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> c(m), g(n), a(m * n);
    std::vector<double> xt(n), ct(m), gt(n), at(m * n), lo(n), up(n), s(n), y(n), lag(n), work(n), mu(m, 0.0);
    bool c_known = false;
    std::optional<std::vector<double>> multipliers;

    auto finish = [&](Termination t) {
        Minimize result(std::move(x), counters.nit, counters.nfev, counters.njev, t, f);
        if (m > 0 && c_known) result.message = with_violation(result.message, max_violation(kinds, c));
        if (multipliers) return std::move(result).with_multipliers(std::move(*multipliers));
        return result;
    };

    if (!counters.take_evaluation()) return finish(Termination::MaxEvaluations);
    f = call_value(objective, std::span<const double>(x));
    if (!std::isfinite(f)) return finish(Termination::Nonfinite);
    if (!slsqp_detail::constraint_values(objective, x, c)) return finish(Termination::Nonfinite);
    c_known = true;
    if (auto stop = objective_gradient(counters, objective, x, lower, upper, g, f, work)) return finish(*stop);
    if (auto stop = jacobian(objective, x, c, lower, upper, a, work)) return finish(*stop);

    Hessian b = Hessian::identity(n);
    // Set while B is the identity of a start or a reset: a line search that
    // fails then takes its last trial instead of resetting again.
    bool reset = true;
    for (;;) {
        auto factor = b.cholesky();
        if (!factor) {
            b = Hessian::identity(n);
            reset = true;
            factor = b.cholesky();
        }
        for (std::size_t i = 0; i < n; ++i) {
            lo[i] = lower[i] - x[i];
            up[i] = upper[i] - x[i];
        }
        auto solution = subproblem::solve(*factor, {g, c, a, kinds, lo, up});
        if (!solution || solution->relaxation >= RELAXATION_LIMIT) return finish(Termination::Infeasible);
        multipliers = solution->multipliers;
        const std::vector<double>& d = solution->d;
        const std::vector<double>& lambda = solution->multipliers;

        double complementarity = 0.0;
        for (std::size_t j = 0; j < m; ++j) complementarity += std::fabs(lambda[j] * c[j]);
        const double gd = dot(g, d);
        if (max_violation(kinds, c) < ftol && complementarity + std::fabs(gd) < ftol)
            return finish(Termination::ConvergedFTol);

        for (std::size_t j = 0; j < m; ++j)
            mu[j] = std::max(std::fabs(lambda[j]), (mu[j] + std::fabs(lambda[j])) * 0.5);
        const double merit0 = merit(kinds, mu, c, f);
        const double slope = gd - (1.0 - solution->relaxation) * penalty(kinds, mu, c);
        const double descent = slope < 0.0 ? slope : 0.0;

        double alpha = 1.0;
        double ft = 0.0;
        bool accepted = false;
        for (std::size_t trial = 0; trial < MAX_TRIALS; ++trial) {
            along(x, d, alpha, lower, upper, xt);
            if (!counters.take_evaluation()) return finish(Termination::MaxEvaluations);
            ft = call_value(objective, std::span<const double>(xt));
            if (!std::isfinite(ft)) return finish(Termination::Nonfinite);
            if (!slsqp_detail::constraint_values(objective, xt, ct)) return finish(Termination::Nonfinite);
            const double merit_t = merit(kinds, mu, ct, ft);
            if (merit_t <= merit0 + SUFFICIENT_DECREASE * alpha * descent) {
                accepted = true;
                break;
            }
            // Minimiser of the parabola through merit0, its slope and merit_t,
            // kept within [0.1, 0.5] of the current step.
            const double curvature = ((merit_t - merit0) - slope * alpha) / (alpha * alpha);
            const double alpha_q = -slope / (2.0 * curvature);
            alpha = std::isfinite(alpha_q) ? std::clamp(alpha_q, 0.1 * alpha, 0.5 * alpha) : 0.5 * alpha;
        }
        if (!accepted && !reset) {
            // Retry the iteration from the same point with B reset.
            b = Hessian::identity(n);
            reset = true;
            continue;
        }

        if (auto stop = objective_gradient(counters, objective, xt, lower, upper, gt, ft, work)) return finish(*stop);
        if (auto stop = jacobian(objective, xt, ct, lower, upper, at, work)) return finish(*stop);
        for (std::size_t i = 0; i < n; ++i) s[i] = xt[i] - x[i];
        lagrangian(gt, at, lambda, y);
        lagrangian(g, a, lambda, lag);
        for (std::size_t i = 0; i < n; ++i) y[i] -= lag[i];
        b.update(s, y);

        x.swap(xt);
        c.swap(ct);
        g.swap(gt);
        a.swap(at);
        const double f_previous = f;
        f = ft;
        if (auto stop = counters.end_iteration(objective, std::span<const double>(x), f)) return finish(*stop);
        if (std::fabs(f - f_previous) < ftol && max_violation(kinds, c) < ftol)
            return finish(Termination::ConvergedFTol);
        reset = false;
    }
}

}  // namespace orvane::opt::slsqp
