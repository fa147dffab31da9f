// FdmStepConditionComposite: an ordered list of step conditions applied one
// after the other, with the times at which the rollback must stop for them;
// and the builders of the vanilla exercise conditions and of the conditions
// joined with a snapshot.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "core/instruments/exercise.hpp"
#include "core/methods/finitedifferences/meshers/fdm_mesher.hpp"
#include "core/methods/finitedifferences/stepconditions/fdm_snapshot_condition.hpp"
#include "core/methods/finitedifferences/stepconditions/step_condition.hpp"
#include "core/methods/finitedifferences/utilities/fdm_inner_value_calculator.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"

namespace orvane {

class FdmStepConditionComposite final : public StepCondition {
public:
    using Conditions = std::vector<std::shared_ptr<const StepCondition>>;

    // The time lists are merged, sorted in the total order of reals and freed
    // of equal neighbours; the conditions keep their order.
    FdmStepConditionComposite(const std::vector<std::vector<Real>>& stopping_times, Conditions conditions);

    // Every condition in list order.
    void apply_to(Array& a, Real t) const override;

    [[nodiscard]] std::span<const Real> stopping_times() const noexcept { return stopping_times_; }
    [[nodiscard]] const Conditions& conditions() const noexcept { return conditions_; }

    // The exercise conditions of a vanilla option: none for a European
    // exercise; for a Bermudan one a Bermudan condition at the exercise times
    // (year fractions from the reference date), which are also the stopping
    // times; for an American one an American condition from the first
    // exercise date on, without stopping times.
    [[nodiscard]] static std::shared_ptr<const FdmStepConditionComposite> vanilla_composite(
        const Exercise& exercise, std::shared_ptr<const FdmMesher> mesher,
        std::shared_ptr<const FdmInnerValueCalculator> calculator, Date reference_date,
        const DayCounter& day_counter);

    // The composite's conditions followed by the snapshot (which so sees the
    // values after exercise), stopping also at the snapshot's time.
    [[nodiscard]] static std::shared_ptr<const FdmStepConditionComposite> join_conditions(
        std::shared_ptr<const FdmSnapshotCondition> snapshot, std::shared_ptr<const FdmStepConditionComposite> composite);

private:
    std::vector<Real> stopping_times_;
    Conditions conditions_;
};

}  // namespace orvane
