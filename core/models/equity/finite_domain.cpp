/*
 * Checks an array element by element, an empty one passing; with positive_ set, the lower bound 0
 * is itself refused by test.
 */
#include "core/models/equity/finite_domain.hpp"

#include <cmath>

namespace orvane {

bool FiniteDomain::test(const Array& values) const {
    for (const Real v : values) {
        if (!std::isfinite(v)) return false;
        if (positive_ && !(v > 0.0)) return false;
    }
    return true;
}

Array FiniteDomain::lower_bound(const Array& values) const {
    return Array::filled(values.size(), positive_ ? 0.0 : -MAX_REAL);
}

}  // namespace orvane
