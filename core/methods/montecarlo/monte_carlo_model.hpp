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

#include "core/math/statistics/general_statistics.hpp"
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
    // samples added before it stay.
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
};

// ---- implementation ----

template <class PG, class P, class S>
    requires PathPricerOf<P, typename PG::path_type>
void MonteCarloModel<PG, P, S>::add_samples(std::size_t samples) {
    if constexpr (requires(S& s, std::size_t n) { s.reserve(n); }) {
        // Room for the batch up front, so the loop does not grow the store;
        // capped, so that an absurd request fails by running out of samples
        // rather than by one huge reservation.
        constexpr std::size_t RESERVE_CAP = std::size_t{1} << 22;
        sample_accumulator_.reserve(std::min(samples, RESERVE_CAP));
    }
    const P& pricer = *path_pricer_;
    for (std::size_t k = 0; k < samples; ++k) {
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
}

}  // namespace orvane
