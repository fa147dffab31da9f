// OptionletVolatilityStructure: caplet (optionlet) volatilities by option
// expiry (a time, a date or a tenor) and strike, and the whole smile at one
// expiry as a SmileSection.
//
// A surface supplies four raw operations (volatility, smile section,
// volatility type, displacement); the public queries are written once here:
// they check the expiry against the range, then the strike, before asking the
// raw operation.
#pragma once

#include <memory>

#include "core/termstructures/volatility/smile_section.hpp"
#include "core/termstructures/volatility/volatility_term_structure.hpp"
#include "core/termstructures/volatility/volatility_type.hpp"
#include "core/time/date.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class OptionletVolatilityStructure : public VolatilityTermStructure {
public:
    // The smile at an option time, unchecked; a new section owned by the
    // caller.
    [[nodiscard]] virtual std::shared_ptr<SmileSection> smile_section_impl(Real option_time) const = 0;
    // The volatility at an option time and strike, unchecked.
    [[nodiscard]] virtual Real volatility_impl(Real option_time, Real strike) const = 0;
    [[nodiscard]] virtual VolatilityType volatility_type() const = 0;
    // The shift added to forwards and strikes by shifted-lognormal surfaces.
    [[nodiscard]] virtual Real displacement() const = 0;

    // check_range_time, then smile_section_impl; no strike check.
    [[nodiscard]] std::shared_ptr<SmileSection> smile_section(Real option_time, bool extrapolate = false) const;
    // check_range_date, then the smile at the date's time.
    [[nodiscard]] std::shared_ptr<SmileSection> smile_section_date(Date option_date, bool extrapolate = false) const;
    // The smile at the option date of the tenor, range-checked as a date.
    [[nodiscard]] std::shared_ptr<SmileSection> smile_section_tenor(const Period& option_tenor,
                                                                    bool extrapolate = false) const;

    // check_range_time, check_strike, then volatility_impl.
    [[nodiscard]] Real volatility(Real option_time, Real strike, bool extrapolate = false) const {
        check_range_time(option_time, extrapolate);
        check_strike(strike, extrapolate);
        return volatility_impl(option_time, strike);
    }
    // check_range_date, check_strike, then volatility_impl at the date's time.
    [[nodiscard]] Real volatility_date(Date option_date, Real strike, bool extrapolate = false) const {
        check_range_date(option_date, extrapolate);
        check_strike(strike, extrapolate);
        return volatility_impl(time_from_reference(option_date), strike);
    }
    // volatility_date at the option date of the tenor.
    [[nodiscard]] Real volatility_tenor(const Period& option_tenor, Real strike, bool extrapolate = false) const;

    // The variance is the square of the volatility times the time, whatever
    // the volatility type: for a normal surface it is a normal variance.
    [[nodiscard]] Real black_variance(Real option_time, Real strike, bool extrapolate = false) const {
        const Real v = volatility(option_time, strike, extrapolate);
        return option_time * (v * v);
    }
    // The checks and the time of volatility_date, the time taken once.
    [[nodiscard]] Real black_variance_date(Date option_date, Real strike, bool extrapolate = false) const {
        check_range_date(option_date, extrapolate);
        check_strike(strike, extrapolate);
        const Real t = time_from_reference(option_date);
        const Real v = volatility_impl(t, strike);
        return v * v * t;
    }
    // black_variance_date at the option date of the tenor.
    [[nodiscard]] Real black_variance_tenor(const Period& option_tenor, Real strike,
                                            bool extrapolate = false) const;

protected:
    OptionletVolatilityStructure() = default;
    OptionletVolatilityStructure(const OptionletVolatilityStructure&) = default;
    OptionletVolatilityStructure& operator=(const OptionletVolatilityStructure&) = default;
};

}  // namespace orvane
