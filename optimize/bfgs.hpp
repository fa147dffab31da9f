// BFGS: dense quasi-Newton minimisation without bounds (Nocedal and Wright,
// algorithm 6.1), with the strong-Wolfe line search.
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <type_traits>
#include <vector>

#include "optimize/counters.hpp"
#include "optimize/finite_difference.hpp"
#include "optimize/line_search.hpp"
#include "optimize/method.hpp"
#include "optimize/objective.hpp"
#include "optimize/outcome.hpp"
#include "optimize/problem.hpp"

namespace orvane::opt::bfgs {

// The dense inverse-Hessian approximation H, n x n in row-major order.
class InverseHessian {
public:
    [[nodiscard]] static InverseHessian identity(std::size_t n);

    // out = H v, each entry the dot product of a row of H with v.
    void times(std::span<const double> v, std::span<double> out) const;
    // The BFGS inverse update from step s and gradient change y. Refused
    // (false, H unchanged) unless s.y is positive and finite.
    [[nodiscard]] bool update(std::span<const double> s, std::span<const double> y);

    [[nodiscard]] std::size_t size() const noexcept { return n_; }
    [[nodiscard]] double at(std::size_t i, std::size_t j) const noexcept { return h_[i * n_ + j]; }

private:
    explicit InverseHessian(std::size_t n);

    std::size_t n_;
    std::vector<double> h_;
    std::vector<double> hy_;  // scratch for H y
};

// The gtol test's norm (0 for an empty vector with MaxAbs).
[[nodiscard]] double norm(GradientNorm kind, std::span<const double> g) noexcept;

// The result message: the termination's text, the failure's text in
// parentheses after a NotDescent line search, then the count of updates
// refused for nonpositive curvature, if any.
[[nodiscard]] std::string message(Termination termination, std::optional<LineSearchFailure> failure,
                                  std::size_t skipped);

// Runs BFGS; the options and budgets have been validated. Objective errors
// propagate unchanged.
template <class O>
    requires Objective<std::remove_reference_t<O>>
[[nodiscard]] Minimize minimize(O&& objective, const Problem& problem, const BfgsOptions& options,
                                const Common& common) {
    const std::size_t n = problem.x0.size();
    const double gtol = options.gtol ? *options.gtol : common.tol ? *common.tol : 1e-5;
    Counters counters;
    if (!common.maxiter && !common.maxfev) {
        counters.maxiter = 200 * n;
        counters.maxfev = 200 * n;
    } else {
        counters.maxiter = common.maxiter;
        counters.maxfev = common.maxfev;
    }
    const WolfeSettings settings{options.eps, 1e-4, 0.9, 1.0, 1e10, 60};

    std::vector<double> x(problem.x0), g(n), x1(n), g1(n), d(n), s(n), y(n), work(n);
    double f = 0.0;
    std::size_t skipped = 0;
    std::optional<LineSearchFailure> failure;
    auto finish = [&](Termination t) {
        Minimize result(std::move(x), counters.nit, counters.nfev, counters.njev, t, f);
        if (failure || skipped > 0) result.message = message(t, failure, skipped);
        return result;
    };

    if (!counters.take_evaluation()) return finish(Termination::MaxEvaluations);
    f = call_value(objective, std::span<const double>(x));
    if (!std::isfinite(f)) return finish(Termination::Nonfinite);
    if (auto stop = gradient_with_step(counters, objective, std::span<const double>(x), options.scheme, options.eps,
                                       g, f, work))
        return finish(*stop);
    InverseHessian h = InverseHessian::identity(n);

    for (;;) {
        if (norm(options.norm, g) <= gtol) return finish(Termination::ConvergedGTol);
        h.times(g, d);
        for (double& di : d) di = -di;
        const LineStart start{x, f, g};
        const auto out = strong_wolfe(counters, objective, options.scheme, start, d, settings, x1, g1, work);
        if (out.kind == LineSearchOutcome::Kind::Failed) {
            failure = out.failure;
            return finish(Termination::LineSearchFailed);
        }
        if (out.kind == LineSearchOutcome::Kind::Stopped) return finish(out.stop);
        for (std::size_t i = 0; i < n; ++i) {
            s[i] = out.alpha * d[i];
            y[i] = g1[i] - g[i];
        }
        if (!h.update(s, y)) ++skipped;
        x.swap(x1);
        g.swap(g1);
        f = out.f;
        if (auto stop = counters.end_iteration(objective, std::span<const double>(x), f)) return finish(*stop);
    }
}

}  // namespace orvane::opt::bfgs
