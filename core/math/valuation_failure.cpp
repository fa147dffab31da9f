/*
 * Stores the latest failed valuation, overwriting any earlier one, and formats it as an error only
 * when asked.
 */
#include "core/math/valuation_failure.hpp"

namespace orvane {

Real ValuationFailure::keep(Real x, const CoreError& e) {
    failed_ = true;
    x_ = x;
    reason_ = e.message();
    return std::numeric_limits<Real>::quiet_NaN();
}

CoreError ValuationFailure::error() const {
    return ORV_ERROR_AT(search_, "valuation at {} {} failed: {}", trial_, x_, reason_);
}

void ValuationFailure::raise() const { throw error(); }

}  // namespace orvane
