/*
 * Provides the public queries of a swaption volatility surface on top of a few virtual methods.
 * Each query validates its inputs, turns dates or tenors into an option time and a swap length in
 * years, and then calls volatility_impl() or shift_impl(), which can therefore assume checked
 * arguments. Black variances are derived from the volatility queries and so inherit their checks.
 */
#include "core/termstructures/volatility/swaption/swaption_volatility_structure.hpp"

#include <cmath>
#include <optional>

#include "core/error.hpp"

namespace orvane {

// Default for surfaces without nodes: it throws, and grid-backed surfaces such as
// SwaptionVolatilityMatrix override it.
SwaptionVolatilityGrid SwaptionVolatilityStructure::discrete_grid() const {
    ORV_FAIL(
        "swaption vol structure is not grid-backed (not a SwaptionVolatilityDiscrete); the SABR cube dense "
        "ATM-calibration fill requires a discrete ATM surface");
}

// Only months and years convert exactly: 18 months give 1.5 and 10 years give 10. Other units are
// refused, since their length in months is not fixed.
Real SwaptionVolatilityStructure::swap_length_tenor(const Period& swap_tenor) {
    ORV_REQUIRE(swap_tenor.length() > 0, "non-positive swap tenor ({}) given", swap_tenor);
    switch (swap_tenor.unit()) {
        case TimeUnit::Months:
            // Cast before dividing, or 18 / 12 would be cut to 1.
            return static_cast<Real>(swap_tenor.length()) / 12.0;
        case TimeUnit::Years:
            return static_cast<Real>(swap_tenor.length());
        default:
            ORV_FAIL("invalid time unit ({}) for swap length", swap_tenor.unit());
    }
}

// Rounds to whole months. 15 January 2025 to 15 January 2030 is 1826 days, or 59.99 months, which
// becomes 60 and so 5.0. A span of 15 days or less rounds to 0.0, a length that
// check_swap_length_slow() rejects.
Real SwaptionVolatilityStructure::swap_length(Date start, Date end) {
    ORV_REQUIRE(end > start, "swap end date ({}) must be greater than start ({})", end, start);
    const Real days = static_cast<Real>(end - start);
    return std::round(days / 365.25 * 12.0) / 12.0;
}

void SwaptionVolatilityStructure::check_swap_tenor(const Period& swap_tenor, bool extrapolate) const {
    ORV_REQUIRE(swap_tenor.length() > 0, "non-positive swap tenor ({}) given", swap_tenor);
    // Extrapolation waives the upper limit only; the sign was tested before.
    if (extrapolate || allows_extrapolation()) return;
    const Period max_tenor = max_swap_tenor();
    // Not greater than the maximum: an undecidable pair fails.
    const std::optional<bool> past = less(max_tenor, swap_tenor);
    ORV_REQUIRE(past.has_value() && !*past, "swap tenor ({}) is past max tenor ({})", swap_tenor, max_tenor);
}

void SwaptionVolatilityStructure::check_swap_length_slow(Real swap_length, bool extrapolate) const {
    // NaN passes the first test and fails the last.
    ORV_REQUIRE(!(swap_length <= 0.0), "non-positive swap length ({}) given", swap_length);
    // A NaN or infinite length has no place on any surface, extrapolating or
    // not: it would come back as an infinite or NaN volatility, or reach a
    // conversion to whole months.
    if (std::isfinite(swap_length) && (extrapolate || allows_extrapolation())) return;
    // Reached without extrapolation, or with a length that is not finite. Positive infinity passes
    // the sign test and fails here against a finite maximum.
    const Real max_length = max_swap_length();
    ORV_REQUIRE(swap_length <= max_length, "swap length ({}) is past max length ({})", swap_length, max_length);
}

// The checks come before the conversion to time, so a rejected input does not reach the
// implementation.
Real SwaptionVolatilityStructure::volatility(Date option_date, Real swap_length, Real strike,
                                             bool extrapolate) const {
    check_swap_length(swap_length, extrapolate);
    check_range_date(option_date, extrapolate);
    check_strike(strike, extrapolate);
    const Real t = time_from_reference(option_date);
    return volatility_impl(t, swap_length, strike);
}

Real SwaptionVolatilityStructure::volatility_time(Real option_time, Real swap_length, Real strike,
                                                  bool extrapolate) const {
    check_swap_length(swap_length, extrapolate);
    check_range_time(option_time, extrapolate);
    check_strike(strike, extrapolate);
    return volatility_impl(option_time, swap_length, strike);
}

// The option tenor becomes a date first, so this gives the same answer as asking for that date
// directly.
Real SwaptionVolatilityStructure::volatility_tenors(const Period& option_tenor, const Period& swap_tenor,
                                                    Real strike, bool extrapolate) const {
    const Date option_date = option_date_from_tenor(option_tenor);
    const Real length = swap_length_tenor(swap_tenor);
    return volatility(option_date, length, strike, extrapolate);
}

// Variance is volatility squared times time: 0.20 over 2 years gives 0.08. It is zero for an
// option expiring on the reference date.
Real SwaptionVolatilityStructure::black_variance(Date option_date, Real swap_length, Real strike,
                                                 bool extrapolate) const {
    const Real v = volatility(option_date, swap_length, strike, extrapolate);
    const Real t = time_from_reference(option_date);
    return v * v * t;
}

Real SwaptionVolatilityStructure::black_variance_time(Real option_time, Real swap_length, Real strike,
                                                      bool extrapolate) const {
    const Real v = volatility_time(option_time, swap_length, strike, extrapolate);
    return option_time * v * v;
}

Real SwaptionVolatilityStructure::black_variance_tenors(const Period& option_tenor, const Period& swap_tenor,
                                                        Real strike, bool extrapolate) const {
    // Resolved once and used for both the volatility and the time, so the two factors belong to
    // the same expiry.
    const Date option_date = option_date_from_tenor(option_tenor);
    const Real length = swap_length_tenor(swap_tenor);
    const Real v = volatility(option_date, length, strike, extrapolate);
    const Real t = time_from_reference(option_date);
    return v * v * t;
}

// Takes no strike, as the shift varies only with option time and swap length.
Real SwaptionVolatilityStructure::shift(Date option_date, Real swap_length, bool extrapolate) const {
    check_swap_length(swap_length, extrapolate);
    check_range_date(option_date, extrapolate);
    const Real t = time_from_reference(option_date);
    return shift_impl(t, swap_length);
}

Real SwaptionVolatilityStructure::shift_time(Real option_time, Real swap_length, bool extrapolate) const {
    check_swap_length(swap_length, extrapolate);
    check_range_time(option_time, extrapolate);
    return shift_impl(option_time, swap_length);
}

// Throws unconditionally. A shift displaces the rate in a lognormal model, and a normal volatility
// has no such displacement.
void SwaptionVolatilityStructure::fail_shift_of_normal() {
    ORV_FAIL("shift parameter only makes sense for lognormal volatilities");
}

}  // namespace orvane
