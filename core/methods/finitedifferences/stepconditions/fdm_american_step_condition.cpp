/*
 * Raises grid values to the exercise value at times from the start time on. apply_to filters on
 * the time and lends its buffer to exercise, which fills it with inner values and takes the larger
 * value point by point; the Bermudan condition calls the same function.
 */
#include "core/methods/finitedifferences/stepconditions/fdm_american_step_condition.hpp"

#include <utility>

#include "support/assert.hpp"

namespace orvane {

void step_condition_detail::exercise(Array& a, Real t, const FdmMesher& mesher,
                                     const FdmInnerValueCalculator& calculator, std::span<Real> values) {
    const FdmLinearOpLayout& layout = *mesher.layout();
    ORV_ASSERT(a.size() == layout.size(), "inconsistent array dimensions");
    calculator.inner_values_into(layout, t, values);
    // written as a select that stores a[i] back where it stays, so the loop
    // vectorises; the comparison is the same, NaNs and zeros included
    const std::size_t n = layout.size();
    Real* out = a.data().data();
    const Real* v = values.data();
    // The strict comparison keeps the held value on a tie and when either side is NaN: v = 3
    // against 2 stores 3, while v = NaN against 2 keeps 2.
    for (std::size_t i = 0; i < n; ++i) out[i] = v[i] > out[i] ? v[i] : out[i];
}

// values_ is sized through the member mesher_ because the parameter has been moved from by then;
// this relies on mesher_ being declared before values_.
FdmAmericanStepCondition::FdmAmericanStepCondition(std::shared_ptr<const FdmMesher> mesher,
                                                   std::shared_ptr<const FdmInnerValueCalculator> calculator,
                                                   Real start_time)
    : mesher_(std::move(mesher)),
      calculator_(std::move(calculator)),
      start_time_(start_time),
      values_(mesher_->layout()->size(), 0.0) {}

void FdmAmericanStepCondition::apply_to(Array& a, Real t) const {
    if (t < start_time_) return;
    step_condition_detail::exercise(a, t, *mesher_, *calculator_, values_);
}

}  // namespace orvane
