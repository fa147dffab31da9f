// MultiPath: one Path per state variable of a multi-factor process, all on
// the same (shared) grid.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/math/time_grid.hpp"
#include "core/methods/montecarlo/path.hpp"

namespace orvane {

class MultiPath {
public:
    // n_assets zero paths on the grid; fails with "number of asset must be
    // positive" for none.
    MultiPath(std::size_t n_assets, std::shared_ptr<const TimeGrid> time_grid);
    MultiPath(std::size_t n_assets, const TimeGrid& time_grid);

    [[nodiscard]] std::size_t asset_number() const noexcept { return paths_.size(); }
    // The number of grid times of every path.
    [[nodiscard]] std::size_t path_size() const noexcept { return paths_.empty() ? 0 : paths_[0].length(); }
    [[nodiscard]] bool empty() const noexcept { return paths_.empty(); }
    [[nodiscard]] const Path& operator[](std::size_t j) const noexcept { return paths_[j]; }
    [[nodiscard]] Path& operator[](std::size_t j) noexcept { return paths_[j]; }

    auto begin() const noexcept { return paths_.begin(); }
    auto end() const noexcept { return paths_.end(); }

private:
    std::vector<Path> paths_;
};

}  // namespace orvane
