/*
 * Builds the state a smile section carries and prices an option off its smile. A section supplies
 * its volatility and at-the-money level through virtual methods; option_price turns them into a
 * standard deviation and passes that to the Bachelier or the Black formula, by volatility type.
 * Nothing is cached, so the volatility is read again for each price.
 */
#include "core/termstructures/volatility/smile_section.hpp"

#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "core/pricingengines/black_formula.hpp"

namespace orvane {

SmileSectionBase::SmileSectionBase(std::optional<Date> reference_date, DayCounter day_counter, Real exercise_time,
                                   Real shift, VolatilityType volatility_type)
    : reference_date_(reference_date),
      day_counter_(std::move(day_counter)),
      exercise_time_(exercise_time),
      shift_(shift),
      volatility_type_(volatility_type) {}

SmileSectionBase SmileSectionBase::with_exercise_time(Real exercise_time, DayCounter day_counter, Real shift,
                                                      VolatilityType volatility_type) {
    // NaN passes here on purpose: it fails wherever the time is used.
    ORV_REQUIRE(!(exercise_time < 0.0), "exercise time ({}) must be non-negative", exercise_time);
    // The empty date is what makes reference_date() fail later on such a section.
    return SmileSectionBase(std::nullopt, std::move(day_counter), exercise_time, shift, volatility_type);
}

Date SmileSection::reference_date() const {
    ORV_REQUIRE(base_.reference_date().has_value(), "reference date not available for this instance");
    return *base_.reference_date();
}

Real SmileSection::option_price(Real strike, OptionType option_type, Real discount) const {
    const std::optional<Real> atm = atm_level();
    ORV_REQUIRE(atm.has_value(), "smile section must provide an atm level to compute an option price");
    const Real forward = *atm;
    const Real time = exercise_time();
    // The deviation here is in rate units and the shift plays no part: a volatility of 0.01 over 4
    // years gives 0.02.
    if (volatility_type() == VolatilityType::Normal) {
        const Real sigma = volatility_impl(strike);
        return bachelier_black_formula(option_type, strike, forward, std::sqrt(sigma * sigma * time), discount);
    }
    // At a strike of -shift the price does not depend on the volatility; a
    // fixed standard deviation keeps the smile from being read there.
    Real std_dev = 0.2;
    // With a shift of 0.01, a strike of -0.01 keeps 0.2 unread; a strike of 0.03 at volatility 0.2
    // and time 4 gives 0.4.
    if (!(std::fabs(strike + shift()) < EPSILON)) {
        const Real sigma = volatility_impl(strike);
        std_dev = std::sqrt(sigma * sigma * time);
    }
    return black_formula(option_type, strike, forward, std_dev, discount, shift());
}

}  // namespace orvane
