/*
 * Values the right to enter an underlying asset while a lattice rolls back. The option keeps its
 * own node values; each post-adjustment pulls the underlying back to the same time and takes the
 * node-wise maximum where exercise is due. Because reset already triggers this, the underlying has
 * to be initialized on the same method before the option is.
 */
#include "core/methods/lattices/discretized_option.hpp"

#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "support/assert.hpp"

namespace orvane {

DiscretizedOption::DiscretizedOption(std::shared_ptr<DiscretizedAsset> underlying, ExerciseType exercise_type,
                                     std::vector<Real> exercise_times)
    : exercise_times_(std::move(exercise_times)), underlying_(std::move(underlying)), exercise_type_(exercise_type) {
    ORV_ASSERT(underlying_ != nullptr, "an option needs an underlying");
    ORV_ASSERT(exercise_type_ != ExerciseType::American || exercise_times_.size() >= 2,
               "an American option needs the start and end of its window");
}

void DiscretizedOption::reset(std::size_t size) {
    ORV_REQUIRE(method() != nullptr && method() == underlying_->method(),
                "option and underlying were initialized on different methods");
    values_mut().assign(size, 0.0);
    // Adjusting right away lets an exercise falling on the initialization time count, against a
    // continuation value of zero.
    adjust_values();
}

std::vector<Real> DiscretizedOption::mandatory_times() const {
    std::vector<Real> times = underlying_->mandatory_times();
    // Ascending order lets one scan find the first time to keep: for -0.5, 0.0, 1.0 it stops at
    // index 1, and 0.0 and 1.0 are appended.
    std::size_t first = 0;
    while (first < exercise_times_.size() && !(exercise_times_[first] >= 0.0)) ++first;
    times.insert(times.end(), exercise_times_.begin() + static_cast<std::ptrdiff_t>(first), exercise_times_.end());
    return times;
}

void DiscretizedOption::post_adjust_values_impl() {
    // The partial rollback leaves the underlying's adjustments at this time undone, so they can be
    // split around the exercise: coupons added in its pre-adjustment belong to the value exercised
    // into, those added in its post-adjustment do not.
    underlying_->partial_rollback(time());
    underlying_->pre_adjust_values();
    if (exercise_type_ == ExerciseType::American) {
        if (exercise_times_[0] <= time() && time() <= exercise_times_[1]) apply_exercise();
    } else {
        // A repeated exercise time does no harm, since taking the same maximum twice changes
        // nothing.
        for (Real t : exercise_times_)
            if (t >= 0.0 && is_on_time(t)) apply_exercise();
    }
    underlying_->post_adjust_values();
}

void DiscretizedOption::apply_exercise() {
    std::vector<Real>& values = values_mut();
    const std::vector<Real>& underlying = underlying_->values();
    ORV_ASSERT(underlying.size() == values.size(), "option and underlying values do not match");
    // fmax: a NaN on one side yields the other
    for (std::size_t j = 0; j < values.size(); ++j) values[j] = std::fmax(values[j], underlying[j]);
}

}  // namespace orvane
