// BootstrapTraits: what a bootstrapped quantity (discount factor, zero rate,
// hazard rate, inflation rate, volatility, ...) tells the bootstraps: where
// the search for node i starts and what its first bracket is, given the node
// times, the node values and whether those values are an earlier solution;
// the pass limit of the convergence loop; and how a value is written into
// node i (some families keep node 0 equal to node 1).
//
// Traits are stateless types with static members; the value every node starts
// from is the curve's (`initial_value`), by default the traits' start value.
#pragma once

#include <cmath>
#include <concepts>
#include <cstddef>
#include <limits>
#include <span>

#include "core/math/interpolations/backward_flat_interpolation.hpp"
#include "core/math/interpolations/convex_monotone_interpolation.hpp"
#include "core/math/interpolations/cubic_interpolation.hpp"
#include "core/math/interpolations/linear_interpolation.hpp"
#include "core/math/interpolations/log_linear_interpolation.hpp"
#include "core/types.hpp"

namespace orvane {

template <class T>
concept BootstrapTraits = requires(std::size_t i, std::span<const Real> times, std::span<const Real> data,
                                   std::span<Real> nodes, bool valid_data, Real x) {
    { T::guess(i, times, data, valid_data) } -> std::convertible_to<Real>;
    { T::min_value_after(i, times, data, valid_data) } -> std::convertible_to<Real>;
    { T::max_value_after(i, times, data, valid_data) } -> std::convertible_to<Real>;
    { T::pass_limit } -> std::convertible_to<std::size_t>;
    T::store_node(nodes, i, x);
};

// What a bootstrap needs to know of an interpolation scheme: the nodes it
// requires and whether moving one node moves the curve elsewhere (then the
// bootstrap repeats its passes until the nodes settle).
template <class I>
struct BootstrapInterpolation;

template <>
struct BootstrapInterpolation<Linear> {
    static constexpr std::size_t required_points = 2;
    static constexpr bool global = false;
};
template <>
struct BootstrapInterpolation<LogLinear> {
    static constexpr std::size_t required_points = 2;
    static constexpr bool global = false;
};
template <>
struct BootstrapInterpolation<BackwardFlat> {
    static constexpr std::size_t required_points = 1;
    static constexpr bool global = false;
};
template <>
struct BootstrapInterpolation<Cubic> {
    static constexpr std::size_t required_points = 2;
    static constexpr bool global = true;
};
template <>
struct BootstrapInterpolation<ConvexMonotone> {
    static constexpr std::size_t required_points = 2;
    static constexpr bool global = true;
};

namespace bootstrap_traits_detail {

// The smallest and largest node values, NaN skipped; +inf and -inf when none.
[[nodiscard]] inline Real smallest(std::span<const Real> data) noexcept {
    Real m = std::numeric_limits<Real>::infinity();
    for (const Real v : data) m = std::fmin(m, v);
    return m;
}
[[nodiscard]] inline Real largest(std::span<const Real> data) noexcept {
    Real m = -std::numeric_limits<Real>::infinity();
    for (const Real v : data) m = std::fmax(m, v);
    return m;
}

}  // namespace bootstrap_traits_detail

}  // namespace orvane
