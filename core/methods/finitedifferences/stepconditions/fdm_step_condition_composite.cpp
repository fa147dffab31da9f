/*
 * Combines step conditions into one and collects the times at which they need the rollback to
 * stop. vanilla_composite turns an exercise into such a composite, and join_conditions wraps an
 * existing composite together with a snapshot in a new one. The order of the conditions matters,
 * since each works on the values the one before it left.
 */
#include "core/methods/finitedifferences/stepconditions/fdm_step_condition_composite.hpp"

#include <algorithm>
#include <utility>

#include "core/math/comparison.hpp"
#include "core/methods/finitedifferences/stepconditions/fdm_american_step_condition.hpp"
#include "core/methods/finitedifferences/stepconditions/fdm_bermudan_step_condition.hpp"

namespace orvane {

FdmStepConditionComposite::FdmStepConditionComposite(const std::vector<std::vector<Real>>& stopping_times,
                                                     Conditions conditions)
    : conditions_(std::move(conditions)) {
    // Joined, sorted and then thinned, because std::unique removes equal values only when they are
    // neighbours: {0.5, 1.0} and {0.25, 0.5} become 0.25, 0.5, 1.0.
    for (const auto& list : stopping_times) stopping_times_.insert(stopping_times_.end(), list.begin(), list.end());
    // A plain < is not a valid sort order once a NaN is present, hence the total order.
    std::stable_sort(stopping_times_.begin(), stopping_times_.end(),
                     [](Real a, Real b) { return total_cmp(a, b) < 0; });
    stopping_times_.erase(std::unique(stopping_times_.begin(), stopping_times_.end()), stopping_times_.end());
}

void FdmStepConditionComposite::apply_to(Array& a, Real t) const {
    for (const auto& condition : conditions_) condition->apply_to(a, t);
}

std::shared_ptr<const FdmStepConditionComposite> FdmStepConditionComposite::vanilla_composite(
    const Exercise& exercise, std::shared_ptr<const FdmMesher> mesher,
    std::shared_ptr<const FdmInnerValueCalculator> calculator, Date reference_date, const DayCounter& day_counter) {
    std::vector<std::vector<Real>> stopping_times;
    Conditions conditions;
    switch (exercise.exercise_type()) {
        case ExerciseType::European:
            // The composite stays empty, so applying it changes nothing and it asks for no stops.
            break;
        case ExerciseType::Bermudan: {
            std::vector<Real> times;
            for (const Date d : exercise.dates()) times.push_back(day_counter.year_fraction(reference_date, d));
            // times is copied into the condition here and moved into the stopping times below.
            // Both must hold identical doubles, because the Bermudan condition compares times
            // exactly.
            conditions.push_back(
                std::make_shared<const FdmBermudanStepCondition>(times, std::move(mesher), std::move(calculator)));
            stopping_times.push_back(std::move(times));
            break;
        }
        case ExerciseType::American: {
            // Only the first exercise date is read. No stopping time is added, as the condition
            // acts at whichever times from the start on it is applied.
            const Real start = day_counter.year_fraction(reference_date, exercise.dates().front());
            conditions.push_back(
                std::make_shared<const FdmAmericanStepCondition>(std::move(mesher), std::move(calculator), start));
            break;
        }
    }
    return std::make_shared<const FdmStepConditionComposite>(stopping_times, std::move(conditions));
}

std::shared_ptr<const FdmStepConditionComposite> FdmStepConditionComposite::join_conditions(
    std::shared_ptr<const FdmSnapshotCondition> snapshot, std::shared_ptr<const FdmStepConditionComposite> composite) {
    // The times are copied out before composite is moved into the condition list below; the
    // snapshot's time is likewise read before its move.
    const std::vector<Real> composite_times(composite->stopping_times().begin(), composite->stopping_times().end());
    const std::vector<std::vector<Real>> times{composite_times, {snapshot->time()}};
    Conditions conditions{std::move(composite), std::move(snapshot)};
    return std::make_shared<const FdmStepConditionComposite>(times, std::move(conditions));
}

}  // namespace orvane
