// LocalVolTermStructure: the local volatility sigma(t, S), the instantaneous
// volatility of the underlying at time t when it stands at level S. A
// structure supplies the raw value; the queries check the time or date range,
// then the level (as a strike), then refuse a non-finite answer.
#pragma once

#include "core/termstructures/volatility/volatility_term_structure.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class LocalVolTermStructure : public VolatilityTermStructure {
public:
    [[nodiscard]] virtual Real local_vol_impl(Real t, Real underlying_level) const = 0;

    [[nodiscard]] Real local_vol(Real t, Real underlying_level, bool extrapolate = false) const {
        check_range_time(t, extrapolate);
        check_strike(underlying_level, extrapolate);
        return checked(local_vol_impl(t, underlying_level));
    }
    [[nodiscard]] Real local_vol_date(Date date, Real underlying_level, bool extrapolate = false) const;

protected:
    LocalVolTermStructure() = default;
    LocalVolTermStructure(const LocalVolTermStructure&) = default;
    LocalVolTermStructure& operator=(const LocalVolTermStructure&) = default;

private:
    // Refuses a NaN or infinite local volatility.
    static Real checked(Real vol) {
        if (vol >= -MAX_REAL && vol <= MAX_REAL) [[likely]]
            return vol;
        fail_non_finite(vol);
    }
    [[noreturn]] static void fail_non_finite(Real vol);
};

}  // namespace orvane
