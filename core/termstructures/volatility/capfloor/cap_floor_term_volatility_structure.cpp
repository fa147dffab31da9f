#include "core/termstructures/volatility/capfloor/cap_floor_term_volatility_structure.hpp"

#include "core/error.hpp"

namespace orvane {

Real CapFloorTermVolatilityStructure::volatility_time(Real t, Real strike, bool extrapolate) const {
    check_range_time(t, extrapolate);
    check_strike(strike, extrapolate);
    return volatility_impl(t, strike);
}

Real CapFloorTermVolatilityStructure::volatility_date(Date end_date, Real strike, bool extrapolate) const {
    check_range_date(end_date, extrapolate);
    const Real t = time_from_reference(end_date);
    return volatility_time(t, strike, extrapolate);
}

Real CapFloorTermVolatilityStructure::volatility_tenor(const Period& option_tenor, Real strike,
                                                       bool extrapolate) const {
    const Date end = option_date_from_tenor(option_tenor);
    return volatility_date(end, strike, extrapolate);
}

}  // namespace orvane
