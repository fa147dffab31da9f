// Nelder-Mead: the derivative-free simplex method over an unbounded space
// (Nelder and Mead 1965; adaptive coefficients after Gao and Han 2012).
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <type_traits>
#include <vector>

#include "optimize/counters.hpp"
#include "optimize/method.hpp"
#include "optimize/objective.hpp"
#include "optimize/outcome.hpp"
#include "optimize/problem.hpp"

namespace orvane::opt::nelder_mead {

struct Vertex {
    std::vector<double> point;
    double value;
};

// The n + 1 starting points: the given simplex, or x0 followed by x0 with
// entry k scaled by 1.05 (0.00025 where it is zero).
[[nodiscard]] std::vector<std::vector<double>> starting_points(
    std::span<const double> x0, const std::optional<std::vector<std::vector<double>>>& initial_simplex);

// out = from + t*(from - away), element by element.
void along(std::span<const double> from, std::span<const double> away, double t, std::span<double> out);

// Stable ascending sort by value in the IEEE total order (-0 before +0).
void order(std::vector<Vertex>& vertices);

// Element-wise mean of the points of the first n vertices.
void centroid(const std::vector<Vertex>& vertices, std::size_t n, std::span<double> out);

// Every vertex within the tolerances of the best one (NaN differences fail).
[[nodiscard]] bool converged(const std::vector<Vertex>& vertices, double xtol, double ftol);

// The run's counted evaluations, with the best and the first point seen.
struct Search {
    explicit Search(Counters counters_, std::size_t n)
        : counters(std::move(counters_)), best_point(n), first_point(n) {}

    // One counted evaluation; empty when the run goes on, with the value in f.
    template <class O>
    [[nodiscard]] std::optional<Termination> value(O& objective, std::span<const double> x, double& f) {
        if (!counters.take_evaluation()) return Termination::MaxEvaluations;
        f = call_value(objective, x);
        if (!has_first) {
            std::copy(x.begin(), x.end(), first_point.begin());
            first_value = f;
            has_first = true;
        }
        if (std::isnan(f) || f == -std::numeric_limits<double>::infinity()) return Termination::Nonfinite;
        // +inf passes but is never the best point
        if (std::isfinite(f) && (!has_best || f < best_value)) {
            std::copy(x.begin(), x.end(), best_point.begin());
            best_value = f;
            has_best = true;
        }
        return std::nullopt;
    }

    Counters counters;
    bool has_best = false;
    std::vector<double> best_point;
    double best_value = 0.0;
    bool has_first = false;
    std::vector<double> first_point;
    double first_value = 0.0;
};

// Runs Nelder-Mead; the options and budgets have been validated. Objective
// errors propagate unchanged.
template <class O>
    requires Objective<std::remove_reference_t<O>>
[[nodiscard]] Minimize minimize(O&& objective, const Problem& problem, const NelderMeadOptions& options,
                                const Common& common) {
    const std::size_t n = problem.x0.size();
    const double nd = static_cast<double>(n);
    Counters counters;
    if (!common.maxiter && !common.maxfev) {
        counters.maxiter = 200 * n;
        counters.maxfev = 200 * n;
    } else {
        counters.maxiter = common.maxiter;
        counters.maxfev = common.maxfev;
    }
    const double xtol = options.xatol ? *options.xatol : common.tol ? *common.tol : 1e-4;
    const double ftol = options.fatol ? *options.fatol : common.tol ? *common.tol : 1e-4;
    const double rho = 1.0;
    const double chi = options.adaptive ? 1.0 + 2.0 / nd : 2.0;
    const double psi = options.adaptive ? 0.75 - 1.0 / (2.0 * nd) : 0.5;
    const double sigma = options.adaptive ? 1.0 - 1.0 / nd : 0.5;

    Search search(counters, n);
    auto finish = [&](Termination t) {
        const auto& c = search.counters;
        if (search.has_best) return Minimize(search.best_point, c.nit, c.nfev, c.njev, t, search.best_value);
        if (search.has_first) return Minimize(search.first_point, c.nit, c.nfev, c.njev, t, search.first_value);
        return Minimize(problem.x0, c.nit, c.nfev, c.njev, t, std::numeric_limits<double>::quiet_NaN());
    };

    std::vector<Vertex> simplex;
    simplex.reserve(n + 1);
    for (auto& p : starting_points(problem.x0, options.initial_simplex)) {
        double f = 0.0;
        if (auto stop = search.value(objective, p, f)) return finish(*stop);
        simplex.push_back(Vertex{std::move(p), f});
    }
    order(simplex);

    std::vector<double> c(n), xr(n), xe(n), xc(n);
    for (;;) {
        if (converged(simplex, xtol, ftol)) return finish(Termination::ConvergedXTol);
        centroid(simplex, n, c);
        const double b = simplex[0].value;
        const double s = simplex[n - 1].value;
        const double w = simplex[n].value;
        Vertex& worst = simplex[n];
        bool shrink = false;
        double fr = 0.0;
        along(c, worst.point, rho, xr);
        if (auto stop = search.value(objective, xr, fr)) return finish(*stop);
        if (fr < b) {
            double fe = 0.0;
            along(c, worst.point, chi, xe);
            if (auto stop = search.value(objective, xe, fe)) return finish(*stop);
            if (fe < fr) {
                worst.point.swap(xe);
                worst.value = fe;
            } else {
                worst.point.swap(xr);
                worst.value = fr;
            }
        } else if (fr < s) {
            worst.point.swap(xr);
            worst.value = fr;
        } else if (fr < w) {
            double fc = 0.0;
            along(c, worst.point, psi, xc);
            if (auto stop = search.value(objective, xc, fc)) return finish(*stop);
            if (fc <= fr) {
                worst.point.swap(xc);
                worst.value = fc;
            } else {
                shrink = true;
            }
        } else {
            double fcc = 0.0;
            along(c, worst.point, -psi, xc);
            if (auto stop = search.value(objective, xc, fcc)) return finish(*stop);
            if (fcc < w) {
                worst.point.swap(xc);
                worst.value = fcc;
            } else {
                shrink = true;
            }
        }
        if (shrink) {
            const std::vector<double>& p0 = simplex[0].point;
            for (std::size_t j = 1; j <= n; ++j) {
                std::vector<double>& pj = simplex[j].point;
                for (std::size_t k = 0; k < n; ++k) xc[k] = p0[k] + sigma * (pj[k] - p0[k]);
                double f = 0.0;
                if (auto stop = search.value(objective, xc, f)) return finish(*stop);
                pj.swap(xc);
                simplex[j].value = f;
            }
        }
        order(simplex);
        if (auto stop = search.counters.end_iteration(objective, simplex[0].point, simplex[0].value))
            return finish(*stop);
    }
}

}  // namespace orvane::opt::nelder_mead
