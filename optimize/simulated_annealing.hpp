// Hybrid simulated annealing: a Metropolis walk (Kirkpatrick, Gelatt and
// Vecchi 1983) with reflected uniform proposals and geometric cooling,
// refined at fixed intervals by a bounded coordinate search around the best
// point, which alone decides convergence, and restarted from the best point by
// periodic re-annealing.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "optimize/global_options.hpp"
#include "optimize/global_search.hpp"
#include "optimize/objective.hpp"
#include "optimize/outcome.hpp"
#include "optimize/problem.hpp"
#include "optimize/sampling.hpp"

namespace orvane::opt::simulated_annealing {

// Whether a move worse by f - f_cur is accepted at temperature T with the draw u.
[[nodiscard]] bool metropolis_accepts(double f, double f_cur, double T, double u) noexcept;

// The bounded coordinate search around the best point: up to `sweeps` sweeps
// of steps of +-step box widths, stopped at the walls. The step halves after
// a sweep without improvement and keeps its value for later searches. Returns
// the stop of an evaluation, if any; converged is set when a sweep without
// improvement found the step within xatol and the values within fatol.
template <class O>
[[nodiscard]] std::optional<Termination> local_search(O& objective, global::Search& search, const BoxSpace& box,
                                                      std::size_t sweeps, double& step, double xatol, double fatol,
                                                      std::span<double> candidate, bool& converged) {
    converged = false;
    const auto best = search.best_point();
    std::copy(best.begin(), best.end(), candidate.begin());
    for (std::size_t sweep = 0; sweep < sweeps; ++sweep) {
        const double b0 = search.best_value();
        double low = b0;
        double high = b0;
        for (const std::size_t c : box.free()) {
            for (const double s : {1.0, -1.0}) {
                // The candidate is the best point of the moment with coordinate c moved.
                candidate[c] = box.moved(c, best[c], step * s, false);
                if (candidate[c] == best[c]) continue;  // blocked by a wall
                double f = 0.0;
                if (auto stop = search.value(objective, candidate, f)) return stop;
                low = std::min(low, f);
                high = std::max(high, f);
                candidate[c] = best[c];
            }
        }
        if (search.best_value() == b0) {
            if (step <= xatol && high - low <= fatol) {
                converged = true;
                return std::nullopt;
            }
            step *= 0.5;
        }
    }
    return std::nullopt;
}

// Runs hybrid simulated annealing; the options have been validated. Throws
// InvalidInput for out-of-range budgets or a missing box; objective errors
// propagate unchanged.
template <class O>
    requires Objective<std::remove_reference_t<O>>
[[nodiscard]] Minimize minimize(O&& objective, const Problem& problem, const HybridSimulatedAnnealingOptions& options,
                                const Common& common) {
    const Common budgets = global::opening(problem, common);
    const BoxSpace box(*problem.bounds);
    const std::size_t n = problem.x0.size();
    global::Search search(budgets, n);

    std::vector<double> current(problem.x0);
    double f_cur = 0.0;
    if (auto stop = search.value(objective, current, f_cur)) return search.result(*stop, problem.x0);
    if (box.free().empty()) return search.result(Termination::ConvergedXTol, problem.x0);

    SplitMix64 stream(options.seed);
    const auto tol = global::tolerances(options.xatol, options.fatol, budgets);
    double T = options.initial_temperature;
    double local_step = options.step_size;
    constexpr double smallest_temperature = std::numeric_limits<double>::denorm_min();
    std::vector<double> y(n);
    std::vector<double> candidate(n);
    auto restart_from_best = [&] {
        std::copy(search.best_point().begin(), search.best_point().end(), current.begin());
        f_cur = search.best_value();
    };
    for (;;) {
        box.proposal(current, stream, options.step_size, y);
        if (!std::equal(y.begin(), y.end(), current.begin())) {
            double f = 0.0;
            if (auto stop = search.value(objective, y, f)) return search.result(*stop, problem.x0);
            if (f <= f_cur || metropolis_accepts(f, f_cur, T, stream.uniform())) {
                current.swap(y);
                f_cur = f;
            }
        }
        const std::size_t k = search.counters.nit + 1;
        bool converged = false;
        if (k % options.local_search_interval == 0) {
            if (auto stop = local_search(objective, search, box, options.local_search_steps, local_step, tol.xatol,
                                         tol.fatol, candidate, converged))
                return search.result(*stop, problem.x0);
            restart_from_best();
        }
        if (auto stop = search.end_iteration(objective)) return search.result(*stop, problem.x0);
        if (converged) return search.result(Termination::ConvergedXTol, problem.x0);
        if (k % options.reanneal_interval == 0) {
            T = options.initial_temperature;
            restart_from_best();
        } else {
            T = std::max(T * options.cooling_rate, smallest_temperature);
        }
    }
}

}  // namespace orvane::opt::simulated_annealing
