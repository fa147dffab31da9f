// Fixed-dimension draws of MT19937 uniforms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/math/randomnumbers/mersenne_twister_uniform_rng.hpp"
#include "core/methods/montecarlo/sample.hpp"

namespace orvane {

// Draws `dimension` uniforms per call from its own Mersenne Twister. A plain
// value: a copy continues independently with the same stream.
class RandomSequenceGenerator {
public:
    using sample_type = Sample<std::vector<Real>>;

    // The bytes of one sample of `dimension` deviates (saturating): what a
    // generator holds, and what each generator built over it holds again.
    [[nodiscard]] static std::size_t sample_bytes(std::size_t dimension) noexcept;

    // A seed of 0 is replaced by a seed-generator draw before anything else;
    // dimension 0 fails with "dimensionality must be greater than 0", and a
    // sample the memory cannot hold with MemoryRefusal (core/memory_budget.hpp).
    [[nodiscard]] static RandomSequenceGenerator with_seed(std::size_t dimension, std::uint32_t seed);

    // Over a copy of `rng`, continuing its stream; fails as above.
    RandomSequenceGenerator(std::size_t dimension, const MersenneTwisterUniformRng& rng);

    // Overwrites the sample with the next `dimension` uniforms, in index order.
    const sample_type& next_sequence() noexcept {
        sequence_.weight = 1.0;
        for (Real& x : sequence_.value) x = rng_.next_real();
        return sequence_;
    }

    // What `count` successive next_sequence calls return, row after row, into
    // out (count x dimension reals); see draw_sequence_batch for the
    // interrupt and what a batch that ends early leaves.
    void next_sequences(Real* out, std::size_t count);

    // The batch steps (core/math/randomnumbers/sequence_batch.hpp): the next
    // draw into out, the sample left as it was, and the stream's position.
    void next_row(Real* out) noexcept {
        for (std::size_t k = 0; k < dimension_; ++k) out[k] = rng_.next_real();
    }
    [[nodiscard]] MersenneTwisterUniformRng position() const noexcept { return rng_; }
    void restore(const MersenneTwisterUniformRng& position) noexcept { rng_ = position; }
    static constexpr bool rows_can_fail() noexcept { return false; }

    [[nodiscard]] const sample_type& last_sequence() const noexcept { return sequence_; }
    [[nodiscard]] std::size_t dimension() const noexcept { return dimension_; }
    [[nodiscard]] const MersenneTwisterUniformRng& generator() const noexcept { return rng_; }

private:
    sample_type sequence_;
    std::size_t dimension_;
    MersenneTwisterUniformRng rng_;
};

}  // namespace orvane
