// Matrix: the dense row-major matrix of reals of the numerical toolkit.
// Element (i, j) is element i * columns + j of the storage. A plain value:
// copies are deep, arithmetic returns fresh matrices. Shape violations are
// programming errors of the caller and fail with FatalError.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "core/math/array.hpp"
#include "core/types.hpp"

namespace orvane {

class Matrix {
public:
    // 0 x 0
    Matrix() = default;

    // rows x columns, all 0.0
    [[nodiscard]] static Matrix with_size(std::size_t rows, std::size_t columns);

    [[nodiscard]] std::size_t rows() const noexcept { return rows_; }
    [[nodiscard]] std::size_t columns() const noexcept { return columns_; }

    // Both indices are checked against the shape, not only the element count.
    [[nodiscard]] Real& operator()(std::size_t i, std::size_t j) {
        check_index(i, j);
        return data_[i * columns_ + j];
    }
    [[nodiscard]] Real operator()(std::size_t i, std::size_t j) const {
        check_index(i, j);
        return data_[i * columns_ + j];
    }

    // The columns() elements of row i.
    [[nodiscard]] std::span<const Real> row(std::size_t i) const;
    // Every row as an independent copy, in row order.
    [[nodiscard]] std::vector<std::vector<Real>> to_rows() const;
    // Elements (i, j) for first_row <= i < end_row.
    [[nodiscard]] Array column(std::size_t j, std::size_t first_row, std::size_t end_row) const;

    [[nodiscard]] Matrix transpose() const;

    // The row-major storage.
    [[nodiscard]] std::span<Real> data() noexcept { return data_; }
    [[nodiscard]] std::span<const Real> data() const noexcept { return data_; }

    friend bool operator==(const Matrix&, const Matrix&) = default;

private:
    void check_index(std::size_t i, std::size_t j) const {
        if (i >= rows_ || j >= columns_) [[unlikely]]
            index_out_of_bounds(i, j);
    }
    [[noreturn]] void index_out_of_bounds(std::size_t i, std::size_t j) const;

    std::vector<Real> data_;
    std::size_t rows_ = 0;
    std::size_t columns_ = 0;
};

// count matrices of one shape, all 0.0
[[nodiscard]] std::vector<Matrix> zero_matrices(std::size_t count, std::size_t rows, std::size_t columns);

// Every element multiplied by the scalar.
[[nodiscard]] Matrix operator*(const Matrix& m, Real scalar);
// (r x q) * (q x c): each C(i, j) is the left-to-right sum from 0.0 of
// A(i, p) * B(p, j), every product rounded before its addition.
[[nodiscard]] Matrix operator*(const Matrix& a, const Matrix& b);

}  // namespace orvane
