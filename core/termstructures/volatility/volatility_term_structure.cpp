#include "core/termstructures/volatility/volatility_term_structure.hpp"

#include <cmath>
#include <optional>

#include "core/error.hpp"
#include "core/time/calendar.hpp"
#include "support/fatal.hpp"

namespace orvane {

Date VolatilityTermStructure::option_date_from_tenor(const Period& tenor) const {
    // The calendar first: a structure without one reports that even when its
    // reference date could not be computed either.
    const std::optional<Calendar> cal = calendar();
    ORV_REQUIRE(cal.has_value(), "no calendar provided for this volatility term structure");
    const Date reference = reference_date();
    return volatility_detail::advance_option_date(*cal, reference, tenor, business_day_convention());
}

void VolatilityTermStructure::check_strike_outside(Real strike, bool extrapolate) const {
    ORV_REQUIRE(std::isfinite(strike), "strike ({}) must be finite", strike);
    if (extrapolate || allows_extrapolation()) return;
    const Real low = min_strike();
    const Real high = max_strike();
    ORV_REQUIRE(low <= strike && strike <= high, "strike ({}) is outside the curve domain [{},{}]", strike, low,
                high);
}

namespace volatility_detail {

Date advance_option_date(const Calendar& calendar, Date reference, const Period& tenor,
                         BusinessDayConvention convention) {
    // A long option tenor from a late reference date leaves the date range;
    // that is bad input, not a broken invariant.
    try {
        return calendar.advance_by_period(reference, tenor, convention, false);
    } catch (const FatalError& e) {
        ORV_FAIL("{}", e.text());
    }
}

void fail_invalid_variance(Real variance) {
    ORV_FAIL("variance ({}) must be finite and non-negative", variance);
}

void fail_non_finite_volatility(Real volatility) { ORV_FAIL("volatility ({}) must be finite", volatility); }

}  // namespace volatility_detail

void ensure_non_decreasing(Real previous, Real next) {
    ensure_valid_variance(previous);
    ensure_valid_variance(next);
    ORV_REQUIRE(next >= previous, "variances must be non-decreasing");
}

}  // namespace orvane
