/*
 * Builds a path on a shared grid and settles its values at construction, so that it starts with
 * exactly one value per grid time.
 */
#include "core/methods/montecarlo/path.hpp"

#include <utility>

#include "core/error.hpp"
#include "support/fatal.hpp"

namespace orvane {

Path::Path(std::shared_ptr<const TimeGrid> time_grid, Array values)
    : time_grid_(std::move(time_grid)), values_(std::move(values)) {
    // Checked first because both branches below dereference the grid.
    if (!time_grid_) fatal("a path needs a time grid");
    if (values_.empty()) {
        values_ = Array::with_size(time_grid_->size());
    } else {
        ORV_REQUIRE(values_.size() == time_grid_->size(), "different number of times and asset values");
    }
}

Path::Path(const TimeGrid& time_grid, Array values)
    : Path(std::make_shared<const TimeGrid>(time_grid), std::move(values)) {}

}  // namespace orvane
