/*
 * Computes the factor column by column: each entry of S loses the contribution of the columns
 * already finished, and the diagonal pivot then scales the rest of its column.
 */
#include "core/math/matrixutilities/cholesky_decomposition.hpp"

#include <cmath>

#include "core/math/comparison.hpp"
#include "support/assert.hpp"

namespace orvane {

Matrix cholesky_decomposition(const Matrix& s, bool flexible) {
    ORV_ASSERT(s.rows() == s.columns(), "input matrix is not a square matrix");
    const std::size_t n = s.rows();
    Matrix l = Matrix::with_size(n, n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i; j < n; ++j) {
            Real sum = s(i, j);
            // For S = {{4, 2}, {2, 5}}, column 0 is (2, 1); the last pivot is then 5 - 1 * 1 = 4,
            // so l(1, 1) = 2.
            for (std::size_t k = 0; k < i; ++k) sum -= l(i, k) * l(j, k);
            if (j == i) {
                ORV_ASSERT(flexible || sum > 0.0, "input matrix is not positive definite");
                // fmax ignores a NaN sum, which gives 0
                l(i, i) = std::sqrt(std::fmax(sum, 0.0));
            } else {
                l(j, i) = close_enough(l(i, i), 0.0) ? 0.0 : sum / l(i, i);
            }
        }
    }
    return l;
}

}  // namespace orvane
