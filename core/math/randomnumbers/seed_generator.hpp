// The process-wide source of seeds for generators given the seed 0.
#pragma once

#include <cstdint>

#include "core/math/randomnumbers/mersenne_twister_uniform_rng.hpp"

namespace orvane::seedgenerator {

// The next output of the process-wide generator, seeded once from the
// system clock on first use. Safe from any thread: each call takes the lock
// for exactly one draw.
[[nodiscard]] std::uint32_t get();

// Builds the process-wide generator from the clock; fails with "system clock
// is set before the Unix epoch". Run once, by get().
[[nodiscard]] MersenneTwisterUniformRng initialize();

// The set-up of initialize() from a given first seed (the clock's seconds).
[[nodiscard]] MersenneTwisterUniformRng initialize_from(std::uint32_t first_seed) noexcept;

// The seed that the set-up uses in place of a zero first or second seed: it
// must not ask the seed generator it is building.
inline constexpr std::uint32_t ZERO_SEED_FALLBACK = 5489u;

}  // namespace orvane::seedgenerator
