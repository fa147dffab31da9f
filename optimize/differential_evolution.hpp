// Differential evolution (Storn and Price 1997): rand/1 mutation with binomial
// crossover, in the unit cube of the box, over a population of fixed size.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "optimize/global_options.hpp"
#include "optimize/global_search.hpp"
#include "optimize/objective.hpp"
#include "optimize/outcome.hpp"
#include "optimize/problem.hpp"
#include "optimize/sampling.hpp"

namespace orvane::opt::differential_evolution {

// The members in one contiguous block each: points (size rows of n),
// normalized coordinates (size rows of one per free coordinate) and values.
// A member's normalized row is computed once, when it enters the population,
// and serves as its donor coordinates.
struct Population {
    Population(std::size_t size, std::size_t n, std::size_t free)
        : size(size), n(n), free(free), points(size * n), normalized(size * free), values(size) {}

    [[nodiscard]] std::span<double> point(std::size_t i) noexcept { return {points.data() + i * n, n}; }
    [[nodiscard]] std::span<const double> point(std::size_t i) const noexcept { return {points.data() + i * n, n}; }
    [[nodiscard]] std::span<double> unit(std::size_t i) noexcept { return {normalized.data() + i * free, free}; }
    [[nodiscard]] std::span<const double> unit(std::size_t i) const noexcept {
        return {normalized.data() + i * free, free};
    }

    std::size_t size;
    std::size_t n;
    std::size_t free;
    std::vector<double> points;
    std::vector<double> normalized;
    std::vector<double> values;
};

// The trial point for member i, written into out (n reals): three distinct
// donors other than i, then crossover of the free coordinates. Donor
// combinations that leave the unit interval are replaced by a fresh draw, so
// the trial always lies in the box.
void trial(const Population& population, std::size_t i, const BoxSpace& box, const DifferentialEvolutionOptions& options,
           SplitMix64& stream, std::span<double> out);

// Value spread within fatol and, per free coordinate, relative coordinate
// spread within xatol.
[[nodiscard]] bool converged(const Population& population, const BoxSpace& box, double xatol, double fatol) noexcept;

// Runs differential evolution; the options have been validated. Throws
// InvalidInput for out-of-range budgets or a missing box; objective errors
// propagate unchanged.
template <class O>
    requires Objective<std::remove_reference_t<O>>
[[nodiscard]] Minimize minimize(O&& objective, const Problem& problem, const DifferentialEvolutionOptions& options,
                                const Common& common) {
    const Common budgets = global::opening(problem, common);
    const BoxSpace box(*problem.bounds);
    const std::size_t n = problem.x0.size();
    global::Search search(budgets, n);
    if (box.free().empty()) return global::fixed_box_run(objective, search, problem);

    SplitMix64 stream(options.global.seed);
    const auto tol = global::tolerances(options.global.xatol, options.global.fatol, budgets);
    const std::size_t size = options.global.population_count(*problem.bounds);
    Population current(size, n, box.free().size());
    if (auto stop = global::set_up_population(objective, search, problem, options.global, box, stream,
                                              current.points, current.values))
        return search.result(*stop, problem.x0);
    for (std::size_t i = 0; i < size; ++i) box.normalized(current.point(i), current.unit(i));

    // Trials are built from the population as it stood at the start of the
    // generation, so the survivors go into a second buffer.
    Population next = current;
    for (;;) {
        if (converged(current, box, tol.xatol, tol.fatol)) return search.result(Termination::ConvergedXTol, problem.x0);
        for (std::size_t i = 0; i < size; ++i) {
            const std::span<double> t = next.point(i);
            trial(current, i, box, options, stream, t);
            double f = 0.0;
            if (auto stop = search.value(objective, t, f)) return search.result(*stop, problem.x0);
            // ties go to the trial
            if (f <= current.values[i]) {
                box.normalized(t, next.unit(i));
                next.values[i] = f;
            } else {
                const auto kept = current.point(i);
                std::copy(kept.begin(), kept.end(), t.begin());
                const auto kept_unit = current.unit(i);
                std::copy(kept_unit.begin(), kept_unit.end(), next.unit(i).begin());
                next.values[i] = current.values[i];
            }
        }
        std::swap(current, next);
        if (auto stop = search.end_iteration(objective)) return search.result(*stop, problem.x0);
    }
}

}  // namespace orvane::opt::differential_evolution
