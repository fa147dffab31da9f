// Small helpers for the decomposition tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <random>

#include "core/math/array.hpp"
#include "core/math/matrix.hpp"

namespace orvane::mtest {

// Every row must be as long as the first, which sets the column count; an empty list gives a 0 x 0
// matrix.
inline Matrix from_rows(std::initializer_list<std::initializer_list<Real>> rows) {
    const std::size_t columns = rows.size() == 0 ? 0 : rows.begin()->size();
    Matrix m = Matrix::with_size(rows.size(), columns);
    std::size_t i = 0;
    for (const auto& r : rows) {
        std::size_t j = 0;
        for (Real x : r) m(i, j++) = x;
        ++i;
    }
    return m;
}

// entries uniform in [-1, 1) from a fixed seed
inline Matrix random_matrix(std::size_t rows, std::size_t columns, std::uint32_t seed) {
    std::mt19937 g(seed);
    Matrix m = Matrix::with_size(rows, columns);
    // A 32-bit draw divided by 2^32 falls in [0, 1) before it is stretched, so a draw of 0 gives
    // -1 and one of 2^31 gives 0.
    for (Real& x : m.data()) x = static_cast<Real>(g()) / 4294967296.0 * 2.0 - 1.0;
    return m;
}

inline Matrix diagonal(const Array& values) {
    // Only the diagonal is written below, so the rest must already be zero.
    Matrix d = Matrix::with_size(values.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) d(i, i) = values[i];
    return d;
}

// Compares by flat storage index, so both matrices need the same shape.
inline Real max_abs_difference(const Matrix& a, const Matrix& b) {
    Real worst = 0.0;
    for (std::size_t i = 0; i < a.data().size(); ++i) worst = std::fmax(worst, std::fabs(a.data()[i] - b.data()[i]));
    return worst;
}

inline Matrix identity(std::size_t n) { return diagonal(Array::filled(n, 1.0)); }

}  // namespace orvane::mtest
