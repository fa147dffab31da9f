/*
 * Fills the 624-word state from one seed or several, and renews it in place whenever next_u32 has
 * used it up. Each way of seeding leaves position_ at N, so the first draw regenerates before
 * reading a word.
 */
#include "core/math/randomnumbers/mersenne_twister_uniform_rng.hpp"

#include <algorithm>

#include "core/error.hpp"
#include "core/math/randomnumbers/seed_generator.hpp"

namespace orvane {

namespace {

constexpr std::size_t M = 397;
constexpr std::uint32_t UPPER_MASK = 0x80000000u;
constexpr std::uint32_t LOWER_MASK = 0x7FFFFFFFu;
constexpr std::uint32_t MATRIX_A = 0x9908B0DFu;

inline std::uint32_t twist(std::uint32_t current, std::uint32_t next, std::uint32_t far) noexcept {
    // Joins the top bit of one word to the low 31 bits of the next; MATRIX_A is mixed in when that
    // joined word is odd.
    const std::uint32_t y = (current & UPPER_MASK) | (next & LOWER_MASK);
    return far ^ (y >> 1) ^ ((y & 1u) ? MATRIX_A : 0u);
}

}  // namespace

MersenneTwisterUniformRng::MersenneTwisterUniformRng(std::uint32_t seed) {
    seed_single(seed == 0 ? seedgenerator::get() : seed);
}

MersenneTwisterUniformRng::MersenneTwisterUniformRng(Literal, std::uint32_t seed) noexcept { seed_single(seed); }

MersenneTwisterUniformRng MersenneTwisterUniformRng::from_literal_seed(std::uint32_t seed) noexcept {
    return MersenneTwisterUniformRng(Literal{}, seed);
}

void MersenneTwisterUniformRng::seed_single(std::uint32_t seed) noexcept {
    state_[0] = seed;
    for (std::uint32_t i = 1; i < N; ++i) {
        const std::uint32_t prev = state_[i - 1];
        // Unsigned arithmetic wraps modulo 2^32. Adding i keeps a literal seed of 0 from giving an
        // all-zero state: state_[1] becomes 1.
        state_[i] = 1812433253u * (prev ^ (prev >> 30)) + i;
    }
    position_ = N;
}

MersenneTwisterUniformRng MersenneTwisterUniformRng::from_seeds(std::span<const std::uint32_t> seeds) {
    ORV_REQUIRE(!seeds.empty(), "empty seed array");
    MersenneTwisterUniformRng rng(Literal{}, 19650218u);
    auto& mt = rng.state_;
    const std::size_t length = seeds.size();
    std::size_t i = 1;
    std::size_t j = 0;
    // The longer of the two lengths, so that each seed is used and each word is mixed; two seeds
    // are used 312 times each.
    for (std::size_t k = std::max(N, length); k > 0; --k) {
        const std::uint32_t prev = mt[i - 1];
        mt[i] = (mt[i] ^ ((prev ^ (prev >> 30)) * 1664525u)) + seeds[j] + static_cast<std::uint32_t>(j);
        ++i;
        ++j;
        if (i >= N) {
            // Index 0 takes the last word so that mt[i - 1] carries the chain on when i restarts
            // at 1.
            mt[0] = mt[N - 1];
            i = 1;
        }
        if (j >= length) j = 0;
    }
    for (std::size_t k = N - 1; k > 0; --k) {
        const std::uint32_t prev = mt[i - 1];
        mt[i] = (mt[i] ^ ((prev ^ (prev >> 30)) * 1566083941u)) - static_cast<std::uint32_t>(i);
        ++i;
        if (i >= N) {
            mt[0] = mt[N - 1];
            i = 1;
        }
    }
    // Guarantees a nonzero state; from all zeros the recurrence would yield zeros for ever.
    mt[0] = 0x80000000u;
    rng.position_ = N;
    return rng;
}

// The in-place pass of the reference: from k = 227 on, the word at k + 397
// (mod 624) has already been regenerated in this pass. Split in three loops
// to keep the modulo out of the body.
void MersenneTwisterUniformRng::regenerate() noexcept {
    auto& mt = state_;
    std::size_t k = 0;
    for (; k < N - M; ++k) mt[k] = twist(mt[k], mt[k + 1], mt[k + M]);
    // k + M is at least N here, so the unsigned index cannot wrap: k = 227 reads word 0.
    for (; k < N - 1; ++k) mt[k] = twist(mt[k], mt[k + 1], mt[k + M - N]);
    mt[N - 1] = twist(mt[N - 1], mt[0], mt[M - 1]);
    position_ = 0;
}

}  // namespace orvane
