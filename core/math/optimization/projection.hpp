// Projection: splits a parameter vector into fixed and free entries, so a
// calibration can optimise the free ones only.
#pragma once

#include <cstddef>
#include <vector>

#include "core/math/array.hpp"

namespace orvane {

class Projection {
public:
    // An empty mask frees every parameter. Throws CoreError for a mask of
    // another length than the values, or when no parameter is free.
    Projection(const Array& parameter_values, std::vector<bool> fix_parameters = {});

    // The free entries of a full vector, in order.
    [[nodiscard]] Array project(const Array& parameters) const;
    // The stored values with the free entries replaced, in order, by projected.
    [[nodiscard]] Array include(const Array& projected) const;

    [[nodiscard]] std::size_t free_count() const noexcept { return free_count_; }

private:
    Array values_;
    std::vector<bool> fixed_;
    std::size_t free_count_ = 0;
};

}  // namespace orvane
