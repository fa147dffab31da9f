// Numeric constants shared across the core library.
#pragma once

#include <limits>

namespace orvane {

using Real = double;

// The "null" real: engines write it for values they cannot give, optimizers
// and bootstraps read it as "no bound". It is the largest single-precision value.
inline constexpr Real NULL_REAL = 3.4028234663852886e38;
inline constexpr Real MAX_REAL = 1.7976931348623157e308;
inline constexpr Real EPSILON = std::numeric_limits<Real>::epsilon();

}  // namespace orvane
