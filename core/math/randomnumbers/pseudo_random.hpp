// The pseudo-random Monte Carlo policies: Gaussian and Poisson sequence
// generators over MT19937.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/math/distributions/normal_distribution.hpp"
#include "core/math/distributions/poisson_distribution.hpp"
#include "core/math/randomnumbers/inverse_cumulative_rsg.hpp"
#include "core/math/randomnumbers/mersenne_twister_uniform_rng.hpp"
#include "core/math/randomnumbers/random_sequence_generator.hpp"

namespace orvane {

// Standard normal sequences, each component the inverse normal of the next
// MT19937 uniform.
struct PseudoRandom {
    using rsg_type = InverseCumulativeRsg<RandomSequenceGenerator, InverseCumulativeNormal>;

    // The errors of RandomSequenceGenerator::with_seed pass through; both
    // samples are checked against the memory budget before either is built.
    [[nodiscard]] static rsg_type make_sequence_generator(std::size_t dimension, std::uint32_t seed);
};

// One Poisson count per uniform draw.
class PoissonScalarGenerator {
public:
    PoissonScalarGenerator(const MersenneTwisterUniformRng& rng, InverseCumulativePoisson poisson)
        : rng_(rng), poisson_(poisson) {}

    // The quantile of the next uniform; a failure is thrown after the uniform
    // is consumed.
    Real next_real() { return poisson_.try_evaluate(rng_.next_real()); }

    [[nodiscard]] Real lambda() const noexcept { return poisson_.lambda(); }
    [[nodiscard]] const MersenneTwisterUniformRng& generator() const noexcept { return rng_; }

private:
    MersenneTwisterUniformRng rng_;
    InverseCumulativePoisson poisson_;
};

struct PoissonPseudoRandom {
    using rsg_type = FallibleInverseCumulativeRsg<RandomSequenceGenerator, InverseCumulativePoisson>;

    // The uniform sequence generator is built first, so a seed of 0 has drawn
    // from the seed generator even when lambda is refused; a dimension whose
    // samples the memory cannot hold is refused before that.
    [[nodiscard]] static rsg_type with_lambda(std::size_t dimension, std::uint32_t seed, Real lambda);
    [[nodiscard]] static PoissonScalarGenerator make_scalar_generator(std::uint32_t seed, Real lambda);

    // Lambda must be finite and positive, and e^-lambda a normal double for
    // the mass recurrence of the quantile.
    static void check_lambda(Real lambda);
};

}  // namespace orvane
