// The exponential, sine and cosine integrals of a complex argument.
#pragma once

#include <complex>

#include "core/types.hpp"

namespace orvane {

// Ei(z) with a branch accumulator acc added to the imaginary part; CoreError
// for Re z >= ln(MAX_REAL) or NaN, or a series that does not converge.
[[nodiscard]] std::complex<Real> ei_with_acc(std::complex<Real> z, Real acc);
// Ci(z) = (Ei(iz) + Ei(-iz))/2 on the principal branch.
[[nodiscard]] std::complex<Real> ci_complex(std::complex<Real> z);
// Si(z) = (Ei(iz) - Ei(-iz))/(2i) on the principal branch.
[[nodiscard]] std::complex<Real> si_complex(std::complex<Real> z);

}  // namespace orvane
