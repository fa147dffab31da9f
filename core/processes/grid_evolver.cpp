/*
 * Walks a fixed time grid by asking the process itself for each step, with nothing precomputed.
 * The one-factor form fills a path, reading each value back as the start of the next step, while
 * the multi-factor form takes one step per call.
 */
#include "core/processes/grid_evolver.hpp"

#include "core/processes/stochastic_process.hpp"

namespace orvane {

void StepwiseGridEvolver::evolve_path(std::span<const Real> z, bool negate, std::span<Real> path) const {
    evolve_from(0, z, negate, path);
}

void StepwiseGridEvolver::evolve_from(std::size_t first, std::span<const Real> z, bool negate,
                                      std::span<Real> path) const {
    // Shocks are indexed by grid step, not counted from `first`: starting at 3 reads z[3] and
    // writes path[4].
    const std::size_t n = dt_.size();
    if (negate) {
        for (std::size_t i = first; i < n; ++i) path[i + 1] = process_.evolve(times_[i], path[i], dt_[i], -z[i]);
    } else {
        for (std::size_t i = first; i < n; ++i) path[i + 1] = process_.evolve(times_[i], path[i], dt_[i], z[i]);
    }
}

void StepwiseMultiGridEvolver::evolve_step(std::size_t i, std::span<const Real> x0, std::span<const Real> dw,
                                           std::span<Real> out) const {
    process_.evolve_into(times_[i], x0, dt_[i], dw, out);
}

}  // namespace orvane
