/*
 * Adjusts zero-coupon inflation rates for the season by chaining monthly factors from an anchor
 * month to the month of the target period. The constructor fixes the factor count,
 * seasonality_factor forms the chain, and correct_zero_rate spreads the result over the time since
 * the curve's base month. Year-on-year rates are refused.
 */
#include "core/termstructures/inflation/kerkhof_seasonality.hpp"

#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "core/indexes/inflation_period.hpp"
#include "core/termstructures/inflation/inflation_term_structure.hpp"

namespace orvane {

KerkhofSeasonality::KerkhofSeasonality(Date seasonality_base_date, std::vector<Real> seasonality_factors)
    : base_date_(seasonality_base_date), factors_(std::move(seasonality_factors)) {
    ORV_REQUIRE(!base_date_.is_null(), "null seasonality base date");
    // Exactly twelve entries make month - 1 a valid index for each month in seasonality_factor.
    ORV_REQUIRE(factors_.size() == 12, "12 monthly seasonal factors needed for Kerkhof Seasonality: got {}",
                factors_.size());
}

std::shared_ptr<KerkhofSeasonality> KerkhofSeasonality::make(Date seasonality_base_date,
                                                              std::vector<Real> seasonality_factors) {
    return std::make_shared<KerkhofSeasonality>(seasonality_base_date, std::move(seasonality_factors));
}

Real KerkhofSeasonality::seasonality_factor(Date to) const {
    const auto mb = static_cast<int>(base_date_.month());
    const auto mt = static_cast<int>(to.month());
    Real product = 1.0;
    if (mt > mb) {
        // The anchor month's own factor is left out. From March to May this multiplies entries 3
        // and 4, those of April and May.
        for (int m = mb + 1; m <= mt; ++m) product *= factors_[static_cast<std::size_t>(m - 1)];
        return product;
    }
    if (mt < mb) {
        // From March back to January the product covers February and March, entries 1 and 2, and
        // is then inverted.
        for (int m = mt + 1; m <= mb; ++m) product *= factors_[static_cast<std::size_t>(m - 1)];
        return 1.0 / product;
    }
    return 1.0;
}

Real KerkhofSeasonality::correct_zero_rate(Date date, Real rate, const InflationTermStructure& curve) const {
    const Date p = inflation_period(date, curve.frequency()).first;
    const Date base = curve.try_base_date();
    const Date b = inflation_period(base, Frequency::Monthly).first;
    const Real t = curve.require_day_counter().year_fraction(b, p);
    // In the base period there is no time to spread K over; K^(1/0) would
    // give +inf or exactly -1 as a rate.
    if (t == 0.0) return rate;
    const Real k = seasonality_factor(p);
    // Taking the 1/t power makes the compounded level at t move by exactly k. With rate 0.03, k
    // 1.02 and t 2, the result is 1.03 * 1.00995 - 1, about 0.0402.
    return (1.0 + rate) * std::pow(k, 1.0 / t) - 1.0;
}

Real KerkhofSeasonality::correct_yoy_rate(Date, Real, const InflationTermStructure&) const {
    ORV_FAIL("Seasonal Kerkhof model is not defined on YoY rates");
}

}  // namespace orvane
