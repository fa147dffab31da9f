// Early exercise at every time from a start time on: each grid value becomes
// the exercise value where that pays more.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "core/methods/finitedifferences/meshers/fdm_mesher.hpp"
#include "core/methods/finitedifferences/stepconditions/step_condition.hpp"
#include "core/methods/finitedifferences/utilities/fdm_inner_value_calculator.hpp"

namespace orvane {

class FdmAmericanStepCondition final : public StepCondition {
public:
    FdmAmericanStepCondition(std::shared_ptr<const FdmMesher> mesher,
                             std::shared_ptr<const FdmInnerValueCalculator> calculator, Real start_time);

    // Nothing before the start time. `a` must have the layout's size (fatal
    // "inconsistent array dimensions").
    void apply_to(Array& a, Real t) const override;

    [[nodiscard]] Real start_time() const noexcept { return start_time_; }

private:
    std::shared_ptr<const FdmMesher> mesher_;
    std::shared_ptr<const FdmInnerValueCalculator> calculator_;
    Real start_time_;
    // the exercise values of the current step
    mutable std::vector<Real> values_;
};

namespace step_condition_detail {
// a[i] = max(a[i], inner value at point i), over the whole layout; `values`
// (the layout's size) holds the inner values meanwhile.
void exercise(Array& a, Real t, const FdmMesher& mesher, const FdmInnerValueCalculator& calculator,
              std::span<Real> values);
}  // namespace step_condition_detail

}  // namespace orvane
