/*
 * Turns a derived curve's continuous zero yield into the discount factor that discount() checks.
 */
#include "core/termstructures/yield/zero_yield_structure.hpp"

#include <cmath>

namespace orvane {

Real ZeroYieldStructure::discount_impl(Real t) const {
    if (t == 0.0) return 1.0;
    const Real z = zero_yield_impl(t);
    return std::exp(-z * t);
}

}  // namespace orvane
