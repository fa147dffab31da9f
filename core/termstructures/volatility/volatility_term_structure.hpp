// VolatilityTermStructure: what every volatility structure adds to a term
// structure: the convention that turns an option tenor into an option date,
// a strike domain, and the strike check that every query runs after its range
// check. The three validators below are the checks the Black and local
// volatility queries apply to every answer.
#pragma once

#include "core/termstructures/term_structure.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/date.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class VolatilityTermStructure : public TermStructure {
public:
    // The convention applied when an option tenor becomes an option date.
    [[nodiscard]] virtual BusinessDayConvention business_day_convention() const = 0;
    // The strike domain, both ends inclusive; structures without a strike
    // dimension answer -MAX_REAL and MAX_REAL.
    [[nodiscard]] virtual Real min_strike() const = 0;
    [[nodiscard]] virtual Real max_strike() const = 0;

    // The reference date advanced by `tenor` on the structure's calendar under
    // business_day_convention(), without the end-of-month rule. Fails with "no
    // calendar provided for this volatility term structure" before the
    // reference date is asked for.
    [[nodiscard]] virtual Date option_date_from_tenor(const Period& tenor) const;

    // Refuses a non-finite strike always (extrapolation or not), and one
    // outside [min_strike(), max_strike()] unless extrapolation is requested or
    // enabled on the structure.
    void check_strike(Real strike, bool extrapolate) const {
        if (strike >= min_strike() && strike <= max_strike() && strike >= -MAX_REAL && strike <= MAX_REAL)
            [[likely]]
            return;
        check_strike_outside(strike, extrapolate);
    }

protected:
    VolatilityTermStructure() = default;
    VolatilityTermStructure(const VolatilityTermStructure&) = default;
    VolatilityTermStructure& operator=(const VolatilityTermStructure&) = default;

private:
    // The slow half of check_strike, reached only off the domain.
    void check_strike_outside(Real strike, bool extrapolate) const;
};

// Refuses a NaN, infinite or negative total variance ("variance ({}) must be
// finite and non-negative"); -0.0 passes.
inline void ensure_valid_variance(Real variance);
// Both variances valid, and `next` not below `previous` ("variances must be
// non-decreasing"); equal variances pass.
void ensure_non_decreasing(Real previous, Real next);
// Refuses a NaN or infinite volatility ("volatility ({}) must be finite"); the
// sign is not tested.
inline void ensure_finite_volatility(Real volatility);

namespace volatility_detail {
// The calendar's advance of `reference` by `tenor` (end-of-month rule off);
// a result outside 1901..2199 is reported as a CoreError carrying the date
// arithmetic's text instead of a fault.
[[nodiscard]] Date advance_option_date(const Calendar& calendar, Date reference, const Period& tenor,
                                       BusinessDayConvention convention);
[[noreturn]] void fail_invalid_variance(Real variance);
[[noreturn]] void fail_non_finite_volatility(Real volatility);
}  // namespace volatility_detail

inline void ensure_valid_variance(Real variance) {
    // NaN fails the first comparison; -0.0 passes it.
    if (variance >= 0.0 && variance <= MAX_REAL) [[likely]]
        return;
    volatility_detail::fail_invalid_variance(variance);
}

inline void ensure_finite_volatility(Real volatility) {
    if (volatility >= -MAX_REAL && volatility <= MAX_REAL) [[likely]]
        return;
    volatility_detail::fail_non_finite_volatility(volatility);
}

}  // namespace orvane
