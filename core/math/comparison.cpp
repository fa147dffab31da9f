#include "core/math/comparison.hpp"

namespace orvane {

namespace {

// Shared steps of close and close_enough; `both` selects which test applies.
bool closeness(Real a, Real b, unsigned n, bool both) {
    if (a == b) return true;
    if (!std::isfinite(a) || !std::isfinite(b)) return false;
    const Real diff = std::fabs(a - b);
    const Real tolerance = static_cast<Real>(n) * EPSILON;
    if (a == 0.0 || b == 0.0) return diff < tolerance * tolerance;
    // multiply, never divide: no overflow or underflow of a ratio
    const bool within_a = diff <= std::fabs(a) * tolerance;
    const bool within_b = diff <= std::fabs(b) * tolerance;
    return both ? (within_a && within_b) : (within_a || within_b);
}

}  // namespace

bool close(Real a, Real b, unsigned n) { return closeness(a, b, n, true); }
bool close_enough(Real a, Real b, unsigned n) { return closeness(a, b, n, false); }

}  // namespace orvane
