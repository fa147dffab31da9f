/*
 * Builds one path per asset; the constructor taking a grid by reference copies it once and
 * delegates.
 */
#include "core/methods/montecarlo/multi_path.hpp"

#include <utility>

#include "core/error.hpp"

namespace orvane {

MultiPath::MultiPath(std::size_t n_assets, std::shared_ptr<const TimeGrid> time_grid) {
    ORV_REQUIRE(n_assets > 0, "number of asset must be positive");
    paths_.reserve(n_assets);
    // Each path receives the same pointer, so the grid is not duplicated.
    for (std::size_t j = 0; j < n_assets; ++j) paths_.emplace_back(time_grid);
}

MultiPath::MultiPath(std::size_t n_assets, const TimeGrid& time_grid)
    : MultiPath(n_assets, std::make_shared<const TimeGrid>(time_grid)) {}

}  // namespace orvane
