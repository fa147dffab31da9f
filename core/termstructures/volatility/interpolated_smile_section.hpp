// InterpolatedSmileSection: a smile quoted as standard deviations at a few
// strikes, linear in strike between them and continued along the end
// segments beyond them; a continuation that goes negative answers 0.
#pragma once

#include <memory>
#include <optional>
#include <span>

#include "core/math/interpolations/linear_interpolation.hpp"
#include "core/termstructures/volatility/smile_section.hpp"

namespace orvane {

class InterpolatedSmileSection final : public SmileSection {
    struct Key {
        explicit Key() = default;
    };

public:
    // Volatilities std_dev / sqrt(exercise_time) at `strikes`. Fails, in this
    // order, with "strikes must not be empty", "strikes and std_devs must have
    // equal length ({} vs {})", "strikes must be sorted in ascending order",
    // the base's exercise-time check, then the interpolation's node checks
    // (equal strikes, and non-finite volatilities from an exercise time of 0
    // or NaN, fail there).
    [[nodiscard]] static std::shared_ptr<InterpolatedSmileSection> with_exercise_time(
        std::span<const Real> strikes, std::span<const Real> std_devs, DayCounter day_counter,
        VolatilityType volatility_type, Real exercise_time, Real atm_level, Real shift);

    InterpolatedSmileSection(Key, LinearInterpolation interpolation, SmileSectionBase base, Real atm_level)
        : SmileSection(std::move(base)), interpolation_(std::move(interpolation)), atm_level_(atm_level) {}

    // max(interpolated volatility, 0); a NaN strike fails in the
    // interpolation.
    [[nodiscard]] Real volatility_impl(Real strike) const override;
    // The first and the last strike.
    [[nodiscard]] Real min_strike() const override { return interpolation_.x().front(); }
    [[nodiscard]] Real max_strike() const override { return interpolation_.x().back(); }
    [[nodiscard]] std::optional<Real> atm_level() const override { return atm_level_; }

private:
    LinearInterpolation interpolation_;
    Real atm_level_;
};

}  // namespace orvane
