/*
 * Keeps the two failing exits of the Simpson loop out of the template, which is instantiated for
 * each integrand type.
 */
#include "core/math/integrals/simpson_integral.hpp"

#include "core/error.hpp"

namespace orvane {

namespace simpson_detail {

void fail_not_converged(std::size_t max_iterations) {
    ORV_FAIL("Simpson integration did not converge within {} iterations", max_iterations);
}

void fail_grid_overflow() { ORV_FAIL("Simpson integration did not converge before the grid overflowed"); }

}  // namespace simpson_detail

}  // namespace orvane
