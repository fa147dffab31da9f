// The error function.
#pragma once

#include "core/types.hpp"

namespace orvane {

// erf(x) by the piecewise rational approximations of fdlibm's s_erf.c, with
// its intervals and coefficient tables. Total: NaN passes through, erf(+-inf)
// = +-1, and |x| >= 6 gives +-0.9999999999999998 (1 - 2^-52, not 1).
[[nodiscard]] Real erf(Real x);

}  // namespace orvane
