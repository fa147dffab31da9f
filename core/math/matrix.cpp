/*
 * Builds matrices and computes with them in row-major storage. with_size sizes that storage and is
 * where transpose, zero_matrices and the matrix product get theirs, so their results start at 0.0
 * and share one overflow check. The transpose and product loops index the storage directly and
 * rely on it holding exactly rows times columns elements, while column goes through the checked
 * element access.
 */
#include "core/math/matrix.hpp"

#include "support/assert.hpp"
#include "support/format.hpp"

namespace orvane {

namespace matrix_detail {

// The element count, refused before any allocation when it overflows.
std::size_t checked_element_count(std::size_t rows, std::size_t columns) {
    std::size_t count = 0;
    // On overflow the builtin still stores the wrapped product. With a 64-bit size_t, 2^32 x 2^32
    // would wrap to 0 and leave a huge shape over empty storage.
    ORV_ASSERT(!__builtin_mul_overflow(rows, columns, &count), "matrix dimensions {}x{} overflow", rows,
               columns);
    return count;
}

}  // namespace matrix_detail

Matrix Matrix::with_size(std::size_t rows, std::size_t columns) {
    Matrix m;
    m.data_.assign(matrix_detail::checked_element_count(rows, columns), 0.0);
    m.rows_ = rows;
    m.columns_ = columns;
    return m;
}

void Matrix::index_out_of_bounds(std::size_t i, std::size_t j) const {
    fatal(fmt("matrix index ({}, {}) out of bounds for a {}x{} matrix", i, j, rows_, columns_));
}

std::span<const Real> Matrix::row(std::size_t i) const {
    ORV_ASSERT(i < rows_, "row index {} out of bounds for {} rows", i, rows_);
    // The view points into data_, so it must not outlive the matrix. With zero columns it is
    // empty.
    return std::span<const Real>(data_).subspan(i * columns_, columns_);
}

std::vector<std::vector<Real>> Matrix::to_rows() const {
    std::vector<std::vector<Real>> result;
    result.reserve(rows_);
    for (std::size_t i = 0; i < rows_; ++i) {
        const auto r = row(i);
        result.emplace_back(r.begin(), r.end());
    }
    return result;
}

Array Matrix::column(std::size_t j, std::size_t first_row, std::size_t end_row) const {
    // An empty or reversed range gives an empty array; without the test, the unsigned subtraction
    // would wrap to a huge size.
    Array result = Array::with_size(end_row > first_row ? end_row - first_row : 0);
    for (std::size_t i = first_row; i < end_row; ++i) result[i - first_row] = (*this)(i, j);
    return result;
}

Matrix Matrix::transpose() const {
    Matrix t = with_size(columns_, rows_);
    for (std::size_t i = 0; i < rows_; ++i)
        for (std::size_t j = 0; j < columns_; ++j) t.data_[j * rows_ + i] = data_[i * columns_ + j];
    return t;
}

std::vector<Matrix> zero_matrices(std::size_t count, std::size_t rows, std::size_t columns) {
    return std::vector<Matrix>(count, Matrix::with_size(rows, columns));
}

Matrix operator*(const Matrix& m, Real scalar) {
    Matrix result = m;
    for (Real& x : result.data()) x *= scalar;
    return result;
}

Matrix operator*(const Matrix& a, const Matrix& b) {
    ORV_ASSERT(a.columns() == b.rows(), "matrix product shape mismatch");
    const std::size_t r = a.rows();
    const std::size_t q = a.columns();
    const std::size_t c = b.columns();
    Matrix product = Matrix::with_size(r, c);
    const auto lhs = a.data();
    const auto rhs = b.data();
    const auto out = product.data();
    for (std::size_t i = 0; i < r; ++i) {
        // With p outside j, both rhs and out are walked along contiguous rows, and each output
        // element still receives its terms in increasing p.
        for (std::size_t p = 0; p < q; ++p) {
            const Real aip = lhs[i * q + p];
            for (std::size_t j = 0; j < c; ++j) {
                const Real term = aip * rhs[p * c + j];
                out[i * c + j] = out[i * c + j] + term;
            }
        }
    }
    return product;
}

}  // namespace orvane
