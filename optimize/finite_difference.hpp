// Gradients: the objective's own when it has one, otherwise finite differences.
//
// Every value computed here is charged to the run's Counters. A spent budget or
// a non-finite value stops the run (a Termination); an objective error passes
// through unchanged.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

#include "optimize/counters.hpp"
#include "optimize/objective.hpp"
#include "optimize/outcome.hpp"
#include "optimize/vector_ops.hpp"

namespace orvane::opt {

enum class FiniteDifference : std::uint8_t { Forward = 0, Central = 1 };

// Forward: sqrt(2^-52) = 2^-26; Central: cbrt(2^-52).
[[nodiscard]] double relative_step(FiniteDifference scheme) noexcept;

namespace fd_detail {

// One counted evaluation under the evaluation rule; a non-finite value stops.
template <class O>
[[nodiscard]] std::optional<Termination> evaluate(Counters& counters, O& objective, std::span<const double> x,
                                                  double& f) {
    if (!counters.take_evaluation()) return Termination::MaxEvaluations;
    f = call_value(objective, x);
    if (!std::isfinite(f)) return Termination::Nonfinite;
    return std::nullopt;
}

// Counts a complete gradient and checks it.
[[nodiscard]] inline std::optional<Termination> finish_gradient(Counters& counters, std::span<const double> g) {
    ++counters.njev;
    for (const double gi : g)
        if (!std::isfinite(gi)) return Termination::Nonfinite;
    return std::nullopt;
}

}  // namespace fd_detail

// The gradient at x into `gradient` (n entries); fx is the known value at x.
// `step` is an absolute difference step, or relative steps when absent.
// `work` (n entries) is scratch for the shifted points, so that a gradient
// allocates nothing. Empty on success.
template <class O>
[[nodiscard]] std::optional<Termination> gradient_with_step(Counters& counters, O& objective,
                                                            std::span<const double> x, FiniteDifference scheme,
                                                            std::optional<double> step, std::span<double> gradient,
                                                            double fx, std::span<double> work) {
    std::fill(gradient.begin(), gradient.end(), 0.0);
    if (!call_gradient(objective, x, gradient)) {
        constexpr double inf = std::numeric_limits<double>::infinity();
        const double relative = relative_step(scheme);
        std::copy(x.begin(), x.end(), work.begin());
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double xi = x[i];
            double h = 0.0;
            double xp = 0.0;
            if (step) {
                h = *step;
                xp = xi + h;
                if (xp == xi) xp = std::nextafter(xi, inf);
            } else {
                h = std::max(std::fabs(xi), 1.0) * relative;
                xp = xi + h;
            }
            double fp = 0.0;
            work[i] = xp;
            if (auto stop = fd_detail::evaluate(counters, objective, work, fp)) return stop;
            double xm = xi;
            double fm = fx;
            if (scheme == FiniteDifference::Central) {
                xm = xi - h;
                if (step && xm == xi) xm = std::nextafter(xi, -inf);
                work[i] = xm;
                if (auto stop = fd_detail::evaluate(counters, objective, work, fm)) return stop;
            }
            // The difference of the points actually used, not h or 2h.
            gradient[i] = (fp - fm) / (xp - xm);
            work[i] = xi;
        }
    }
    return fd_detail::finish_gradient(counters, gradient);
}

// As gradient_with_step, but never evaluates outside [lower, upper] (entries
// may be infinite; x lies in the box). Fixed coordinates get 0; at a bound the
// difference falls back to the side with room, keeping the scheme's step.
template <class O>
[[nodiscard]] std::optional<Termination> bounded_gradient(Counters& counters, O& objective,
                                                          std::span<const double> x, std::span<const double> lower,
                                                          std::span<const double> upper, std::optional<double> step,
                                                          FiniteDifference scheme, std::span<double> gradient,
                                                          double fx, std::span<double> work) {
    std::fill(gradient.begin(), gradient.end(), 0.0);
    if (!call_gradient(objective, x, gradient)) {
        constexpr double inf = std::numeric_limits<double>::infinity();
        const double relative = relative_step(scheme);
        std::copy(x.begin(), x.end(), work.begin());
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double xi = x[i];
            if (lower[i] == upper[i]) {
                gradient[i] = 0.0;
                continue;
            }
            const double h = step ? *step : std::max(std::fabs(xi), 1.0) * relative;
            double xf = std::min(xi + h, upper[i]);
            if (upper[i] > xi && xf == xi) xf = std::min(std::nextafter(xi, inf), upper[i]);
            double xb = std::max(xi - h, lower[i]);
            if (lower[i] < xi && xb == xi) xb = std::max(std::nextafter(xi, -inf), lower[i]);
            const bool up = std::isfinite(xf) && xf > xi;
            const bool down = std::isfinite(xb) && xb < xi;
            double ff = 0.0;
            double fb = 0.0;
            if (scheme == FiniteDifference::Central && up && down) {
                work[i] = xf;
                if (auto stop = fd_detail::evaluate(counters, objective, work, ff)) return stop;
                work[i] = xb;
                if (auto stop = fd_detail::evaluate(counters, objective, work, fb)) return stop;
                gradient[i] = (ff - fb) / (xf - xb);
            } else if (up) {
                work[i] = xf;
                if (auto stop = fd_detail::evaluate(counters, objective, work, ff)) return stop;
                gradient[i] = (ff - fx) / (xf - xi);
            } else if (down) {
                work[i] = xb;
                if (auto stop = fd_detail::evaluate(counters, objective, work, fb)) return stop;
                gradient[i] = (fx - fb) / (xi - xb);
            } else {
                gradient[i] = 0.0;
            }
            work[i] = xi;
        }
    }
    return fd_detail::finish_gradient(counters, gradient);
}

}  // namespace orvane::opt
