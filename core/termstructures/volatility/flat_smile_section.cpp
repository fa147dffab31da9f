/*
 * Builds a smile section that gives the same volatility at each strike; the base receives the
 * time, day counter, shift and volatility type, and refuses a negative time.
 */
#include "core/termstructures/volatility/flat_smile_section.hpp"

#include <utility>

namespace orvane {

// The shift stored in the base also lowers min_strike().
std::shared_ptr<FlatSmileSection> FlatSmileSection::with_exercise_time(Real exercise_time, Real volatility,
                                                                       DayCounter day_counter,
                                                                       std::optional<Real> atm_level,
                                                                       VolatilityType volatility_type, Real shift) {
    return std::make_shared<FlatSmileSection>(
        Key{}, SmileSectionBase::with_exercise_time(exercise_time, std::move(day_counter), shift, volatility_type),
        volatility, atm_level);
}

}  // namespace orvane
