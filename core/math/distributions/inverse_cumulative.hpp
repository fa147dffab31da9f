// The two inverse-cumulative interfaces that the sequence generators are
// generic over: an infallible one (evaluate) and a fallible one (try_evaluate,
// which throws CoreError).
#pragma once

#include <concepts>

#include "core/types.hpp"

namespace orvane {

template <class IC>
concept InverseCumulative = requires(const IC& ic, Real u) {
    { ic.evaluate(u) } -> std::convertible_to<Real>;
};

template <class IC>
concept FallibleInverseCumulative = requires(const IC& ic, Real u) {
    { ic.try_evaluate(u) } -> std::convertible_to<Real>;
};

}  // namespace orvane
