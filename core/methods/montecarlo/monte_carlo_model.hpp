// MonteCarloModel: the sampling loop of every Monte Carlo engine. It draws
// paths from its path generator, values each with the path pricer and adds
// the values to its sample accumulator, optionally pairing every path with
// its antithetic partner (the pair counts as one sample, their mean, with the
// first path's weight).
//
// Template over the path generator PG (PathGenerator or MultiPathGenerator),
// the pricer P (PathPricer<path> or a concrete pricer, shared with the engine
// that reads it afterwards) and the statistics S (GeneralStatistics). Runs are
// sequential, so a seed reproduces the samples exactly.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

#include "core/interrupt.hpp"
#include "core/math/statistics/general_statistics.hpp"
#include "core/memory_budget.hpp"
#include "core/methods/montecarlo/path_pricer.hpp"
#include "core/types.hpp"

namespace orvane {

template <class PG, class P, class S = GeneralStatistics>
    requires PathPricerOf<P, typename PG::path_type>
class MonteCarloModel {
public:
    using path_generator_type = PG;
    using path_pricer_type = P;
    using stats_type = S;
    using path_type = typename PG::path_type;

    // Cannot fail.
    MonteCarloModel(PG path_generator, std::shared_ptr<P> path_pricer, S sample_accumulator,
                    bool antithetic_variate)
        : path_generator_(std::move(path_generator)),
          sample_accumulator_(std::move(sample_accumulator)),
          path_pricer_(std::move(path_pricer)),
          antithetic_variate_(antithetic_variate) {}

    // Adds `samples` samples. The first error (of the generator, or of the
    // accumulator refusing a NaN value or a bad weight) ends the call; the
    // samples added before it stay. std::bad_alloc, before any path, when
    // the accumulator cannot hold the batch; the interrupt hook's exception
    // between paths.
    void add_samples(std::size_t samples);

    [[nodiscard]] const S& sample_accumulator() const noexcept { return sample_accumulator_; }
    [[nodiscard]] const PG& path_generator() const noexcept { return path_generator_; }
    [[nodiscard]] const std::shared_ptr<P>& path_pricer() const noexcept { return path_pricer_; }
    [[nodiscard]] bool antithetic_variate() const noexcept { return antithetic_variate_; }

private:
    PG path_generator_;
    S sample_accumulator_;
    std::shared_ptr<P> path_pricer_;
    bool antithetic_variate_;

    // the shocks drawn between two polls of the interrupt hook
    static constexpr std::size_t POLL_DRAWS = std::size_t{1} << 16;
};

// ---- implementation ----

template <class PG, class P, class S>
    requires PathPricerOf<P, typename PG::path_type>
void MonteCarloModel<PG, P, S>::add_samples(std::size_t samples) {
    if constexpr (requires(S& s, std::size_t n) { s.reserve(n); }) {
        // Room for the whole batch up front: the loop never grows the store
        // (a doubling store holds up to three times its samples while it
        // moves), and a batch the machine cannot hold is refused here,
        // before a path is drawn.
        sample_accumulator_.reserve(samples);
    }
    // The interrupt hook is polled between runs of paths of about
    // POLL_DRAWS shocks each, at no measurable cost: a stop is seen within
    // milliseconds, or after one path where a path alone is longer.
    std::size_t draws_per_path = 1;
    if constexpr (requires(const PG& g) { g.dimension(); }) {
        draws_per_path = std::max<std::size_t>(1, path_generator_.dimension());
    }
    if (antithetic_variate_) draws_per_path = saturating_mul(draws_per_path, 2);
    const std::size_t run = std::max<std::size_t>(1, POLL_DRAWS / draws_per_path);

    const P& pricer = *path_pricer_;
    for (std::size_t done = 0; done < samples;) {
        poll_interrupt();
        const std::size_t count = std::min(run, samples - done);
        for (std::size_t k = 0; k < count; ++k) {
            const auto& sample = path_generator_.generate(false);
            const Real weight = sample.weight;
            Real value = pricer.price(sample.value);
            if (antithetic_variate_) {
                // the partner overwrites the generator's buffer: the first path is priced already
                const auto& partner = path_generator_.generate(true);
                value = (value + pricer.price(partner.value)) * 0.5;
            }
            sample_accumulator_.add_weighted(value, weight);
        }
        done += count;
    }
}

}  // namespace orvane
