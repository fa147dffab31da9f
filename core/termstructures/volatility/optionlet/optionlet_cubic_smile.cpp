/*
 * Builds the volatility smile of one expiry as a cubic spline over strike and answers volatility
 * queries from it. The factory checks the time, picks the end conditions from the number of
 * strikes and builds the spline; each query then evaluates the stored spline and cuts negative
 * values to zero.
 */
#include "core/termstructures/volatility/optionlet/optionlet_cubic_smile.hpp"

#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"

namespace orvane {

// Public so that make_shared can reach it; the private Key keeps outside callers on make().
OptionletCubicSmile::OptionletCubicSmile(Key, SmileSectionBase base, CubicInterpolation spline)
    : SmileSection(std::move(base)), spline_(std::move(spline)) {}

std::shared_ptr<OptionletCubicSmile> OptionletCubicSmile::make(std::vector<Real> strikes,
                                                               std::vector<Real> volatilities,
                                                               VolatilityType volatility_type, Real exercise_time,
                                                               Real shift) {
    // A NaN time fails the comparison, an infinite one the isfinite test.
    ORV_REQUIRE(exercise_time > 0.0 && std::isfinite(exercise_time), "smile exercise time must be positive");
    // The Lagrange condition needs four nodes; fewer get the natural spline.
    const CubicBoundaryCondition end = strikes.size() < 4 ? CubicBoundaryCondition::SecondDerivative
                                                          : CubicBoundaryCondition::Lagrange;
    CubicSettings settings;
    settings.approximation = CubicDerivativeApprox::Spline;
    settings.monotonic = false;
    settings.left_condition = end;
    settings.right_condition = end;
    // Zero second derivatives at both ends are what make the short spline natural.
    settings.left_value = 0.0;
    settings.right_value = 0.0;
    // The strikes are moved away here, so their count has to be read above.
    CubicInterpolation spline = CubicInterpolation::build(std::move(strikes), std::move(volatilities), settings);
    spline.set_allow_extrapolation(true);
    return std::make_shared<OptionletCubicSmile>(
        Key{}, SmileSectionBase::with_exercise_time(exercise_time, Actual365Fixed::make(), shift, volatility_type),
        std::move(spline));
}

Real OptionletCubicSmile::volatility_impl(Real strike) const {
    ORV_REQUIRE(std::isfinite(strike), "smile strike must be finite");
    const Real v = spline_.value(strike);
    ORV_REQUIRE(std::isfinite(v), "interpolated smile volatility must be finite");
    // A spline may dip below zero even between positive nodes: -0.01 is answered as 0.0.
    return v > 0.0 ? v : 0.0;
}

}  // namespace orvane
