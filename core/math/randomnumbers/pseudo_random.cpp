/*
 * Builds the Gaussian and Poisson generators over MT19937 and checks their arguments. The sequence
 * factories check memory first, then seed the uniform generator and hand it over with its inverse
 * cumulative.
 */
#include "core/math/randomnumbers/pseudo_random.hpp"

#include <cmath>

#include "core/error.hpp"
#include "core/memory_budget.hpp"
#include "core/math/randomnumbers/rng_traits.hpp"

namespace orvane {

// These fail the build here if a policy or generator stops meeting the interface its users are
// written against.
static_assert(McRngTraits<PseudoRandom>);
static_assert(SequenceGenerator<RandomSequenceGenerator>);
static_assert(SequenceGenerator<PseudoRandom::rsg_type>);
static_assert(SequenceGenerator<PoissonPseudoRandom::rsg_type>);

PseudoRandom::rsg_type PseudoRandom::make_sequence_generator(std::size_t dimension, std::uint32_t seed) {
    // the uniform sample and the Gaussian one, checked before either is built
    require_memory(saturating_mul(2, RandomSequenceGenerator::sample_bytes(dimension)),
                   "the Gaussian random sequence");
    return rsg_type(RandomSequenceGenerator::with_seed(dimension, seed), InverseCumulativeNormal(0.0, 1.0));
}

void PoissonPseudoRandom::check_lambda(Real lambda) {
    ORV_REQUIRE(std::isfinite(lambda) && lambda > 0.0, "Poisson lambda must be a finite positive number, got {}",
                lambda);
    // The limit is the smallest normal double: lambda 708 passes with about 3.3e-308, while 709
    // gives about 1.2e-308 and is refused.
    ORV_REQUIRE(!(std::exp(-lambda) < 2.2250738585072014e-308),
                "Poisson lambda too large for the mass recurrence (e^-lambda underflows), got {}", lambda);
}

PoissonPseudoRandom::rsg_type PoissonPseudoRandom::with_lambda(std::size_t dimension, std::uint32_t seed,
                                                               Real lambda) {
    // the uniform sample, the Poisson one and the draw in progress
    require_memory(saturating_mul(3, RandomSequenceGenerator::sample_bytes(dimension)),
                   "the Poisson random sequence");
    // Errors about the dimension therefore surface before errors about lambda.
    RandomSequenceGenerator uniforms = RandomSequenceGenerator::with_seed(dimension, seed);
    check_lambda(lambda);
    return rsg_type(std::move(uniforms), InverseCumulativePoisson(lambda));
}

PoissonScalarGenerator PoissonPseudoRandom::make_scalar_generator(std::uint32_t seed, Real lambda) {
    // Seeded before lambda is checked, as in with_lambda, so a seed of 0 asks the seed generator
    // even if lambda is then refused.
    const MersenneTwisterUniformRng rng(seed);
    check_lambda(lambda);
    return PoissonScalarGenerator(rng, InverseCumulativePoisson(lambda));
}

}  // namespace orvane
