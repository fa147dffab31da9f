// PathPricer: the functional that values one simulated path (a Path or a
// MultiPath) for the Monte Carlo model. It has no error channel: a pricer that
// meets an invalid state returns NaN, which the sample accumulator refuses,
// or records the error in a cell of its own for its engine to read.
//
// `price` is const because the pricer is shared between the simulation and
// its engine: a pricer with state keeps it in cells.
#pragma once

#include <concepts>

#include "core/types.hpp"

namespace orvane {

template <class PathType>
class PathPricer {
public:
    using path_type = PathType;

    virtual ~PathPricer() = default;
    [[nodiscard]] virtual Real price(const PathType& path) const = 0;

protected:
    PathPricer() = default;
    PathPricer(const PathPricer&) = default;
    PathPricer& operator=(const PathPricer&) = default;
};

// Anything that prices a path of type PathType: the interface above or a
// concrete pricer, which the Monte Carlo model then calls without a virtual
// dispatch.
template <class P, class PathType>
concept PathPricerOf = requires(const P& pricer, const PathType& path) {
    { pricer.price(path) } -> std::convertible_to<Real>;
};

}  // namespace orvane
