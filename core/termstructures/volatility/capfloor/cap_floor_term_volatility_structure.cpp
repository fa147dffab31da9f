#include "core/termstructures/volatility/capfloor/cap_floor_term_volatility_structure.hpp"

#include "core/error.hpp"

namespace orvane {

Real CapFloorTermVolatilityStructure::volatility_time(Real t, Real strike, bool extrapolate) const {
    check_range_time(t, extrapolate);
    check_strike(strike, extrapolate);
    const Real volatility = volatility_impl(t, strike);
    // A spline through positive quotes can still dip below zero, above all
    // when extrapolated; squared into a variance a negative value would price
    // as its absolute value. NaN is refused too; zero, which a quote may be,
    // is a volatility.
    ORV_REQUIRE(volatility >= 0.0,
                "cap/floor term volatility {} at strike {} and time {} is not positive: the interpolation of the "
                "quotes is outside its domain there",
                volatility, strike, t);
    return volatility;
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
