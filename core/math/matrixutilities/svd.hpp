// Singular value decomposition by the Golub-Kahan-Reinsch method (Golub and
// Van Loan, Matrix Computations, sec. 8.6): Householder bidiagonalisation,
// then implicitly shifted QR sweeps on the bidiagonal.
#pragma once

#include <cstddef>
#include <span>

#include "core/math/array.hpp"
#include "core/math/matrix.hpp"

namespace orvane {

class Svd {
public:
    // M must have at least one row and one column (fatal "null matrix given").
    // With the accessors below M = U * diag(s) * V^T for every shape of M.
    // A large decomposition polls the interrupt hook as it goes and lets
    // whatever the hook throws pass.
    explicit Svd(const Matrix& m);
    // The same on row-major data of rows x columns values, without first
    // copying it into a Matrix.
    Svd(std::span<const Real> data, std::size_t rows, std::size_t columns);

    // rows(M) x min(rows, columns): the left singular vectors, one per column
    [[nodiscard]] const Matrix& u() const noexcept { return transposed_ ? v_ : u_; }
    // columns(M) x min(rows, columns): the right singular vectors, one per column
    [[nodiscard]] const Matrix& v() const noexcept { return transposed_ ? u_ : v_; }
    // non-negative, non-increasing
    [[nodiscard]] const Array& singular_values() const noexcept { return s_; }

private:
    // the decomposition of a row-major m x n source, m >= n
    void decompose(std::span<const Real> src, std::size_t m, std::size_t n);

    Matrix u_;
    Matrix v_;
    Array s_;
    std::size_t m_ = 0;
    std::size_t n_ = 0;
    bool transposed_ = false;
};

}  // namespace orvane
