// Shape checks of a Python grid (a list of rows) before it reaches the core,
// shared by every volatility binding; the caller names the grid, so each
// keeps its own wording ("swaption volatility grid", "black vol matrix").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/math/matrix.hpp"
#include "py/toolkit/errors.hpp"

namespace orvane::py {

// The common row length of `rows`, refusing no row, an empty first row and a
// row whose length differs from the first, in that order, with plain
// OrvaneError messages that start with `grid`.
template <class Row>
std::size_t check_grid(const std::vector<Row>& rows, std::string_view grid) {
    if (rows.empty()) throw_plain_error(std::string(grid) + " must have at least one row");
    const std::size_t columns = rows.front().size();
    if (columns == 0) throw_plain_error(std::string(grid) + " rows must have at least one column");
    for (const Row& row : rows)
        if (row.size() != columns) throw_plain_error(std::string(grid) + " rows must all have the same length");
    return columns;
}

// check_grid, then a rows x columns matrix filled row by row.
inline Matrix matrix_from_rows(const std::vector<std::vector<double>>& rows, std::string_view grid) {
    const std::size_t columns = check_grid(rows, grid);
    Matrix m = Matrix::with_size(rows.size(), columns);
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = 0; j < columns; ++j) m(i, j) = rows[i][j];
    return m;
}

}  // namespace orvane::py
