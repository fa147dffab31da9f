/*
 * Builds an equally spaced grid and fills its spacings directly from the common step, without
 * calling compute_spacings.
 */
#include "core/methods/finitedifferences/meshers/uniform_1d_mesher.hpp"

#include "core/error.hpp"
#include "support/assert.hpp"

namespace orvane {

Fdm1dMesher uniform_1d_mesher(std::size_t size, Real start, Real end) {
    ORV_REQUIRE(start < end, "end must be larger than start");
    ORV_ASSERT(size > 0, "a mesher needs at least one point");
    // For size 1 this is infinite, but both spacing entries are then overwritten with null and the
    // single point is end.
    const Real h = (end - start) / static_cast<Real>(size - 1);
    Fdm1dMesher mesher;
    mesher.locations.resize(size);
    mesher.dplus.assign(size, h);
    mesher.dminus.assign(size, h);
    for (std::size_t i = 0; i + 1 < size; ++i) mesher.locations[i] = start + h * static_cast<Real>(i);
    // Assigned directly, since start + h * (size - 1) can miss end by rounding.
    mesher.locations[size - 1] = end;
    mesher.dplus[size - 1] = NULL_REAL;
    mesher.dminus[0] = NULL_REAL;
    return mesher;
}

}  // namespace orvane
