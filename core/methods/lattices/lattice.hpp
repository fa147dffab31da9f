// Lattice: the numerical method a discretized asset is laid on. It places the
// asset at a time of its grid, rolls its values back in time (running the
// asset's adjustments at the levels in between) and values it at time 0.
#pragma once

#include <vector>

#include "core/math/time_grid.hpp"
#include "core/types.hpp"

namespace orvane {

class DiscretizedAsset;

class Lattice {
public:
    virtual ~Lattice() = default;

    [[nodiscard]] virtual const TimeGrid& time_grid() const = 0;
    // Sets the asset's time to t (a grid time) and resets it to that level's size.
    virtual void initialize(DiscretizedAsset& asset, Real t) = 0;
    // partial_rollback, then the asset's adjustments at `to`.
    virtual void rollback(DiscretizedAsset& asset, Real to) = 0;
    // Rolls the asset back to `to`, adjusting it at every level on the way
    // but not at `to` itself.
    virtual void partial_rollback(DiscretizedAsset& asset, Real to) = 0;
    // The asset's value at time 0: its values weighted by the state prices
    // of its current level.
    [[nodiscard]] virtual Real present_value(const DiscretizedAsset& asset) = 0;
    // The state variable at the nodes of the level at t.
    [[nodiscard]] virtual std::vector<Real> grid(Real t) const = 0;

protected:
    Lattice() = default;
    Lattice(const Lattice&) = default;
    Lattice& operator=(const Lattice&) = default;
};

}  // namespace orvane
