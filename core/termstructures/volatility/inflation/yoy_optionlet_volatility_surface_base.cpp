/*
 * Turns fixing dates into the dates and year fractions a year-on-year optionlet surface is read
 * with. A fixing date passes through lag_adjusted, which subtracts the caller's lag and then lets
 * observed snap the result; time_from_base measures from base_date to that date. The base date
 * takes the same path from the reference date, but with the stored lag, and it moves when the
 * reference date does.
 */
#include "core/termstructures/volatility/inflation/yoy_optionlet_volatility_surface_base.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/indexes/inflation_period.hpp"

namespace orvane {

YoYOptionletVolatilitySurfaceBase::YoYOptionletVolatilitySurfaceBase(
    std::uint32_t settlement_days, Calendar calendar, BusinessDayConvention business_day_convention,
    std::optional<DayCounter> day_counter, const Period& observation_lag, Frequency frequency,
    bool index_is_interpolated, std::shared_ptr<Settings> settings)
    : term_structure_(TermStructureBase::moving(settlement_days, std::move(calendar), std::move(day_counter),
                                                std::move(settings))),
      observation_lag_(observation_lag),
      frequency_(frequency),
      index_is_interpolated_(index_is_interpolated),
      business_day_convention_(business_day_convention) {}

const DayCounter& YoYOptionletVolatilitySurfaceBase::require_day_counter() const {
    const auto& dc = term_structure_.day_counter();
    ORV_REQUIRE(dc.has_value(), "no day counter provided for this term structure");
    return *dc;
}

// With a monthly frequency and no interpolation, 17 May becomes 1 May, so every fixing date in one
// period reads the same point of the surface.
Date YoYOptionletVolatilitySurfaceBase::observed(Date date) const {
    if (index_is_interpolated_) return date;
    return inflation_period(date, frequency_).first;
}

// The lag comes off before the snap. With a 10-day lag and monthly periods, 15 May gives 5 May and
// then 1 May; snapping first would give 21 April, which is not a period start.
Date YoYOptionletVolatilitySurfaceBase::lag_adjusted(Date date, const Period& lag) const {
    return observed(subtract_within_range(date, lag));
}

Date YoYOptionletVolatilitySurfaceBase::base_date() const { return lag_adjusted(reference_date(), observation_lag_); }

void YoYOptionletVolatilitySurfaceBase::check_range(Date date, Date max_date, Real strike, Real min_strike,
                                                    Real max_strike) const {
    check_range(date, base_date(), max_date, strike, min_strike, max_strike);
}

void YoYOptionletVolatilitySurfaceBase::check_range(Date date, Date base, Date max_date, Real strike,
                                                    Real min_strike, Real max_strike) const {
    // The date is compared as passed, with no lag applied here. This test precedes the
    // extrapolation exit because variance is measured from the base date.
    ORV_REQUIRE(date >= base, "date ({}) is before base date ({})", date, base);
    if (term_structure_.extrapolate()) return;
    ORV_REQUIRE(date <= max_date, "date ({}) is past max curve date ({})", date, max_date);
    // Both bounds are inclusive, and a NaN strike fails the comparison.
    ORV_REQUIRE(strike >= min_strike && strike <= max_strike,
                "strike ({}) is outside the curve domain [{},{}] at date = {}", strike, min_strike, max_strike, date);
}

Real YoYOptionletVolatilitySurfaceBase::time_from_base(Date date, const Period& lag) const {
    const Date adjusted = lag_adjusted(date, lag);
    const auto& dc = term_structure_.day_counter();
    ORV_REQUIRE(dc.has_value(), "day counter not provided for this volatility surface");
    return dc->year_fraction(base_date(), adjusted);
}

Real YoYOptionletVolatilitySurfaceBase::time_from_reference(Date date) const {
    const DayCounter& dc = require_day_counter();
    return dc.year_fraction(reference_date(), date);
}

}  // namespace orvane
