// The logarithm of the gamma function.
#pragma once

#include "core/types.hpp"

namespace orvane {

// ln Gamma(x) for finite x > 0 by Lanczos' approximation with g = 5 and six
// terms (Numerical Recipes, 2nd ed., gammln). Fails with a CoreError otherwise.
[[nodiscard]] Real log_gamma(Real x);

}  // namespace orvane
