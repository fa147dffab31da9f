// Cholesky factor of a symmetric positive (semi-)definite matrix.
#pragma once

#include "core/math/matrix.hpp"

namespace orvane {

// The lower-triangular L with L * L^T = S, reading only the upper triangle of
// S. S must be square (fatal "input matrix is not a square matrix"); unless
// flexible, every diagonal pivot must be > 0 (fatal "input matrix is not
// positive definite"). With flexible, semi-definite input gives zero columns.
[[nodiscard]] Matrix cholesky_decomposition(const Matrix& s, bool flexible = false);

}  // namespace orvane
