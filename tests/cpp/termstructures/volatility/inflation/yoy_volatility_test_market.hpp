// Shared set-up of the year-on-year optionlet volatility tests: the market
// of the year-on-year coupon tests (today Friday 15 March 2024, a monthly
// index on a flat 2.5% curve, a flat 5% nominal curve) and surface builders
// on TARGET with no settlement days.
#pragma once

#include <memory>
#include <vector>

#include "core/termstructures/volatility/inflation/constant_yoy_optionlet_volatility.hpp"
#include "core/termstructures/volatility/inflation/interpolated_yoy_optionlet_volatility_curve.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "tests/cpp/cashflows/yoy_test_market.hpp"

namespace orvane::yoy_volatility_test {

using yoy_test::YoYMarket;

inline const Period THREE_MONTHS(3, TimeUnit::Months);
inline const Period NO_LAG(0, TimeUnit::Days);

// 30/360 makes a whole year exactly 1.0.
inline DayCounter thirty360() { return Thirty360::with_convention(Thirty360::Convention::BondBasis); }

inline std::shared_ptr<ConstantYoYOptionletVolatility> constant(const YoYMarket& m, Real vol, bool interpolated,
                                                                DayCounter dc = Actual365Fixed::make(),
                                                                Real min_strike = -1.0, Real max_strike = 3.0) {
    return ConstantYoYOptionletVolatility::make(0, Target::make(), BusinessDayConvention::ModifiedFollowing,
                                                std::move(dc), THREE_MONTHS, Frequency::Monthly, vol, min_strike,
                                                max_strike, interpolated, m.settings);
}

inline std::shared_ptr<InterpolatedYoYOptionletVolatilityCurve> node_curve(const YoYMarket& m,
                                                                          std::vector<Date> dates,
                                                                          std::vector<Real> vols,
                                                                          bool interpolated = false) {
    return InterpolatedYoYOptionletVolatilityCurve::make(
        0, Target::make(), BusinessDayConvention::ModifiedFollowing, Actual365Fixed::make(), THREE_MONTHS,
        Frequency::Monthly, 0.0, 0.1, interpolated, std::move(dates), std::move(vols), m.settings);
}

}  // namespace orvane::yoy_volatility_test
