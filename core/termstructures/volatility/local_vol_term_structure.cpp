/*
 * Answers local volatility by date: the date and level are checked, the date becomes a time, and
 * the implementation's value must be finite to be returned.
 */
#include "core/termstructures/volatility/local_vol_term_structure.hpp"

#include "core/error.hpp"

namespace orvane {

Real LocalVolTermStructure::local_vol_date(Date date, Real underlying_level, bool extrapolate) const {
    check_range_date(date, extrapolate);
    check_strike(underlying_level, extrapolate);
    const Real t = time_from_reference(date);
    return checked(local_vol_impl(t, underlying_level));
}

void LocalVolTermStructure::fail_non_finite(Real vol) { ORV_FAIL("volatility ({}) must be finite", vol); }

}  // namespace orvane
