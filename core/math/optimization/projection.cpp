/*
 * Converts between a full parameter vector and its free entries, using a mask in which true means
 * fixed. For values (1, 2, 3) and mask (false, true, false), project keeps entries 0 and 2, and
 * include of (7, 9) gives (7, 2, 9).
 */
#include "core/math/optimization/projection.hpp"

#include "core/error.hpp"
#include "support/assert.hpp"

namespace orvane {

Projection::Projection(const Array& parameter_values, std::vector<bool> fix_parameters)
    : values_(parameter_values), fixed_(std::move(fix_parameters)) {
    if (fixed_.empty()) fixed_.assign(values_.size(), false);
    ORV_REQUIRE(fixed_.size() == values_.size(), "fixedParameters_.size()!=parametersFreedoms_.size()");
    for (const bool fixed : fixed_)
        if (!fixed) ++free_count_;
    ORV_REQUIRE(free_count_ != 0, "numberOfFreeParameters==0");
}

Array Projection::project(const Array& parameters) const {
    ORV_ASSERT(parameters.size() == fixed_.size(), "parameters.size()!=parametersFreedoms_.size()");
    Array projected = Array::with_size(free_count_);
    std::size_t k = 0;
    for (std::size_t i = 0; i < fixed_.size(); ++i)
        if (!fixed_[i]) projected[k++] = parameters[i];
    return projected;
}

Array Projection::include(const Array& projected) const {
    ORV_ASSERT(projected.size() == free_count_, "projectedParameters.size()!=numberOfFreeParameters");
    // Fixed entries come from the constructor's values, so include(project(p)) gives back p only
    // where p agrees with them.
    Array full = values_;
    std::size_t k = 0;
    for (std::size_t i = 0; i < fixed_.size(); ++i)
        if (!fixed_[i]) full[i] = projected[k++];
    return full;
}

}  // namespace orvane
