// Shared pieces of the path-kernel tests.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "core/types.hpp"

namespace orvane::kernel_testing {

// The last `width` values of every block of `block` values: the last row of
// each path of a full-mode result.
inline std::vector<Real> last_rows(std::span<const Real> full, std::size_t block, std::size_t width) {
    std::vector<Real> rows;
    for (std::size_t start = 0; start + block <= full.size(); start += block)
        rows.insert(rows.end(), full.begin() + static_cast<std::ptrdiff_t>(start + block - width),
                    full.begin() + static_cast<std::ptrdiff_t>(start + block));
    return rows;
}

}  // namespace orvane::kernel_testing
