// Multi-dimensional samples given as a list of rows: their shape, and the
// row-major block the core evaluators take.
#pragma once

#include <cstddef>
#include <vector>

namespace orvane::py {

using SampleRows = std::vector<std::vector<double>>;

// The length of the first row; 0 without rows.
std::size_t sample_dimension(const SampleRows& rows);
// The rows concatenated in order; raises OrvaneError "sample rows must be
// rectangular" when a row is not `dimension` long. Check the shape limits
// first: they bound the block's size.
std::vector<double> rectangular_block(const SampleRows& rows, std::size_t dimension);

}  // namespace orvane::py
