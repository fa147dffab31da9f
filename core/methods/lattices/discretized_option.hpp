// DiscretizedOption: the right to enter an underlying discretized asset at
// the exercise times: at each exercise the option is worth the larger of its
// continuation value and the underlying's value.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/instruments/exercise.hpp"
#include "core/methods/lattices/discretized_asset.hpp"
#include "core/types.hpp"

namespace orvane {

class DiscretizedOption final : public DiscretizedAsset {
public:
    // `exercise_times` ascending, negative for dates already past; for an
    // American exercise the first two are the window's start and end.
    // `underlying` is never null.
    DiscretizedOption(std::shared_ptr<DiscretizedAsset> underlying, ExerciseType exercise_type,
                      std::vector<Real> exercise_times);

    // "option and underlying were initialized on different methods" unless
    // both sit on this lattice; then zeros, adjusted.
    void reset(std::size_t size) override;
    // The underlying's times, then the exercise times from the first
    // non-negative one on.
    [[nodiscard]] std::vector<Real> mandatory_times() const override;

    [[nodiscard]] const std::shared_ptr<DiscretizedAsset>& underlying() const noexcept { return underlying_; }
    [[nodiscard]] ExerciseType exercise_type() const noexcept { return exercise_type_; }
    [[nodiscard]] const std::vector<Real>& exercise_times() const noexcept { return exercise_times_; }

protected:
    // Brings the underlying to the option's time, lets it fix its coupons,
    // exercises where due, then lets the underlying finish its adjustment.
    void post_adjust_values_impl() override;

private:
    void apply_exercise();

    std::vector<Real> exercise_times_;
    std::shared_ptr<DiscretizedAsset> underlying_;
    ExerciseType exercise_type_;
};

}  // namespace orvane
