// BlackVolTermStructure: Black (lognormal) volatility of an equity-style
// underlying by expiry and strike. A surface supplies the raw volatility and
// total variance; every public query here runs, in order, the range check of
// its time or date, the strike check, the raw operation, and the validation of
// the answer, and stops at the first failure. Surfaces never replace these
// queries.
//
// Holders recognise the concrete surface with dynamic_pointer_cast (the
// Black-Scholes process builds local volatility from the constant and curve
// surfaces).
#pragma once

#include "core/termstructures/volatility/volatility_term_structure.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class BlackVolTermStructure : public VolatilityTermStructure {
public:
    // The step, in years, of the volatility at time 0 and of the
    // instantaneous forward volatility.
    static constexpr Real SMALL_TIME = 1e-5;

    // The raw volatility and total variance, without checks.
    [[nodiscard]] virtual Real black_vol_impl(Real t, Real strike) const = 0;
    [[nodiscard]] virtual Real black_variance_impl(Real t, Real strike) const = 0;

    // t * sigma^2 with sigma = black_vol_impl(t, strike), the volatility
    // checked finite; no range or strike check.
    [[nodiscard]] Real variance_from_vol(Real t, Real strike) const;

    // Spot volatility and total variance.
    [[nodiscard]] Real black_vol(Real t, Real strike, bool extrapolate = false) const {
        check_range_time(t, extrapolate);
        check_strike(strike, extrapolate);
        const Real vol = black_vol_impl(t, strike);
        ensure_finite_volatility(vol);
        return vol;
    }
    [[nodiscard]] Real black_vol_date(Date date, Real strike, bool extrapolate = false) const;
    [[nodiscard]] Real black_variance(Real t, Real strike, bool extrapolate = false) const {
        check_range_time(t, extrapolate);
        check_strike(strike, extrapolate);
        const Real variance = black_variance_impl(t, strike);
        ensure_valid_variance(variance);
        return variance;
    }
    [[nodiscard]] Real black_variance_date(Date date, Real strike, bool extrapolate = false) const;

    // The forward volatility between two expiries: the square root of the
    // forward variance rate; at one instant t > 0 the rate over
    // [t - e, t + e] with e = min(SMALL_TIME, t), at 0 over [0, SMALL_TIME].
    // Only t2 is range-checked. A decreasing total variance fails.
    [[nodiscard]] Real black_forward_vol(Real t1, Real t2, Real strike, bool extrapolate = false) const;
    [[nodiscard]] Real black_forward_vol_dates(Date date1, Date date2, Real strike, bool extrapolate = false) const;
    // The forward total variance between two expiries (0 when they are equal).
    [[nodiscard]] Real black_forward_variance(Real t1, Real t2, Real strike, bool extrapolate = false) const;
    [[nodiscard]] Real black_forward_variance_dates(Date date1, Date date2, Real strike,
                                                    bool extrapolate = false) const;

protected:
    BlackVolTermStructure() = default;
    BlackVolTermStructure(const BlackVolTermStructure&) = default;
    BlackVolTermStructure& operator=(const BlackVolTermStructure&) = default;
};

}  // namespace orvane
