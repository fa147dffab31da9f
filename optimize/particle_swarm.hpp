// Particle swarm (Kennedy and Eberhart 1995, with inertia after Shi and
// Eberhart 1998): velocities in box widths, clamped, stopped at the walls.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <type_traits>
#include <vector>

#include "optimize/global_options.hpp"
#include "optimize/global_search.hpp"
#include "optimize/objective.hpp"
#include "optimize/outcome.hpp"
#include "optimize/problem.hpp"
#include "optimize/sampling.hpp"

namespace orvane::opt::particle_swarm {

// The particles in contiguous blocks: positions and best positions (size rows
// of n), velocities (size rows of one per free coordinate, in box widths),
// values and best values.
struct Swarm {
    Swarm(std::size_t size, std::size_t n, std::size_t free)
        : size(size), n(n), free(free), positions(size * n), velocities(size * free), best_positions(size * n),
          values(size), best_values(size) {}

    [[nodiscard]] std::span<double> position(std::size_t k) noexcept { return {positions.data() + k * n, n}; }
    [[nodiscard]] std::span<const double> position(std::size_t k) const noexcept {
        return {positions.data() + k * n, n};
    }
    [[nodiscard]] std::span<double> velocity(std::size_t k) noexcept { return {velocities.data() + k * free, free}; }
    [[nodiscard]] std::span<const double> velocity(std::size_t k) const noexcept {
        return {velocities.data() + k * free, free};
    }
    [[nodiscard]] std::span<double> best_position(std::size_t k) noexcept { return {best_positions.data() + k * n, n}; }
    [[nodiscard]] std::span<const double> best_position(std::size_t k) const noexcept {
        return {best_positions.data() + k * n, n};
    }

    std::size_t size;
    std::size_t n;
    std::size_t free;
    std::vector<double> positions;
    std::vector<double> velocities;
    std::vector<double> best_positions;
    std::vector<double> values;
    std::vector<double> best_values;
};

// Moves particle k of the swarm in place toward its own best and the global
// best: two draws per free coordinate (cognitive, then social).
void moved(Swarm& swarm, std::size_t k, std::span<const double> global_best, const BoxSpace& box,
           const ParticleSwarmOptions& options, SplitMix64& stream) noexcept;

// Value spread within fatol and, per free coordinate, relative position spread
// and every speed within xatol.
[[nodiscard]] bool converged(const Swarm& swarm, const BoxSpace& box, double xatol, double fatol) noexcept;

// Runs particle swarm; the options have been validated. Throws InvalidInput
// for out-of-range budgets or a missing box; objective errors propagate.
template <class O>
    requires Objective<std::remove_reference_t<O>>
[[nodiscard]] Minimize minimize(O&& objective, const Problem& problem, const ParticleSwarmOptions& options,
                                const Common& common) {
    const Common budgets = global::opening(problem, common);
    const BoxSpace box(*problem.bounds);
    const std::size_t n = problem.x0.size();
    global::Search search(budgets, n);
    if (box.free().empty()) return global::fixed_box_run(objective, search, problem);

    SplitMix64 stream(options.global.seed);
    const auto tol = global::tolerances(options.global.xatol, options.global.fatol, budgets);
    const std::size_t size = options.global.population_count(*problem.bounds);
    Swarm swarm(size, n, box.free().size());
    if (auto stop = global::set_up_population(objective, search, problem, options.global, box, stream,
                                              swarm.positions, swarm.values))
        return search.result(*stop, problem.x0);
    swarm.best_positions = swarm.positions;
    swarm.best_values = swarm.values;

    // A particle's move reads only its own state and the generation's global
    // best, so the swarm is updated in place.
    std::vector<double> global_best(n);
    for (;;) {
        if (converged(swarm, box, tol.xatol, tol.fatol)) return search.result(Termination::ConvergedXTol, problem.x0);
        std::copy(search.best_point().begin(), search.best_point().end(), global_best.begin());
        for (std::size_t k = 0; k < size; ++k) {
            moved(swarm, k, global_best, box, options, stream);
            const std::span<const double> x = swarm.position(k);
            double f = 0.0;
            if (auto stop = search.value(objective, x, f)) return search.result(*stop, problem.x0);
            swarm.values[k] = f;
            if (f < swarm.best_values[k]) {
                std::copy(x.begin(), x.end(), swarm.best_position(k).begin());
                swarm.best_values[k] = f;
            }
        }
        if (auto stop = search.end_iteration(objective)) return search.result(*stop, problem.x0);
    }
}

}  // namespace orvane::opt::particle_swarm
