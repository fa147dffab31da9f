/*
 * Prices one quoted year-on-year cap or floor off whichever volatility surface the shared handle
 * currently points at. The factory checks that engine and instrument agree on their settings and
 * builds the strip, and the constructor reads the helper's date range off its coupons. Linking a
 * surface has to come before asking for the implied quote, because the engine sees the surface
 * only through that handle.
 */
#include "core/termstructures/volatility/inflation/yoy_optionlet_helper.hpp"

#include <utility>

#include "core/cashflows/yoy_inflation_coupon.hpp"
#include "core/error.hpp"
#include "core/instruments/make_yoy_inflation_cap_floor.hpp"
#include "core/instruments/yoy_inflation_cap_floor.hpp"
#include "core/pricingengines/inflation/yoy_inflation_cap_floor_engine.hpp"
#include "core/termstructures/term_structure.hpp"

namespace orvane {

YoYOptionletHelper::YoYOptionletHelper(Key, Handle<Quote> quote, std::shared_ptr<YoYInflationCapFloor> cap_floor,
                                       RelinkableHandle<YoYOptionletVolatilitySurface> volatility)
    : base_(std::move(quote)),
      cap_floor_(std::move(cap_floor)),
      volatility_(std::move(volatility)),
      invalidate_(std::make_shared<const Observable>()) {
    cap_floor_->register_with(*invalidate_);
    const auto& coupons = cap_floor_->coupons();
    // Both calls need at least one coupon. The factory's builder guarantees that, and the private
    // Key keeps other callers from constructing a helper around an empty strip.
    base_.set_earliest_date(coupons.front()->fixing_date());
    base_.set_latest_date(coupons.back()->fixing_date());
}

std::shared_ptr<YoYOptionletHelper> YoYOptionletHelper::make(
    Real nominal, Real strike, Handle<Quote> quote, CapFloorType type, const Period& observation_lag,
    DayCounter day_counter, Calendar calendar, std::uint32_t fixing_days,
    std::shared_ptr<const YoYInflationIndex> index, CpiInterpolationType interpolation, std::int32_t length_years,
    std::shared_ptr<PricingEngine> engine, RelinkableHandle<YoYOptionletVolatilitySurface> volatility,
    std::shared_ptr<Settings> settings) {
    // The engine forecasts on its own index: on another Settings object its
    // optionlets would fix there while the cap/floor is dated here.
    ORV_REQUIRE(share_settings(yoy_engine_settings(engine), settings), "helper and engine must share settings");
    // The built instrument always has coupons: the builder refuses an empty strip.
    auto cap_floor = MakeYoYInflationCapFloor(type, std::move(index), length_years, std::move(calendar),
                                              observation_lag, interpolation, std::move(settings))
                         .with_nominal(nominal)
                         .with_fixing_days(fixing_days)
                         .with_strike(strike)
                         .with_payment_day_counter(std::move(day_counter))
                         .with_pricing_engine(std::move(engine))
                         .build();
    return std::make_shared<YoYOptionletHelper>(Key(), std::move(quote), std::move(cap_floor),
                                                std::move(volatility));
}

Real YoYOptionletHelper::implied_quote() const {
    // The destructor releases the flag on every way out, so a valuation that throws does not block
    // the next one.
    struct Guard {
        const BorrowFlag& flag;
        explicit Guard(const BorrowFlag& f) : flag(f) { flag.acquire_exclusive(); }
        ~Guard() { flag.release_exclusive(); }
    } guard(pricing_);
    // Has to precede npv(), which could otherwise return the value cached for an earlier state of
    // the curve.
    invalidate_->notify_observers();
    return cap_floor_->npv();
}

std::shared_ptr<Settings> YoYOptionletHelper::pricing_settings() const { return cap_floor_->settings(); }

// The piecewise curve owns its helpers through shared pointers, so a strong link back would form a
// cycle that keeps both alive. The caller must hold the surface for as long as it wants prices.
void YoYOptionletHelper::set_term_structure(const std::shared_ptr<YoYOptionletVolatilitySurface>& curve) const {
    base_.set_term_structure(curve);
    volatility_.link_to_weak(curve);
}

}  // namespace orvane
