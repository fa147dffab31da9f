/*
 * Raises the rollback's direction error and prepares its stopping times, outside the template.
 */
#include "core/methods/finitedifferences/finite_difference_model.hpp"

#include "core/error.hpp"
#include "core/math/comparison.hpp"

namespace orvane {

void finite_difference_model_detail::fail_rollback_direction(Real from, Real to) {
    ORV_FAIL("trying to roll back from {} to {}", from, to);
}

std::vector<Real> finite_difference_model_detail::sorted_stopping_times(std::span<const Real> times) {
    std::vector<Real> sorted(times.begin(), times.end());
    // Ascending, since rollback takes back() as the latest time and walks from the end.
    std::stable_sort(sorted.begin(), sorted.end(), [](Real a, Real b) { return total_cmp(a, b) < 0; });
    // Only neighbours are compared, hence the sort first: {0.5, 0.3, 0.5} becomes {0.3, 0.5}.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return sorted;
}

}  // namespace orvane
