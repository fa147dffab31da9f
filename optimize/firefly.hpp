// The firefly algorithm (Yang 2008): every firefly moves toward each one that
// was brighter at the start of the generation, with a random step whose scale
// decays geometrically; distances are measured in the unit cube of the box.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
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

namespace orvane::opt::firefly {

// The fireflies in contiguous blocks: points (size rows of n) and values.
struct Swarm {
    Swarm(std::size_t size, std::size_t n) : size(size), n(n), points(size * n), values(size) {}

    [[nodiscard]] std::span<double> point(std::size_t i) noexcept { return {points.data() + i * n, n}; }
    [[nodiscard]] std::span<const double> point(std::size_t i) const noexcept { return {points.data() + i * n, n}; }

    std::size_t size;
    std::size_t n;
    std::vector<double> points;
    std::vector<double> values;
};

// One move of the point x into out: toward the attractor when one is given
// (an empty span means none), plus a random step of scale a; one draw per free
// coordinate, always. A step that leaves the box is folded back into it.
void moved(std::span<const double> x, std::span<const double> attractor, const BoxSpace& box,
           const FireflyOptions& options, SplitMix64& stream, double a, std::span<double> out) noexcept;

// Scale within xatol, value spread within fatol and, per free coordinate,
// relative coordinate spread within xatol.
[[nodiscard]] bool converged(double a, double xatol, double fatol, const Swarm& swarm, const BoxSpace& box) noexcept;

// Runs the firefly method; the options have been validated. Throws
// InvalidInput for out-of-range budgets or a missing box; objective errors
// propagate unchanged.
template <class O>
    requires Objective<std::remove_reference_t<O>>
[[nodiscard]] Minimize minimize(O&& objective, const Problem& problem, const FireflyOptions& options,
                                const Common& common) {
    const Common budgets = global::opening(problem, common);
    const BoxSpace box(*problem.bounds);
    const std::size_t n = problem.x0.size();
    global::Search search(budgets, n);
    if (box.free().empty()) return global::fixed_box_run(objective, search, problem);

    SplitMix64 stream(options.global.seed);
    const auto tol = global::tolerances(options.global.xatol, options.global.fatol, budgets);
    const std::size_t size = options.global.population_count(*problem.bounds);
    Swarm current(size, n);
    if (auto stop = global::set_up_population(objective, search, problem, options.global, box, stream,
                                              current.points, current.values))
        return search.result(*stop, problem.x0);

    // Whom a firefly follows and where they stand are frozen for the
    // generation, so the moves go into a second buffer.
    Swarm next = current;
    std::vector<double> y(n);
    double a = options.alpha;
    for (;;) {
        if (converged(a, tol.xatol, tol.fatol, current, box))
            return search.result(Termination::ConvergedXTol, problem.x0);
        next.points = current.points;
        next.values = current.values;
        for (std::size_t i = 0; i < size; ++i) {
            const std::span<double> xi = next.point(i);
            // Moves the firefly to y when y differs from where it stands.
            auto step_to_y = [&]() -> std::optional<Termination> {
                if (std::equal(y.begin(), y.end(), xi.begin())) return std::nullopt;
                double f = 0.0;
                if (auto stop = search.value(objective, y, f)) return stop;
                std::copy(y.begin(), y.end(), xi.begin());
                next.values[i] = f;
                return std::nullopt;
            };
            bool outshone = false;
            for (std::size_t j = 0; j < size; ++j) {
                if (!(current.values[j] < current.values[i])) continue;
                outshone = true;
                moved(xi, current.point(j), box, options, stream, a, y);
                if (auto stop = step_to_y()) return search.result(*stop, problem.x0);
            }
            if (!outshone) {
                moved(xi, {}, box, options, stream, a, y);
                if (auto stop = step_to_y()) return search.result(*stop, problem.x0);
            }
        }
        std::swap(current, next);
        if (auto stop = search.end_iteration(objective)) return search.result(*stop, problem.x0);
        a *= options.alpha_decay;
    }
}

}  // namespace orvane::opt::firefly
