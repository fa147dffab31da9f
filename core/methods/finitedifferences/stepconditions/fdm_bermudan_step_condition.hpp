// Early exercise at a list of exercise times only.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "core/methods/finitedifferences/meshers/fdm_mesher.hpp"
#include "core/methods/finitedifferences/stepconditions/step_condition.hpp"
#include "core/methods/finitedifferences/utilities/fdm_inner_value_calculator.hpp"

namespace orvane {

class FdmBermudanStepCondition final : public StepCondition {
public:
    FdmBermudanStepCondition(std::vector<Real> exercise_times, std::shared_ptr<const FdmMesher> mesher,
                             std::shared_ptr<const FdmInnerValueCalculator> calculator);

    // Exercise when t equals one of the exercise times exactly; otherwise
    // nothing. `a` must have the layout's size (fatal "inconsistent array
    // dimensions").
    void apply_to(Array& a, Real t) const override;

    [[nodiscard]] std::span<const Real> exercise_times() const noexcept { return exercise_times_; }

private:
    std::vector<Real> exercise_times_;
    std::shared_ptr<const FdmMesher> mesher_;
    std::shared_ptr<const FdmInnerValueCalculator> calculator_;
    // the exercise values of the current exercise time
    mutable std::vector<Real> values_;
};

}  // namespace orvane
