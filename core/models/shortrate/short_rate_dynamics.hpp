// ShortRateDynamics: how the state variable x of a short-rate tree maps to
// the short rate r, and the stochastic process that x follows.
#pragma once

#include <memory>
#include <span>

#include "core/processes/stochastic_process.hpp"
#include "core/types.hpp"

namespace orvane {

class ShortRateDynamics {
public:
    virtual ~ShortRateDynamics() = default;

    // The state variable of the short rate r at t.
    [[nodiscard]] virtual Real variable(Real t, Real r) const = 0;
    // The short rate of the state x at t.
    [[nodiscard]] virtual Real short_rate(Real t, Real x) const = 0;
    // short_rate(t, x) for every x, in place: a tree level at once.
    virtual void short_rates(Real t, std::span<Real> x) const {
        for (Real& v : x) v = short_rate(t, v);
    }
    // The process of x (shared, never null).
    [[nodiscard]] virtual std::shared_ptr<StochasticProcess1D> process() const = 0;

protected:
    ShortRateDynamics() = default;
    ShortRateDynamics(const ShortRateDynamics&) = default;
    ShortRateDynamics& operator=(const ShortRateDynamics&) = default;
};

}  // namespace orvane
