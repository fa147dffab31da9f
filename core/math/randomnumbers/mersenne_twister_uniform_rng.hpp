// The MT19937 generator behind every pseudo-random number of the library.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/types.hpp"

namespace orvane {

// Matsumoto and Nishimura's MT19937 (ACM TOMACS 8, 1998). A plain value:
// copying it copies the whole stream position, so a copy continues
// independently with the same outputs.
class MersenneTwisterUniformRng {
public:
    static constexpr std::size_t N = 624;

    // A seed of 0 asks the process-wide seed generator for one.
    explicit MersenneTwisterUniformRng(std::uint32_t seed = 0);

    // The reference array initialisation; fails with "empty seed array".
    [[nodiscard]] static MersenneTwisterUniformRng from_seeds(std::span<const std::uint32_t> seeds);

    // The single-seed initialisation with the seed used as given (0 included),
    // for generators that must not consult the seed generator.
    [[nodiscard]] static MersenneTwisterUniformRng from_literal_seed(std::uint32_t seed) noexcept;

    [[nodiscard]] std::uint32_t next_u32() noexcept {
        if (position_ == N) [[unlikely]]
            regenerate();
        std::uint32_t y = state_[position_++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        return y;
    }

    // (u + 0.5) * 2^-32: strictly inside (0, 1), from 2^-33 to 1 - 2^-33.
    [[nodiscard]] Real next_real() noexcept { return (static_cast<Real>(next_u32()) + 0.5) * 0x1p-32; }

    friend bool operator==(const MersenneTwisterUniformRng&, const MersenneTwisterUniformRng&) = default;

private:
    struct Literal {};
    MersenneTwisterUniformRng(Literal, std::uint32_t seed) noexcept;
    void seed_single(std::uint32_t seed) noexcept;
    void regenerate() noexcept;

    std::array<std::uint32_t, N> state_;
    std::uint32_t position_ = N;
};

}  // namespace orvane
