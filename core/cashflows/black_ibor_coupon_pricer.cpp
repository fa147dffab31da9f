/*
 * Prices the plain rate and the optional cap and floor parts of a floating coupon from state
 * captured by initialize(). That call has to come first, since the rate methods use the stored
 * gearing, spread and dates rather than the coupon. The caplet and floorlet methods share
 * optionlet_rate, which picks between intrinsic value and a volatility model. Replacing the
 * volatility handle moves the observer registration and then notifies.
 */
#include "core/cashflows/black_ibor_coupon_pricer.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/cashflows/floating_rate_coupon.hpp"
#include "core/error.hpp"
#include "core/patterns/pool_allocator.hpp"
#include "core/pricingengines/black_formula.hpp"
#include "core/settings.hpp"

namespace orvane {

std::shared_ptr<BlackIborCouponPricer> BlackIborCouponPricer::make() {
    return make_pooled<BlackIborCouponPricer>(Key{});
}

std::shared_ptr<BlackIborCouponPricer> BlackIborCouponPricer::with_vol(Handle<OptionletVolatilityStructure> vol) {
    auto pricer = make();
    pricer->set_caplet_volatility(std::move(vol));
    return pricer;
}

void BlackIborCouponPricer::set_caplet_volatility(Handle<OptionletVolatilityStructure> vol) {
    // The old surface no longer concerns the coupons.
    if (vol_) vol_->unregister_observer(forwarder());
    // The old handle is unregistered before this assignment because the member no longer refers to
    // it afterwards.
    vol_ = std::move(vol);
    vol_->register_observer(forwarder());
    // Comes last, so that an observer which reprices at once finds the new handle in place.
    notifier()->notify_observers();
}

const Handle<OptionletVolatilityStructure>& BlackIborCouponPricer::caplet_volatility() const {
    // A handle created here is not registered with the forwarder, and optionlet_rate treats it
    // like having no handle.
    if (!vol_) vol_.emplace();
    return *vol_;
}

void BlackIborCouponPricer::initialize(const FloatingRateCoupon& coupon) {
    gearing_ = coupon.gearing();
    spread_ = coupon.spread();
    in_arrears_ = coupon.is_in_arrears();
    // a pricer re-initialized with its own coupon keeps its reference as it is
    if (index_ != coupon.index_ptr()) index_ = coupon.index_ptr();
    fixing_date_ = coupon.fixing_date();
    // This is a snapshot: a later change of the evaluation date reaches optionlet_rate after the
    // next initialize(). The index must be stored first because the date is read through it.
    today_ = index_->settings()->evaluation_date();
}

Real BlackIborCouponPricer::swaplet_rate() const {
    if (!fixing_date_) ORV_FAIL("pricer not initialized: no coupon captured");
    // Capturing the fixing lets the in-arrears refusal in swaplet_rate_for come before a fixing
    // error.
    return swaplet_rate_for(FixingResult::capture([this] { return index_->fixing(*fixing_date_); }));
}

Real BlackIborCouponPricer::swaplet_rate_for(const FixingResult& fixing) const {
    if (in_arrears_) ORV_FAIL("in-arrears convexity adjustment not provided");
    return gearing_ * fixing.value() + spread_;
}

Real BlackIborCouponPricer::caplet_rate(const FixingResult& fixing, Real effective_cap) const {
    const Real forward = fixing.value();
    // The gearing keeps its sign, so a negative gearing gives a negative result, which
    // CappedFlooredCoupon relies on when it adds and subtracts the parts.
    return gearing_ * optionlet_rate(OptionType::Call, effective_cap, forward);
}

Real BlackIborCouponPricer::floorlet_rate(const FixingResult& fixing, Real effective_floor) const {
    const Real forward = fixing.value();
    return gearing_ * optionlet_rate(OptionType::Put, effective_floor, forward);
}

Real BlackIborCouponPricer::optionlet_rate(OptionType type, Real strike, Real forward) const {
    if (!fixing_date_) ORV_FAIL("pricer not initialized: no coupon captured");
    if (!today_) ORV_FAIL("no evaluation date set: a caplet needs a reference date");
    // A fixing due today counts as known. A forward of 0.035 against a strike of 0.03 gives 0.005
    // for a call and 0 for a put.
    if (*fixing_date_ <= *today_)
        return type == OptionType::Call ? std::max(forward - strike, 0.0) : std::max(strike - forward, 0.0);
    if (!vol_ || vol_->is_empty()) ORV_FAIL("missing optionlet volatility");
    const std::shared_ptr<OptionletVolatilityStructure> surface = vol_->current_link();
    const Real variance = surface->black_variance_date(*fixing_date_, strike, false);
    // The variance is the total up to the fixing date, so no separate time factor is applied: a
    // volatility of 0.2 over 4 years gives 0.16, and a deviation of 0.4.
    const Real std_dev = std::sqrt(variance);
    if (surface->volatility_type() == VolatilityType::Normal)
        return bachelier_black_formula(type, strike, forward, std_dev, 1.0);
    return black_formula(type, strike, forward, std_dev, 1.0, surface->displacement());
}

}  // namespace orvane
