#include "core/math/interpolations/interpolation.hpp"

namespace orvane {

namespace interpolation_detail {

void check_outside(Real x, Real x_min, Real x_max, bool allow_extrapolation) {
    ORV_REQUIRE(!std::isnan(x), "interpolation cannot be evaluated at NaN");
    if (allow_extrapolation || (x_min <= x && x <= x_max)) return;
    ORV_FAIL("interpolation range is [{}, {}]: extrapolation at {} not allowed", x_min, x_max, x);
}

}  // namespace interpolation_detail

}  // namespace orvane
