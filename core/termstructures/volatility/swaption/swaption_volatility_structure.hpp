// SwaptionVolatilityStructure: the volatility, Black variance and lognormal
// shift of a European swaption, addressed by its option expiry (a date, a
// time in years or a tenor) and the length of its underlying swap (years or a
// tenor). A surface supplies four raw operations; the public queries here
// check, in this order, the swap length, the option date or time and the
// strike, and only then ask the raw operation. Surfaces never replace them.
#pragma once

#include <vector>

#include "core/termstructures/volatility/volatility_term_structure.hpp"
#include "core/termstructures/volatility/volatility_type.hpp"
#include "core/time/date.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

// A snapshot of a grid-backed surface's axes; later changes of the surface
// do not reach it.
struct SwaptionVolatilityGrid {
    std::vector<Real> option_times;
    std::vector<Real> swap_lengths;
    std::vector<Date> option_dates;
    std::vector<Period> swap_tenors;
};

class SwaptionVolatilityStructure : public VolatilityTermStructure {
public:
    // ---- raw operations, without checks ----
    [[nodiscard]] virtual Real volatility_impl(Real option_time, Real swap_length, Real strike) const = 0;
    // The longest swap tenor covered.
    [[nodiscard]] virtual Period max_swap_tenor() const = 0;
    [[nodiscard]] virtual VolatilityType volatility_type() const = 0;
    [[nodiscard]] virtual Real shift_impl(Real option_time, Real swap_length) const = 0;
    // The axes of a grid-backed surface; the default refuses (only the
    // at-the-money matrix has one).
    [[nodiscard]] virtual SwaptionVolatilityGrid discrete_grid() const;

    // ---- swap lengths ----
    // The swap length of max_swap_tenor() (the messages of swap_length_tenor).
    [[nodiscard]] Real max_swap_length() const { return swap_length_tenor(max_swap_tenor()); }
    // Months / 12 or years; "non-positive swap tenor ({}) given", "invalid
    // time unit ({}) for swap length".
    [[nodiscard]] static Real swap_length_tenor(const Period& swap_tenor);
    // round(days / 365.25 * 12) / 12, halves away from zero; "swap end date
    // ({}) must be greater than start ({})" unless end > start.
    [[nodiscard]] static Real swap_length(Date start, Date end);
    // A non-positive tenor always fails; past max_swap_tenor() (or not
    // comparable with it) fails unless extrapolation is requested or enabled.
    void check_swap_tenor(const Period& swap_tenor, bool extrapolate) const;
    // A non-positive length always fails, and so does a NaN or infinite one
    // (with the past-max message); a length past max_swap_length() fails
    // unless extrapolation is requested or enabled.
    void check_swap_length(Real swap_length, bool extrapolate) const {
        if (swap_length > 0.0 && swap_length <= MAX_REAL && (extrapolate || allows_extrapolation())) [[likely]]
            return;
        check_swap_length_slow(swap_length, extrapolate);
    }

    // ---- public queries ----
    [[nodiscard]] Real volatility(Date option_date, Real swap_length, Real strike, bool extrapolate = false) const;
    [[nodiscard]] Real volatility_time(Real option_time, Real swap_length, Real strike,
                                       bool extrapolate = false) const;
    [[nodiscard]] Real volatility_tenors(const Period& option_tenor, const Period& swap_tenor, Real strike,
                                         bool extrapolate = false) const;
    // volatility^2 * time to the option date.
    [[nodiscard]] Real black_variance(Date option_date, Real swap_length, Real strike,
                                      bool extrapolate = false) const;
    [[nodiscard]] Real black_variance_time(Real option_time, Real swap_length, Real strike,
                                           bool extrapolate = false) const;
    [[nodiscard]] Real black_variance_tenors(const Period& option_tenor, const Period& swap_tenor, Real strike,
                                             bool extrapolate = false) const;
    [[nodiscard]] Real shift(Date option_date, Real swap_length, bool extrapolate = false) const;
    [[nodiscard]] Real shift_time(Real option_time, Real swap_length, bool extrapolate = false) const;

protected:
    SwaptionVolatilityStructure() = default;
    SwaptionVolatilityStructure(const SwaptionVolatilityStructure&) = default;
    SwaptionVolatilityStructure& operator=(const SwaptionVolatilityStructure&) = default;

    // The error of a shift asked of a normal surface.
    [[noreturn]] static void fail_shift_of_normal();

private:
    void check_swap_length_slow(Real swap_length, bool extrapolate) const;
};

}  // namespace orvane
