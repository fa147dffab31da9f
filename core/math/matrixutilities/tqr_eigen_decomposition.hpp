// Eigenvalues and eigenvectors of a symmetric tridiagonal matrix by
// implicitly shifted QR sweeps (Golub and Van Loan, Matrix Computations,
// sec. 8.3).
#pragma once

#include <cstddef>

#include "core/math/array.hpp"
#include "core/math/matrix.hpp"

namespace orvane {

// How much of the eigenvector matrix is computed.
enum class EigenvectorRows {
    AllRows = 0,       // n rows: complete eigenvectors
    NoRows = 1,        // 0 rows: eigenvalues only
    FirstRowOnly = 2,  // 1 row: the first component of every eigenvector
};

// The shift applied in each QR sweep.
enum class TqrShift {
    Unshifted = 0,
    // the closest eigenvalue of the trailing 2x2 block, times 1.25 when the
    // block ends at the last row
    Overrelaxed = 1,
    ClosestEigenvalue = 2,  // the closest eigenvalue of the trailing 2x2 block
};

class TqrEigenDecomposition {
public:
    // diagonal: n >= 1 elements (fatal "null diagonal given"); subdiagonal:
    // n - 1 elements, element i coupling rows i and i + 1 (fatal "wrong dimensions").
    TqrEigenDecomposition(const Array& diagonal, const Array& subdiagonal,
                          EigenvectorRows rows = EigenvectorRows::AllRows,
                          TqrShift shift = TqrShift::Overrelaxed);

    // non-increasing
    [[nodiscard]] const Array& eigenvalues() const noexcept { return d_; }
    // column i belongs to eigenvalue i and has a non-negative first component
    [[nodiscard]] const Matrix& eigenvectors() const noexcept { return ev_; }
    [[nodiscard]] std::size_t iterations() const noexcept { return iter_; }

private:
    Array d_;
    Matrix ev_;
    std::size_t iter_ = 0;
};

}  // namespace orvane
