// L-BFGS-B: limited-memory quasi-Newton minimisation under simple bounds
// (Byrd, Lu, Nocedal and Zhu 1995), with a projected bracketing line search.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <type_traits>
#include <vector>

#include "optimize/counters.hpp"
#include "optimize/finite_difference.hpp"
#include "optimize/lbfgsb/compact.hpp"
#include "optimize/lbfgsb/driver.hpp"
#include "optimize/lbfgsb/geometry.hpp"
#include "optimize/method.hpp"
#include "optimize/objective.hpp"
#include "optimize/outcome.hpp"
#include "optimize/problem.hpp"
#include "optimize/vector_ops.hpp"

namespace orvane::opt::lbfgsb {

// Runs L-BFGS-B; the problem, options and budgets have been validated.
// Objective errors propagate unchanged.
template <class O>
    requires Objective<std::remove_reference_t<O>>
[[nodiscard]] Minimize minimize(O&& objective, const Problem& problem, const LBfgsBOptions& options,
                                const Common& common) {
    // c1 sets the decrease a step must achieve and c2 how far the slope along d must flatten. With
    // f = 10, dg = -4 and w = 1, a trial needs ft <= 9.9996 and a slope of magnitude at most 3.6.
    constexpr double c1 = 1e-4;
    constexpr double c2 = 0.9;
    constexpr std::size_t max_trials = 60;

    ProjectedStart start = projected_start(problem);
    const std::size_t n = start.x.size();
    const Box box{start.lower, start.upper};
    Counters counters;
    counters.maxiter = common.maxiter ? *common.maxiter : 15000;
    counters.maxfev = common.maxfev ? *common.maxfev : 15000;
    const std::size_t memory = options.maxcor ? *options.maxcor : 10;
    const double gtol = options.gtol ? *options.gtol : common.tol ? *common.tol : 1e-5;
    const double ftol = options.ftol ? *options.ftol : common.tol ? *common.tol : 1e-9;

    std::vector<double>& x = start.x;
    std::vector<double> g(n), xt(n), gt(n), d(n), xbar(n), s(n), y(n), work(n);
    double f = 0.0;
    // Moves x into the result, so each call must be returned at once. During the line search x and
    // f still belong to the last accepted point, which is what a failed search reports.
    auto finish = [&](Termination t) {
        return Minimize(std::move(x), counters.nit, counters.nfev, counters.njev, t, f);
    };
    auto gradient_at = [&](std::span<const double> point, double value, std::span<double> out) {
        return bounded_gradient(counters, objective, point, box.lower, box.upper, options.eps, options.scheme, out,
                                value, work);
    };

    if (!counters.take_evaluation()) return finish(Termination::MaxEvaluations);
    f = call_value(objective, std::span<const double>(x));
    if (!std::isfinite(f)) return finish(Termination::Nonfinite);
    if (auto stop = gradient_at(x, f, g)) return finish(*stop);
    Compact b(n, memory);
    Geometry geometry(n, b.capacity());
    CauchyPoint cauchy(n);
    if (projected_norm(x, g, box) <= gtol) return finish(Termination::ConvergedGTol);

    for (;;) {
        auto model_step = [&] {
            return geometry.generalized_cauchy(x, g, box, b, cauchy) &&
                   geometry.primal_minimize(x, g, cauchy, box, b, xbar);
        };
        // Without stored pairs a retry would repeat the same computation, so the run ends;
        // otherwise reset returns the model to the identity and it gets one more try.
        if (!model_step()) {
            // An unusable model first costs the stored pairs.
            if (b.pairs() == 0) return finish(Termination::LineSearchFailed);
            b.reset();
            if (!model_step()) return finish(Termination::LineSearchFailed);
        }
        for (std::size_t i = 0; i < n; ++i) d[i] = xbar[i] - x[i];
        // When the subspace minimiser gives no descent, the direction to the Cauchy point replaces
        // it. A NaN product skips this and is caught by the check on dg.
        if (dot(g, d) >= 0.0)
            for (std::size_t i = 0; i < n; ++i) d[i] = cauchy.xc[i] - x[i];
        const double dg = dot(g, d);
        if (!(dg < 0.0 && std::isfinite(dg))) return finish(Termination::LineSearchFailed);
        const StepLimit limit = largest_step(x, d, box);
        const double u = limit.largest;
        if (!(u > 0.0 && std::isfinite(u))) return finish(Termination::LineSearchFailed);

        // Projected bracketing and bisection with strong-Wolfe acceptance.
        double w = std::min(u, 1.0);
        double lo = 0.0;
        double hi = 0.0;
        bool bracketed = false;
        double ft = 0.0;
        for (std::size_t trial = 1;; ++trial) {
            // Clamping keeps rounding in x + w * d from placing a trial just outside the box.
            for (std::size_t i = 0; i < n; ++i) xt[i] = std::min(std::max(x[i] + w * d[i], box.lower[i]), box.upper[i]);
            if (!counters.take_evaluation()) return finish(Termination::MaxEvaluations);
            ft = call_value(objective, std::span<const double>(xt));
            if (!std::isfinite(ft)) return finish(Termination::Nonfinite);
            if (auto stop = gradient_at(xt, ft, gt)) return finish(*stop);
            const double dgt = dot(gt, d);
            double next = 0.0;
            if (ft > f + c1 * w * dg) {
                hi = w;
                bracketed = true;
                next = (lo + hi) / 2.0;
            } else if (std::fabs(dgt) <= c2 * std::fabs(dg)) {
                break;
            } else if (limit.bound_limited && w == u && ft < f) {
                // The step cannot grow beyond u, so the slope condition might never be met here.
                break;  // a decrease at the bound that stops the step is enough
            } else if (dgt >= 0.0) {
                // The slope has turned upward, so a minimum along d lies before w, which becomes
                // the upper end.
                hi = w;
                bracketed = true;
                next = (lo + hi) / 2.0;
            } else {
                lo = w;
                // Until an upper end is known the step doubles up to u: from 1 with u = 3 it goes
                // to 2, then 3. Once lo = 1 and hi = 2 are known, the next trial is 1.5.
                next = bracketed ? (lo + hi) / 2.0 : std::min(2.0 * w, u);
            }
            // next == w means that no new step is left, either because doubling is capped at u or
            // because the bracket has no double between its ends.
            if (next == w || next == 0.0 || trial == max_trials) return finish(Termination::LineSearchFailed);
            w = next;
        }

        for (std::size_t i = 0; i < n; ++i) {
            // Taken from the clamped points rather than from w * d, so that s matches the gradient
            // difference y. Both must be formed before the swaps below, which leave the old point
            // in xt and gt as scratch for the next trial.
            s[i] = xt[i] - x[i];
            y[i] = gt[i] - g[i];
        }
        (void)b.update(s, y);
        const double f_old = f;
        x.swap(xt);
        g.swap(gt);
        f = ft;
        if (auto stop = counters.end_iteration(objective, std::span<const double>(x), f)) return finish(*stop);
        if (projected_norm(x, g, box) <= gtol) return finish(Termination::ConvergedGTol);
        // The floor of 1 makes the test absolute for small values. With ftol = 1e-9, a fall from
        // 200 to 199.9999999 is 1e-7, within the allowed 2e-7, and ends the run.
        if (f_old - f <= ftol * std::max({std::fabs(f_old), std::fabs(f), 1.0}))
            return finish(Termination::ConvergedFTol);
    }
}

}  // namespace orvane::opt::lbfgsb
