/*
 * Rejects NaN and infinite bounds outside the template, so integrate() carries only a call.
 */
#include "core/math/integrals/integrator.hpp"

#include <cmath>

#include "core/error.hpp"

namespace orvane {

namespace integrator_detail {

void check_bounds(Real a, Real b) {
    ORV_REQUIRE(std::isfinite(a) && std::isfinite(b), "integration bounds must be finite, got [{}, {}]", a, b);
}

}  // namespace integrator_detail

}  // namespace orvane
