/*
 * Builds a strike smile from quoted standard deviations and answers volatilities from it. The
 * builder checks the strike list, lets the base check the exercise time, then divides by the root
 * of that time, so interpolation runs on volatilities and not on the quoted deviations. Queries
 * read the stored interpolation and floor the result at zero.
 */
#include "core/termstructures/volatility/interpolated_smile_section.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/error.hpp"

namespace orvane {

std::shared_ptr<InterpolatedSmileSection> InterpolatedSmileSection::with_exercise_time(
    std::span<const Real> strikes, std::span<const Real> std_devs, DayCounter day_counter,
    VolatilityType volatility_type, Real exercise_time, Real atm_level, Real shift) {
    ORV_REQUIRE(!strikes.empty(), "strikes must not be empty");
    ORV_REQUIRE(strikes.size() == std_devs.size(), "strikes and std_devs must have equal length ({} vs {})",
                strikes.size(), std_devs.size());
    // Equal neighbours pass here; the interpolation refuses them.
    for (std::size_t i = 1; i < strikes.size(); ++i)
        ORV_REQUIRE(!(strikes[i] < strikes[i - 1]), "strikes must be sorted in ascending order");
    SmileSectionBase base =
        SmileSectionBase::with_exercise_time(exercise_time, std::move(day_counter), shift, volatility_type);

    // A deviation of 0.10 at 0.25 years becomes 0.10 / 0.5 = 0.20.
    const Real root_time = std::sqrt(exercise_time);
    std::vector<Real> volatilities(std_devs.size());
    for (std::size_t i = 0; i < std_devs.size(); ++i) volatilities[i] = std_devs[i] / root_time;
    LinearInterpolation interpolation(std::vector<Real>(strikes.begin(), strikes.end()), std::move(volatilities));
    // Set before the interpolation is moved into the section, so strikes beyond the end nodes
    // continue the end segments.
    interpolation.set_allow_extrapolation(true);
    return std::make_shared<InterpolatedSmileSection>(Key{}, std::move(interpolation), std::move(base), atm_level);
}

Real InterpolatedSmileSection::volatility_impl(Real strike) const {
    return std::max(interpolation_.value(strike), 0.0);
}

}  // namespace orvane
