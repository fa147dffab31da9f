/*
 * Reads volatilities off strike curves that a stripper derives from a cap/floor price surface. The
 * factories assemble engine and stripper, run the stripping, and then register the invalidator
 * that empties the cache. A query turns its date into a lag-adjusted date and that into a slice
 * date, loads the slice into a shared cell and interpolates across strikes. The cell holds one
 * slice together with the date limits of the last reference date. Slices are loaded between
 * borrows of the cell, so code that borrows it again must not run inside one.
 */
#include "core/termstructures/volatility/inflation/k_interpolated_yoy_optionlet_volatility_surface.hpp"

#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "core/indexes/inflation_period.hpp"
#include "core/pricingengines/inflation/yoy_inflation_cap_floor_engine.hpp"
#include "core/termstructures/volatility/inflation/interpolated_yoy_optionlet_volatility_curve.hpp"

namespace orvane {

KInterpolatedYoYOptionletVolatilitySurface::KInterpolatedYoYOptionletVolatilitySurface(
    Key, YoYOptionletVolatilitySurfaceBase base, std::shared_ptr<const YoYCapFloorTermPriceSurface> price_surface,
    std::shared_ptr<PricingEngine> engine, std::shared_ptr<YoYOptionletStripper> stripper, Real slope)
    : base_(std::move(base)),
      price_surface_(std::move(price_surface)),
      engine_(std::move(engine)),
      stripper_(std::move(stripper)),
      slope_(slope),
      cache_(make_shared_cell<SliceCache>()),
      observable_(std::make_shared<const Observable>()) {
    // The callback captures the cache cell, not the surface, so it neither keeps the surface alive
    // nor dangles once the surface is gone. Clearing comes before notifying so that an observer
    // that queries at once does not get the old slice.
    invalidator_ = ResetThenNotify::broadcasting(observable_, [cache = cache_] { cache->borrow_mut()->clear(); });
}

std::shared_ptr<KInterpolatedYoYOptionletVolatilitySurface> KInterpolatedYoYOptionletVolatilitySurface::with_stripper(
    std::uint32_t settlement_days, Calendar calendar, BusinessDayConvention business_day_convention,
    DayCounter day_counter, const Period& observation_lag,
    std::shared_ptr<const YoYCapFloorTermPriceSurface> price_surface, Real slope,
    std::shared_ptr<PricingEngine> engine, std::shared_ptr<YoYOptionletStripper> stripper,
    std::shared_ptr<Settings> settings) {
    // The surface dates its slices on `settings` and strips quotes that the
    // price surface fits through its index: one Settings object.
    ORV_REQUIRE(price_surface->yoy_index()->settings() == settings, "surface and index must share settings");
    ORV_REQUIRE(share_settings(yoy_engine_settings(engine), settings), "surface and engine must share settings");
    // Read out first because price_surface is moved from in the call below, where the order of
    // evaluating arguments is unspecified.
    const Frequency frequency = price_surface->frequency();
    auto surface = std::make_shared<KInterpolatedYoYOptionletVolatilitySurface>(
        Key(),
        YoYOptionletVolatilitySurfaceBase(settlement_days, std::move(calendar), business_day_convention,
                                          std::move(day_counter), observation_lag, frequency, false,
                                          std::move(settings)),
        std::move(price_surface), std::move(engine), std::move(stripper), slope);
    // Goes through the surface's members since the local pointers have been moved from.
    // Registration follows, so an error thrown here leaves the invalidator registered nowhere.
    surface->stripper_->initialize(surface->price_surface_, surface->engine_, slope);
    surface->base_.term_structure().observable()->register_observer(surface->invalidator_);
    surface->stripper_->register_with_curves(surface->invalidator_);
    return surface;
}

std::shared_ptr<KInterpolatedYoYOptionletVolatilitySurface> KInterpolatedYoYOptionletVolatilitySurface::make(
    std::uint32_t settlement_days, Calendar calendar, BusinessDayConvention business_day_convention,
    DayCounter day_counter, const Period& observation_lag,
    std::shared_ptr<const YoYCapFloorTermPriceSurface> price_surface, Real slope,
    std::shared_ptr<const YoYInflationIndex> index, Handle<YieldTermStructure> nominal_term_structure,
    std::shared_ptr<Settings> settings) {
    // The stripping engine fixes on `index` while the surface dates its
    // slices on `settings`: one Settings object.
    ORV_REQUIRE(index->settings() == settings, "surface and index must share settings");
    // Engine and stripper must receive this same handle: a volatility the stripper links into it
    // is the one the engine prices with. With two separate handles the engine would not see the
    // curves being solved.
    const RelinkableHandle<YoYOptionletVolatilitySurface> volatility;
    auto engine = YoYInflationCapFloorEngine::unit_displaced(std::move(index), volatility,
                                                             std::move(nominal_term_structure));
    auto stripper = InterpolatedYoYOptionletStripper::make(volatility);
    return with_stripper(settlement_days, std::move(calendar), business_day_convention, std::move(day_counter),
                         observation_lag, std::move(price_surface), slope, std::move(engine), std::move(stripper),
                         std::move(settings));
}

Date KInterpolatedYoYOptionletVolatilitySurface::max_date() const {
    // The try block covers the addition as well as the reference date, so a CoreError from either
    // ends in the null date.
    try {
        return add_within_range(base_.reference_date(), price_surface_->maturities().back());
    } catch (const CoreError&) {
        return Date();
    }
}

void KInterpolatedYoYOptionletVolatilitySurface::update_slice(Date date) const {
    {
        // The borrow ends with this block, before the stripper is called. An empty cache date
        // compares unequal to every date, so the first call goes on to load.
        const auto cache = cache_->borrow();
        if (cache->date == date) return;
    }
    // Nothing is held while the strike curves bootstrap.
    auto [strikes, volatilities] = stripper_->slice(date);
    // Built before the cell is borrowed for writing: if the stripper or this constructor throws,
    // the old slice and its date stay together unchanged.
    LinearInterpolation interpolation(std::move(strikes), std::move(volatilities));
    auto cache = cache_->borrow_mut();
    cache->interpolation.emplace(std::move(interpolation));
    cache->date = date;
    // The remembered lag-adjusted date belonged to the slice just replaced. Left in place, it
    // would make volatility() take this slice for that date.
    cache->adjusted.reset();
}

std::pair<std::vector<Real>, std::vector<Real>> KInterpolatedYoYOptionletVolatilitySurface::d_slice(Date date) const {
    update_slice(date);
    const auto cache = cache_->borrow();
    const auto x = cache->interpolation->x();
    const auto y = cache->interpolation->y();
    // Copies, because x and y are views into the cached interpolation, which the next load or
    // invalidation replaces.
    return {std::vector<Real>(x.begin(), x.end()), std::vector<Real>(y.begin(), y.end())};
}

Date KInterpolatedYoYOptionletVolatilitySurface::slice_date(Date adjusted) const {
    const Real t = base_.time_from_reference(adjusted);
    // Splits the time into whole years and a remainder of 0 to 364 days on a fixed 365-day year,
    // whatever the day counter. A time of 2.5 gives 2 years and 182 days; -0.25 floors to -1 year
    // and leaves 0.75, so 273 days are added back.
    const Real years = std::floor(t);
    const Real days = std::floor((t - years) * 365.0);
    return advance_within_range(
        advance_within_range(base_.reference_date(), static_cast<std::int64_t>(years), TimeUnit::Years),
        static_cast<std::int64_t>(days), TimeUnit::Days);
}

Real KInterpolatedYoYOptionletVolatilitySurface::volatility(Date date, const Period& observation_lag,
                                                            Real strike) const {
    const Date adjusted = base_.lag_adjusted(date, observation_lag);
    // The range check, with the base and maximum dates of this reference date.
    const Date reference = base_.reference_date();
    Date base;
    Date last;
    {
        // Copies the limits out under a short borrow. A different reference date leaves base null,
        // which serves below as the sign of a miss.
        const auto cache = cache_->borrow();
        if (cache->reference == reference) {
            base = cache->base_date;
            last = cache->max_date;
        }
    }
    if (base.is_null()) {
        // Both dates are computed before the cell is borrowed for writing, so no borrow is held
        // during the date arithmetic.
        base = base_.base_date();
        last = max_date();
        auto cache = cache_->borrow_mut();
        cache->reference = reference;
        cache->base_date = base;
        cache->max_date = last;
    }
    // Tests the lag-adjusted date, not the caller's. Since this comes before any slice is loaded,
    // a refused query does not displace the cached one.
    base_.check_range(adjusted, base, last, strike, stripper_->min_strike(), stripper_->max_strike());

    std::optional<Date> known;
    {
        const auto cache = cache_->borrow();
        if (cache->adjusted == adjusted) known = cache->date;
    }
    if (!known) {
        const Date d = slice_date(adjusted);
        update_slice(d);
        // Has to follow update_slice, which resets this field when it loads. It is also set when
        // the slice was already there, since different adjusted dates can share a slice date.
        cache_->borrow_mut()->adjusted = adjusted;
    }
    const auto cache = cache_->borrow();
    const LinearInterpolation& slice = *cache->interpolation;
    // With extrapolation on, an end strike of 0.04 with volatility 0.12 and slope 2 gives 0.12 +
    // 0.01 * 2 = 0.14 at strike 0.05.
    return base_.term_structure().extrapolate() ? extended_value(slice, strike) : slice.value(strike);
}

Real KInterpolatedYoYOptionletVolatilitySurface::volatility(Date date, Real strike) const {
    return volatility(date, base_.observation_lag(), strike);
}

Real KInterpolatedYoYOptionletVolatilitySurface::total_variance(Date date, const Period& observation_lag,
                                                                Real strike) const {
    const Real vol = volatility(date, observation_lag, strike);
    // The same date and lag go to both factors, so volatility and elapsed time describe the same
    // observation.
    return vol * vol * base_.time_from_base(date, observation_lag);
}

}  // namespace orvane
