/*
 * Wraps a surface's raw volatility and variance in checked queries by date and between two
 * expiries. Date queries convert to time once the range check has passed; forward queries take the
 * difference of two total variances at the same strike. The forward date versions delegate to the
 * time versions, so the arithmetic exists once.
 */
#include "core/termstructures/volatility/black_vol_term_structure.hpp"

#include <algorithm>
#include <cmath>

#include "core/error.hpp"

namespace orvane {

// Relies on black_vol_impl alone. A surface whose black_vol_impl is itself derived from variance
// must not build its black_variance_impl on this, or the two would call each other without end.
Real BlackVolTermStructure::variance_from_vol(Real t, Real strike) const {
    const Real vol = black_vol_impl(t, strike);
    ensure_finite_volatility(vol);
    return t * (vol * vol);
}

Real BlackVolTermStructure::black_vol_date(Date date, Real strike, bool extrapolate) const {
    check_range_date(date, extrapolate);
    check_strike(strike, extrapolate);
    const Real t = time_from_reference(date);
    const Real vol = black_vol_impl(t, strike);
    ensure_finite_volatility(vol);
    return vol;
}

Real BlackVolTermStructure::black_variance_date(Date date, Real strike, bool extrapolate) const {
    check_range_date(date, extrapolate);
    check_strike(strike, extrapolate);
    const Real t = time_from_reference(date);
    const Real variance = black_variance_impl(t, strike);
    ensure_valid_variance(variance);
    return variance;
}

Real BlackVolTermStructure::black_forward_vol(Real t1, Real t2, Real strike, bool extrapolate) const {
    // NaN fails the comparison; the finite tests also stop two equal infinities, which would pass
    // it.
    ORV_REQUIRE(t1 <= t2 && std::isfinite(t1) && std::isfinite(t2), "{} later than {}", t1, t2);
    check_range_time(t2, extrapolate);
    check_strike(strike, extrapolate);
    if (t1 == t2) {
        // A window centred on 0 would need a negative time, so the rate is taken forward from 0,
        // where no variance has built up yet.
        if (t1 == 0.0) {
            const Real v = black_variance_impl(SMALL_TIME, strike);
            ensure_valid_variance(v);
            return std::sqrt(v / SMALL_TIME);
        }
        // Symmetric around t1, never reaching below time 0.
        const Real eps = std::min(SMALL_TIME, t1);
        const Real v1 = black_variance_impl(t1 - eps, strike);
        const Real v2 = black_variance_impl(t1 + eps, strike);
        ensure_non_decreasing(v1, v2);
        return std::sqrt((v2 - v1) / (2.0 * eps));
    }
    const Real v1 = black_variance_impl(t1, strike);
    const Real v2 = black_variance_impl(t2, strike);
    // Must come before the square root, which would turn a negative difference into NaN. Variances
    // 0.04 at 1 and 0.13 at 2 give sqrt(0.09 / 1) = 0.3.
    ensure_non_decreasing(v1, v2);
    return std::sqrt((v2 - v1) / (t2 - t1));
}

Real BlackVolTermStructure::black_forward_variance(Real t1, Real t2, Real strike, bool extrapolate) const {
    ORV_REQUIRE(t1 <= t2 && std::isfinite(t1) && std::isfinite(t2), "{} later than {}", t1, t2);
    check_range_time(t2, extrapolate);
    check_strike(strike, extrapolate);
    // Equal times need no special case here, as nothing is divided by t2 - t1.
    const Real v1 = black_variance_impl(t1, strike);
    const Real v2 = black_variance_impl(t2, strike);
    ensure_non_decreasing(v1, v2);
    return v2 - v1;
}

Real BlackVolTermStructure::black_forward_vol_dates(Date date1, Date date2, Real strike, bool extrapolate) const {
    ORV_REQUIRE(date2 >= date1, "{} later than {}", date1, date2);
    check_range_date(date2, extrapolate);
    const Real t1 = time_from_reference(date1);
    const Real t2 = time_from_reference(date2);
    // The strike check happens inside this call, which also repeats the range check on t2 as a
    // time.
    return black_forward_vol(t1, t2, strike, extrapolate);
}

Real BlackVolTermStructure::black_forward_variance_dates(Date date1, Date date2, Real strike,
                                                         bool extrapolate) const {
    ORV_REQUIRE(date2 >= date1, "{} later than {}", date1, date2);
    check_range_date(date2, extrapolate);
    const Real t1 = time_from_reference(date1);
    const Real t2 = time_from_reference(date2);
    return black_forward_variance(t1, t2, strike, extrapolate);
}

}  // namespace orvane
