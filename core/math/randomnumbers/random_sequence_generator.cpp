/*
 * Builds generators of fixed-size uniform samples and hands batch draws to the shared batch
 * routine, which calls back into next_row and next_sequence.
 */
#include "core/math/randomnumbers/random_sequence_generator.hpp"

#include "core/error.hpp"
#include "core/memory_budget.hpp"
#include "core/math/randomnumbers/seed_generator.hpp"
#include "core/math/randomnumbers/sequence_batch.hpp"

namespace orvane {

std::size_t RandomSequenceGenerator::sample_bytes(std::size_t dimension) noexcept {
    // An oversized dimension sticks at the largest size_t instead of wrapping to a small figure
    // that the memory check would pass.
    return saturating_mul(dimension, sizeof(Real));
}

RandomSequenceGenerator RandomSequenceGenerator::with_seed(std::size_t dimension, std::uint32_t seed) {
    const std::uint32_t used = seed == 0 ? seedgenerator::get() : seed;
    return RandomSequenceGenerator(dimension, MersenneTwisterUniformRng::from_literal_seed(used));
}

RandomSequenceGenerator::RandomSequenceGenerator(std::size_t dimension, const MersenneTwisterUniformRng& rng)
    : sequence_{}, dimension_(dimension), rng_(rng) {
    // The sample starts empty, so both checks run before its storage is allocated.
    ORV_REQUIRE(dimension > 0, "dimensionality must be greater than 0");
    require_memory(sample_bytes(dimension), "the uniform random sequence");
    sequence_.value.assign(dimension, 0.0);
}

void RandomSequenceGenerator::next_sequences(Real* out, std::size_t count) { draw_sequence_batch(*this, out, count); }

}  // namespace orvane
