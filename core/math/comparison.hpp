// Floating-point closeness, total order and saturating conversion: the
// library's one notion of numerical equality and of ordering reals.
#pragma once

#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

#include "core/types.hpp"

namespace orvane {

// a and b agree to n*eps relative to both of them (absolute (n*eps)^2 against zero).
[[nodiscard]] bool close(Real a, Real b, unsigned n);
// a and b agree to n*eps relative to at least one of them.
[[nodiscard]] bool close_enough(Real a, Real b, unsigned n);

[[nodiscard]] inline bool close(Real a, Real b) { return close(a, b, 42); }
[[nodiscard]] inline bool close_enough(Real a, Real b) { return close_enough(a, b, 42); }

// IEEE-754 totalOrder: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN.
// Returns -1, 0 or 1.
[[nodiscard]] inline int total_cmp(Real a, Real b) noexcept {
    auto key = [](Real x) {
        auto bits = std::bit_cast<std::int64_t>(x);
        // flip the magnitude bits of negatives so that integer order is total order
        bits ^= static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
        return bits;
    };
    const auto ka = key(a);
    const auto kb = key(b);
    return (ka > kb) - (ka < kb);
}

// Float to integer, saturating at the integer's range; NaN gives 0.
template <std::integral I>
[[nodiscard]] I saturating_cast(Real x) noexcept {
    if (std::isnan(x)) return 0;
    constexpr auto lo = std::numeric_limits<I>::min();
    constexpr auto hi = std::numeric_limits<I>::max();
    if (x <= static_cast<Real>(lo)) return lo;
    if (x >= static_cast<Real>(hi)) return hi;
    return static_cast<I>(x);
}

}  // namespace orvane
