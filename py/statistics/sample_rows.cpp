/*
 * Takes the width of a sample from its first row and, once every row matches it, copies the rows
 * end to end, so entry (i, j) lands at i * dimension + j.
 */
#include "py/statistics/sample_rows.hpp"

#include "py/toolkit/errors.hpp"

namespace orvane::py {

std::size_t sample_dimension(const SampleRows& rows) { return rows.empty() ? 0 : rows.front().size(); }

std::vector<double> rectangular_block(const SampleRows& rows, std::size_t dimension) {
    // Tested before the block is allocated.
    for (const auto& row : rows)
        if (row.size() != dimension) throw_plain_error("sample rows must be rectangular");
    std::vector<double> block;
    block.reserve(rows.size() * dimension);
    for (const auto& row : rows) block.insert(block.end(), row.begin(), row.end());
    return block;
}

}  // namespace orvane::py
