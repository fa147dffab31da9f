/*
 * Bootstraps a volatility curve for one strike band from a set of helpers and answers queries from
 * the stored nodes. The factory checks the helpers and registers one updater with them and with
 * the term-structure notifier. The bootstrap runs through a lazy object, and the accessors that
 * return nodes trigger it before reading the store. The maximum date instead reads the store as it
 * stands, so it can be asked for without starting a bootstrap.
 */
#include "core/termstructures/volatility/inflation/piecewise_yoy_optionlet_volatility_curve.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/termstructures/volatility/inflation/interpolated_yoy_optionlet_volatility_curve.hpp"
#include "support/assert.hpp"

namespace orvane {

// Leaves the curve incomplete: make still has to set self_ and register updater_. Both observable_
// and updater_ are derived from lazy_, which must therefore be declared ahead of them.
PiecewiseYoYOptionletVolatilityCurve::PiecewiseYoYOptionletVolatilityCurve(
    Key, YoYOptionletVolatilitySurfaceBase base, Real min_strike, Real max_strike,
    std::optional<Real> base_volatility, std::vector<std::shared_ptr<YoYOptionletVolatilityHelper>> helpers)
    : base_(std::move(base)),
      min_strike_(min_strike),
      max_strike_(max_strike),
      base_volatility_(base_volatility),
      helpers_(std::move(helpers)),
      lazy_(LazyObject::make(true)),
      observable_(lazy_->borrow()->observable()),
      updater_(LazyUpdater::make(lazy_)) {}

std::shared_ptr<PiecewiseYoYOptionletVolatilityCurve> PiecewiseYoYOptionletVolatilityCurve::make(
    std::uint32_t settlement_days, Calendar calendar, BusinessDayConvention business_day_convention,
    DayCounter day_counter, const Period& observation_lag, Frequency frequency, bool index_is_interpolated,
    Real min_strike, Real max_strike, std::optional<Real> base_volatility,
    std::vector<std::shared_ptr<YoYOptionletVolatilityHelper>> helpers, std::shared_ptr<Settings> settings) {
    ORV_REQUIRE(!helpers.empty(), "no bootstrap helpers given");
    // The curve dates its nodes on `settings` while each helper's cap/floor
    // expires and fixes on its own: one Settings object, or the two would mix.
    for (const auto& helper : helpers) {
        ORV_ASSERT(helper != nullptr, "null bootstrap helper given");
        const std::shared_ptr<Settings> priced_on = helper->pricing_settings();
        // Compares pointers, so an equal but separate Settings object is refused, while a helper
        // that reports none is accepted. The loop must run before settings and helpers are moved
        // into the curve.
        ORV_REQUIRE(priced_on == nullptr || priced_on == settings, "curve and helpers must share settings");
    }
    auto curve = std::make_shared<PiecewiseYoYOptionletVolatilityCurve>(
        Key(),
        YoYOptionletVolatilitySurfaceBase(settlement_days, std::move(calendar), business_day_convention,
                                          std::move(day_counter), observation_lag, frequency, index_is_interpolated,
                                          std::move(settings)),
        min_strike, max_strike, base_volatility, std::move(helpers));
    // Set here because no shared owner exists yet inside the constructor. The link is weak; an
    // owning one would make the curve keep itself alive.
    curve->self_ = std::static_pointer_cast<YoYOptionletVolatilitySurface>(curve);
    for (const auto& helper : curve->helpers_) helper->observable().register_observer(curve->updater_);
    // The term-structure notifier relays evaluation-date changes.
    curve->base_.term_structure().observable()->register_observer(curve->updater_);
    return curve;
}

void PiecewiseYoYOptionletVolatilityCurve::calculate() const {
    // The bootstrap receives the curve itself, so what it calls back on the curve must not depend
    // on a finished calculation.
    LazyObject::calculate(lazy_, [this] { bootstrap_.calculate(*this); });
}

Date PiecewiseYoYOptionletVolatilityCurve::base_date() const {
    // The date does not come from the nodes, but asking for it still triggers the bootstrap, and a
    // bootstrap error reaches the caller.
    calculate();
    return base_.base_date();
}

Date PiecewiseYoYOptionletVolatilityCurve::node_max_date() const {
    Real last_time;
    {
        // Only the last time is copied out, and the borrow ends before the calendar arithmetic.
        // With no nodes yet, the limit falls back to the reference date, or to the null date if
        // that cannot be had.
        const auto store = store_.borrow();
        if (store->times.empty()) {
            try {
                return base_.reference_date();
            } catch (const CoreError&) {
                return Date();
            }
        }
        last_time = store->times.back();
    }
    try {
        // A last node at 2.5 years puts the limit 3 calendar years after the reference date.
        return yoy_node_max_date(*base_.term_structure().calendar(), base_.business_day_convention(),
                                 base_.reference_date(), last_time);
    } catch (const CoreError&) {
        return Date();
    }
}

Date PiecewiseYoYOptionletVolatilityCurve::max_date() const { return node_max_date(); }

Real PiecewiseYoYOptionletVolatilityCurve::volatility(Date date, const Period& observation_lag, Real strike) const {
    const Date adjusted = base_.lag_adjusted(date, observation_lag);
    try {
        // Tried before the range check because node_max_date reads the last node time without
        // calculating it.
        calculate();
    } catch (const CoreError&) {
        // reported below, after the range check
    }
    base_.check_range(adjusted, node_max_date(), strike, min_strike_, max_strike_);
    const Real t = base_.time_from_reference(adjusted);
    // Repeated without a handler: if the bootstrap fails again, its error now reaches the caller,
    // though only for a query that passed the range check.
    calculate();
    const auto store = store_.borrow();
    const auto* interpolation = store->interpolation();
    // The pointer can be null when the store holds no interpolation, so it is tested before use.
    ORV_REQUIRE(interpolation != nullptr, "curve not bootstrapped: no interpolation available");
    return interpolation->value(t);
}

Real PiecewiseYoYOptionletVolatilityCurve::total_variance(Date date, const Period& observation_lag,
                                                          Real strike) const {
    const Real vol = volatility(date, observation_lag, strike);
    // A volatility of 0.3 half a year from the base gives 0.09 * 0.5 = 0.045.
    return vol * vol * base_.time_from_base(date, observation_lag);
}

Real PiecewiseYoYOptionletVolatilityCurve::base_level() const {
    // This is the optional value handed to make, not one read from the nodes, so no bootstrap is
    // triggered and a curve built without it fails here.
    ORV_REQUIRE(base_volatility_.has_value(), "base volatility, for base_date(), not set");
    return *base_volatility_;
}

std::vector<Date> PiecewiseYoYOptionletVolatilityCurve::dates() const {
    calculate();
    // Returned by value, as are times and data, so the caller's copy outlasts the borrow and any
    // later change to the store.
    return store_.borrow()->dates;
}

std::vector<Real> PiecewiseYoYOptionletVolatilityCurve::times() const {
    calculate();
    return store_.borrow()->times;
}

std::vector<Real> PiecewiseYoYOptionletVolatilityCurve::data() const {
    calculate();
    return store_.borrow()->data;
}

std::shared_ptr<YoYOptionletVolatilitySurface> PiecewiseYoYOptionletVolatilityCurve::term_structure_shared() const {
    // Locking yields an owning pointer that keeps the curve alive while the caller holds it; it is
    // null once the last owner has gone.
    auto curve = self_.lock();
    ORV_REQUIRE(curve != nullptr, "curve dropped before bootstrap");
    return curve;
}

}  // namespace orvane
