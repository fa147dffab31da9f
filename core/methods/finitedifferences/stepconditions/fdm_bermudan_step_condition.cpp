/*
 * Applies the exercise maximum at listed times and leaves the grid values alone at others.
 * apply_to looks the time up, then hands its buffer to the exercise function shared with the
 * American condition.
 */
#include "core/methods/finitedifferences/stepconditions/fdm_bermudan_step_condition.hpp"

#include <algorithm>
#include <utility>

#include "core/methods/finitedifferences/stepconditions/fdm_american_step_condition.hpp"

namespace orvane {

FdmBermudanStepCondition::FdmBermudanStepCondition(std::vector<Real> exercise_times,
                                                   std::shared_ptr<const FdmMesher> mesher,
                                                   std::shared_ptr<const FdmInnerValueCalculator> calculator)
    : exercise_times_(std::move(exercise_times)),
      mesher_(std::move(mesher)),
      calculator_(std::move(calculator)),
      values_(mesher_->layout()->size(), 0.0) {}

void FdmBermudanStepCondition::apply_to(Array& a, Real t) const {
    // The list is searched linearly and need not be sorted. Equality is exact, so t must be the
    // same double as the listed time: 0.1 + 0.2 does not match a listed 0.3.
    if (std::find(exercise_times_.begin(), exercise_times_.end(), t) == exercise_times_.end()) return;
    step_condition_detail::exercise(a, t, *mesher_, *calculator_, values_);
}

}  // namespace orvane
