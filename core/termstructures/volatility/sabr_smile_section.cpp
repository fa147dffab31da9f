#include "core/termstructures/volatility/sabr_smile_section.hpp"

#include <cmath>

#include "core/error.hpp"
#include "core/termstructures/volatility/sabr.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"

namespace orvane {

void SabrSmileSection::initialise(VolatilityType volatility_type, Real forward, Real alpha, Real beta, Real nu,
                                  Real rho, Real shift) {
    // Written so that a NaN shift counts as non-zero.
    ORV_REQUIRE(shift == 0.0, "a non-zero lognormal shift ({}): shifted SABR volatility is not provided", shift);
    ORV_REQUIRE(volatility_type != VolatilityType::Normal, "{}", NORMAL_SABR_VOLATILITY_MESSAGE);
    ORV_REQUIRE(forward + shift > 0.0,
                "at the money forward rate + shift must be positive: {} with shift {} not allowed", forward, shift);
    validate_sabr_parameters(alpha, beta, nu, rho);
}

namespace sabr_smile_section_detail {

void check_exercise_time(Real exercise_time) {
    // The base lets a NaN time through; here it would make every volatility
    // and variance NaN without a word, so it is refused with the base's text.
    ORV_REQUIRE(!std::isnan(exercise_time), "exercise time ({}) must be non-negative", exercise_time);
}

// A NaN strike is read at the floor (fmax answers the other operand).
Real floored_strike(Real strike, Real shift) { return std::fmax(strike, 1e-5 - shift); }

// Hagan's expansion is asymptotic: for some admissible parameters its time
// correction turns negative at low strikes, and so does the volatility. No
// volatility is defined there (squared into a variance, a Black engine would
// price at its absolute value), so the query is refused; NaN is refused too.
// The smile fit evaluates the formula itself and keeps the raw value.
Real positive_volatility(Real volatility, Real strike) {
    ORV_REQUIRE(volatility > 0.0,
                "SABR volatility {} at strike {} is not positive: the expansion is outside its domain there",
                volatility, strike);
    return volatility;
}

}  // namespace sabr_smile_section_detail

Real SabrSmileSection::volatility_at(VolatilityType volatility_type, Real exercise_time, Real forward, Real alpha,
                                     Real beta, Real nu, Real rho, Real shift, Real strike) {
    initialise(volatility_type, forward, alpha, beta, nu, rho, shift);
    sabr_smile_section_detail::check_exercise_time(exercise_time);
    ORV_REQUIRE(!(exercise_time < 0.0), "exercise time ({}) must be non-negative", exercise_time);
    const Real effective_strike = sabr_smile_section_detail::floored_strike(strike, shift);
    return sabr_smile_section_detail::positive_volatility(
        unsafe_sabr_volatility(volatility_type, effective_strike, forward, exercise_time, alpha, beta, nu, rho),
        effective_strike);
}

std::shared_ptr<SabrSmileSection> SabrSmileSection::with_exercise_time(VolatilityType volatility_type,
                                                                       Real exercise_time, Real forward, Real alpha,
                                                                       Real beta, Real nu, Real rho, Real shift) {
    initialise(volatility_type, forward, alpha, beta, nu, rho, shift);
    sabr_smile_section_detail::check_exercise_time(exercise_time);
    return std::make_shared<SabrSmileSection>(
        Key{}, SmileSectionBase::with_exercise_time(exercise_time, Actual365Fixed::make(), shift, volatility_type),
        forward, alpha, beta, nu, rho);
}

Real SabrSmileSection::raw_volatility(Real strike) const {
    return unsafe_sabr_volatility(volatility_type(), sabr_smile_section_detail::floored_strike(strike, shift()),
                                  forward_, exercise_time(), alpha_, beta_, nu_, rho_);
}

Real SabrSmileSection::volatility_impl(Real strike) const {
    return sabr_smile_section_detail::positive_volatility(
        raw_volatility(strike), sabr_smile_section_detail::floored_strike(strike, shift()));
}

}  // namespace orvane
