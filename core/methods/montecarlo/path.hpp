// Path: the values of one state variable at the times of a simulation grid.
// The grid is shared, not copied: every path drawn by one generator points at
// the generator's grid, so drawing and copying a path never copies its times.
#pragma once

#include <cstddef>
#include <memory>

#include "core/math/array.hpp"
#include "core/math/time_grid.hpp"
#include "core/types.hpp"

namespace orvane {

class Path {
public:
    // Fails with "different number of times and asset values" unless `values`
    // is empty (a path of zeros) or holds one value per grid time.
    explicit Path(std::shared_ptr<const TimeGrid> time_grid, Array values = {});
    // The same on a shared copy of the grid.
    explicit Path(const TimeGrid& time_grid, Array values = {});

    [[nodiscard]] std::size_t length() const noexcept { return values_.size(); }
    [[nodiscard]] bool empty() const noexcept { return values_.empty(); }
    // values[0] at t_0 = 0, values[i] at t_i. Unchecked, as for Array.
    [[nodiscard]] Real operator[](std::size_t i) const noexcept { return values_[i]; }
    [[nodiscard]] Real& operator[](std::size_t i) noexcept { return values_[i]; }
    [[nodiscard]] Real value(std::size_t i) const noexcept { return values_[i]; }
    [[nodiscard]] Real time(std::size_t i) const noexcept { return (*time_grid_)[i]; }
    [[nodiscard]] Real front() const noexcept { return values_[0]; }
    [[nodiscard]] Real back() const noexcept { return values_[values_.size() - 1]; }

    [[nodiscard]] const Array& values() const noexcept { return values_; }
    [[nodiscard]] const TimeGrid& time_grid() const noexcept { return *time_grid_; }
    [[nodiscard]] const std::shared_ptr<const TimeGrid>& shared_time_grid() const noexcept { return time_grid_; }

private:
    std::shared_ptr<const TimeGrid> time_grid_;
    Array values_;
};

}  // namespace orvane
