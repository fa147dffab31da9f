/*
 * Answers with one quoted volatility for the dates and strikes it accepts, and derives a total
 * variance from it. Nothing is cached: the quote is read on each call. volatility() does the
 * checks, and total_variance() relies on it for them before measuring time from the base date.
 */
#include "core/termstructures/volatility/inflation/constant_yoy_optionlet_volatility.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/quotes/simple_quote.hpp"

namespace orvane {

ConstantYoYOptionletVolatility::ConstantYoYOptionletVolatility(Key, YoYOptionletVolatilitySurfaceBase base,
                                                               Handle<Quote> volatility, Real min_strike,
                                                               Real max_strike)
    : base_(std::move(base)), volatility_(std::move(volatility)), min_strike_(min_strike), max_strike_(max_strike) {}

std::shared_ptr<ConstantYoYOptionletVolatility> ConstantYoYOptionletVolatility::make(
    std::uint32_t settlement_days, Calendar calendar, BusinessDayConvention business_day_convention,
    DayCounter day_counter, const Period& observation_lag, Frequency frequency, Real volatility, Real min_strike,
    Real max_strike, bool index_is_interpolated, std::shared_ptr<Settings> settings) {
    // Nobody else holds the quote, so nothing needs to listen to it.
    auto quote = Handle<Quote>::new_unregistered(SimpleQuote::make(volatility));
    return std::make_shared<ConstantYoYOptionletVolatility>(
        Key(),
        YoYOptionletVolatilitySurfaceBase(settlement_days, std::move(calendar), business_day_convention,
                                          std::move(day_counter), observation_lag, frequency, index_is_interpolated,
                                          std::move(settings)),
        std::move(quote), min_strike, max_strike);
}

std::shared_ptr<ConstantYoYOptionletVolatility> ConstantYoYOptionletVolatility::with_quote(
    Handle<Quote> volatility, std::uint32_t settlement_days, Calendar calendar,
    BusinessDayConvention business_day_convention, DayCounter day_counter, const Period& observation_lag,
    Real min_strike, Real max_strike, Frequency frequency, bool index_is_interpolated,
    std::shared_ptr<Settings> settings) {
    auto surface = std::make_shared<ConstantYoYOptionletVolatility>(
        Key(),
        YoYOptionletVolatilitySurfaceBase(settlement_days, std::move(calendar), business_day_convention,
                                          std::move(day_counter), observation_lag, frequency, index_is_interpolated,
                                          std::move(settings)),
        std::move(volatility), min_strike, max_strike);
    // Registration waits until the surface exists, because the updater belongs to its base; a
    // quote change then reaches those observing the term structure.
    surface->volatility_.register_observer(surface->base_.term_structure().updater());
    return surface;
}

// Extrapolation relaxes only the strike range, not the base date check. Both strike limits are
// allowed: with limits 0 and 0.05, a strike of 0.05 passes and 0.06 needs extrapolation. A NaN
// strike also fails without it, since both comparisons are false.
Real ConstantYoYOptionletVolatility::volatility(Date date, const Period& observation_lag, Real strike) const {
    const Date adjusted = base_.lag_adjusted(date, observation_lag);
    const Date base = base_.base_date();
    ORV_REQUIRE(adjusted >= base, "date ({}) is before base date ({})", adjusted, base);
    ORV_REQUIRE(base_.term_structure().extrapolate() || (strike >= min_strike_ && strike <= max_strike_),
                "strike ({}) is outside the curve domain [{},{}] at date = {}", strike, min_strike_, max_strike_,
                adjusted);
    return volatility_.current_link()->value();
}

// volatility() runs first, so a lagged date before the base date fails before a time is computed.
// Time runs from the base date to the lagged date: a volatility of 0.01 over 2 years gives 0.01 *
// 0.01 * 2 = 0.0002, and a lagged date equal to the base date gives zero.
Real ConstantYoYOptionletVolatility::total_variance(Date date, const Period& observation_lag, Real strike) const {
    const Real vol = volatility(date, observation_lag, strike);
    const DayCounter& dc = base_.require_day_counter();
    const Real t = dc.year_fraction(base_.base_date(), base_.lag_adjusted(date, observation_lag));
    return vol * vol * t;
}

// volatility() sets no upper limit on dates, so the highest date serial is returned.
Date ConstantYoYOptionletVolatility::max_date() const { return Date::from_serial(Date::MAX_SERIAL); }

}  // namespace orvane
