/*
 * Answers volatility queries from a straight-line interpolation over dated nodes. The factory
 * turns the node dates into times from the reference date, and the constructor then reads the base
 * level off the finished interpolation. A query moves its date back by the lag, checks date and
 * strike against the limits and interpolates at the resulting time; total variance builds on that
 * result. The two free functions hold the end-segment continuation and the maximum-date rule,
 * which the strike-interpolated and piecewise surfaces reuse.
 */
#include "core/termstructures/volatility/inflation/interpolated_yoy_optionlet_volatility_curve.hpp"

#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "core/termstructures/interpolated_curve.hpp"

namespace orvane {

Real extended_value(const LinearInterpolation& interpolation, Real x) {
    const auto xs = interpolation.x();
    const Real first = xs.front();
    const Real last = xs.back();
    if (x >= first && x <= last) return interpolation.value(x);
    // With end nodes (1, 0.10) and (2, 0.12), x = 3 picks end = 2 and gives 0.12 + 1 * 0.02 =
    // 0.14.
    const Real end = x < first ? first : last;
    return interpolation.value(end) + (x - end) * interpolation.derivative(end);
}

Date yoy_node_max_date(const Calendar& calendar, BusinessDayConvention convention, Date reference, Real last_time) {
    // A last time of 4.3 rounds up to 5 years. The test below is negated so that a NaN also takes
    // the last-date branch and is not cast to an integer. With the range ending in 2199, a
    // reference year of 2190 lets 8 years through and sends 9 to the last date.
    const Real years = std::ceil(last_time);
    // One spare year for the roll; past it the date range ends first.
    if (!(years < static_cast<Real>(Date::MAX_YEAR - reference.year()))) return Date::from_serial(Date::MAX_SERIAL);
    return calendar.advance(reference, static_cast<std::int32_t>(years), TimeUnit::Years, convention, false);
}

InterpolatedYoYOptionletVolatilityCurve::InterpolatedYoYOptionletVolatilityCurve(
    Key, YoYOptionletVolatilitySurfaceBase base, std::vector<Date> dates, std::vector<Real> times,
    std::vector<Real> volatilities, Real min_strike, Real max_strike)
    : base_(std::move(base)),
      interpolation_(std::move(times), std::move(volatilities)),
      dates_(std::move(dates)),
      min_strike_(min_strike),
      max_strike_(max_strike) {
    // Needs both the base and the interpolation, so it runs after the initialiser list. It is
    // computed once, like the node times.
    base_level_ = extended_value(interpolation_, base_.time_from_reference(base_.base_date()));
}

std::shared_ptr<InterpolatedYoYOptionletVolatilityCurve> InterpolatedYoYOptionletVolatilityCurve::make(
    std::uint32_t settlement_days, Calendar calendar, BusinessDayConvention business_day_convention,
    DayCounter day_counter, const Period& observation_lag, Frequency frequency, Real min_strike, Real max_strike,
    bool index_is_interpolated, std::vector<Date> dates, std::vector<Real> volatilities,
    std::shared_ptr<Settings> settings) {
    ORV_REQUIRE(dates.size() == volatilities.size(), "must have same number of dates and vols: {} vs {}",
                dates.size(), volatilities.size());
    // One node would give no segment and so no slope for the base level to continue.
    ORV_REQUIRE(dates.size() >= 2, "must have at least two dates: {}", dates.size());
    YoYOptionletVolatilitySurfaceBase base(settlement_days, std::move(calendar), business_day_convention,
                                           std::move(day_counter), observation_lag, frequency, index_is_interpolated,
                                           std::move(settings));
    // Must precede the return statement, which moves both base and dates away.
    std::vector<Real> times =
        interpolated_curve_detail::times_from_dates(dates, base.reference_date(), base.require_day_counter());
    return std::make_shared<InterpolatedYoYOptionletVolatilityCurve>(Key(), std::move(base), std::move(dates),
                                                                     std::move(times), std::move(volatilities),
                                                                     min_strike, max_strike);
}

Date InterpolatedYoYOptionletVolatilityCurve::max_date() const {
    const auto& calendar = base_.term_structure().calendar();
    Date reference;
    try {
        reference = base_.reference_date();
    } catch (const CoreError&) {
        return dates_.back();
    }
    if (!calendar) return dates_.back();
    return yoy_node_max_date(*calendar, base_.business_day_convention(), reference, interpolation_.x().back());
}

Real InterpolatedYoYOptionletVolatilityCurve::volatility(Date date, const Period& observation_lag,
                                                         Real strike) const {
    const Date adjusted = base_.lag_adjusted(date, observation_lag);
    // The limit is rounded up to whole years: with a last node at 4.3, a time of 4.8 can pass here
    // and is then refused by the interpolation.
    base_.check_range(adjusted, max_date(), strike, min_strike_, max_strike_);
    const Real t = base_.time_from_reference(adjusted);
    return interpolation_.value(t);
}

Real InterpolatedYoYOptionletVolatilityCurve::total_variance(Date date, const Period& observation_lag,
                                                             Real strike) const {
    const Real vol = volatility(date, observation_lag, strike);
    // Takes the caller's date and lag, not the adjusted date, so the lag is not applied twice. A
    // volatility of 0.2 over 2 years gives 0.08.
    return vol * vol * base_.time_from_base(date, observation_lag);
}

Real InterpolatedYoYOptionletVolatilityCurve::base_level() const {
    ORV_REQUIRE(base_level_.has_value(), "base volatility, for base_date(), not set");
    return *base_level_;
}

}  // namespace orvane
