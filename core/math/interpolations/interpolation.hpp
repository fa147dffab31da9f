// What every one-dimensional interpolation shares: the selector and
// evaluation interfaces (static, as concepts), the segment search, the range
// check with its extrapolation flag, and the node checks.
//
// Curves and surfaces are generic over a selector (Linear, LogLinear, Cubic,
// BackwardFlat, ConvexMonotone) that builds its scheme's interpolation from
// nodes; evaluation is a direct call into the scheme, never a virtual one.
#pragma once

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "core/error.hpp"
#include "core/types.hpp"

namespace orvane {

// A built one-dimensional interpolation: value(x) throws CoreError on a refused x.
template <class I>
concept Interpolation = requires(const I& i, Real x) {
    { i.value(x) } -> std::convertible_to<Real>;
};

// A selector: builds its scheme's interpolation from node abscissas and ordinates.
template <class S>
concept Interpolator = requires(const S& s, std::span<const Real> x, std::span<const Real> y) {
    { s.interpolate(x, y) } -> Interpolation;
};

// The interpolation type a selector builds, for holders generic over the selector.
template <Interpolator S>
using InterpolationOf = decltype(std::declval<const S&>().interpolate(std::span<const Real>{}, std::span<const Real>{}));

namespace interpolation_detail {

// Segment search over n >= 2 nodes: the largest i in 0 .. n-2 with x[i] <= q,
// 0 left of x[0], n-2 right of x[n-1]. Branch-free so that evaluation stays a
// fixed handful of instructions per halving. The last segment is tested
// first: a bootstrap reads its curve mostly there, beside the node it solves.
[[nodiscard]] inline std::size_t locate(const Real* x, std::size_t n, Real q) noexcept {
    if (x[n - 2] <= q) return n - 2;
    const Real* base = x;
    std::size_t len = n - 1;
    while (len > 1) {
        const std::size_t half = len / 2;
        base = (base[half] <= q) ? base + half : base;
        len -= half;
    }
    return static_cast<std::size_t>(base - x);
}

[[nodiscard]] inline std::size_t locate(std::span<const Real> x, Real q) noexcept {
    return locate(x.data(), x.size(), q);
}

// The slow half of the range check: NaN is refused always, anything else
// outside [x_min, x_max] unless extrapolation is allowed. The refusal is
// located at `file`:`line`, in the scheme that asked.
void check_outside(Real x, Real x_min, Real x_max, bool allow_extrapolation, const char* file, std::uint32_t line);

// The range check shared by every one-dimensional scheme; inside the range it
// costs two comparisons.
inline void check_range(Real x, Real x_min, Real x_max, bool allow_extrapolation, const char* file,
                        std::uint32_t line) {
    if (x >= x_min && x <= x_max) [[likely]]
        return;
    check_outside(x, x_min, x_max, allow_extrapolation, file, line);
}

}  // namespace interpolation_detail

}  // namespace orvane

// The range check of a scheme's evaluation, located in that scheme's source.
#define ORV_CHECK_INTERPOLATION_RANGE(x, x_min, x_max, allow_extrapolation)                              \
    ::orvane::interpolation_detail::check_range((x), (x_min), (x_max), (allow_extrapolation), __FILE__, \
                                                static_cast<std::uint32_t>(__LINE__))

// The node checks every scheme runs after its own length and count checks:
// finite abscissas, finite ordinates, strictly increasing abscissas. A macro
// so that a failure is located in the scheme that detected it.
#define ORV_CHECK_INTERPOLATION_NODES(xs, ys)                                        \
    do {                                                                             \
        for (const ::orvane::Real v_ : (xs))                                         \
            ORV_REQUIRE(std::isfinite(v_), "x values must be finite, got {}", v_);  \
        for (const ::orvane::Real v_ : (ys))                                         \
            ORV_REQUIRE(std::isfinite(v_), "y values must be finite, got {}", v_);  \
        for (std::size_t i_ = 1; i_ < (xs).size(); ++i_)                             \
            ORV_REQUIRE((xs)[i_ - 1] < (xs)[i_], "x values must be strictly increasing"); \
    } while (false)
