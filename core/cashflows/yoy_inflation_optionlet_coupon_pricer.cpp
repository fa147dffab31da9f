/*
 * Rates caplets and floorlets on a year-on-year coupon by taking the captured fixing as the
 * forward and the variance from a volatility surface. The named factories go through make, which
 * checks the settings before constructing. The two handles are read at different moments: the
 * nominal curve during initialize, the surface at each optionlet query. A changed curve therefore
 * reaches swaplet_price only after another initialize, whereas a changed surface shows in the next
 * optionlet rate.
 */
#include "core/cashflows/yoy_inflation_optionlet_coupon_pricer.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/cashflows/yoy_inflation_coupon.hpp"
#include "core/error.hpp"

namespace orvane {

std::shared_ptr<YoYInflationOptionletCouponPricer> YoYInflationOptionletCouponPricer::make(
    YoYOptionletDistribution distribution, Handle<YoYOptionletVolatilitySurface> volatility,
    Handle<YieldTermStructure> nominal_term_structure) {
    // the optionlets are dated on the surface's Settings, the coupons
    // discounted on the curve's: one evaluation date
    ORV_REQUIRE(share_settings(followed_settings(volatility), followed_settings(nominal_term_structure)),
                "volatility surface and nominal curve must share settings");
    return std::make_shared<YoYInflationOptionletCouponPricer>(Key{}, distribution, std::move(volatility),
                                                               std::move(nominal_term_structure));
}

std::shared_ptr<Settings> YoYInflationOptionletCouponPricer::pricing_settings() const {
    return common_settings(followed_settings(volatility_), followed_settings(nominal_));
}

std::shared_ptr<YoYInflationOptionletCouponPricer> YoYInflationOptionletCouponPricer::black(
    Handle<YoYOptionletVolatilitySurface> volatility, Handle<YieldTermStructure> nominal_term_structure) {
    return make(YoYOptionletDistribution::Black, std::move(volatility), std::move(nominal_term_structure));
}

std::shared_ptr<YoYInflationOptionletCouponPricer> YoYInflationOptionletCouponPricer::unit_displaced(
    Handle<YoYOptionletVolatilitySurface> volatility, Handle<YieldTermStructure> nominal_term_structure) {
    return make(YoYOptionletDistribution::UnitDisplaced, std::move(volatility), std::move(nominal_term_structure));
}

std::shared_ptr<YoYInflationOptionletCouponPricer> YoYInflationOptionletCouponPricer::bachelier(
    Handle<YoYOptionletVolatilitySurface> volatility, Handle<YieldTermStructure> nominal_term_structure) {
    return make(YoYOptionletDistribution::Bachelier, std::move(volatility), std::move(nominal_term_structure));
}

YoYInflationOptionletCouponPricer::YoYInflationOptionletCouponPricer(
    Key, YoYOptionletDistribution distribution, Handle<YoYOptionletVolatilitySurface> volatility,
    Handle<YieldTermStructure> nominal_term_structure)
    : volatility_(std::move(volatility)), nominal_(std::move(nominal_term_structure)), distribution_(distribution) {
    // Registers through the members, since the parameters have been moved from. The forwarder is
    // ready here because the base constructor has already run.
    volatility_.register_observer(forwarder());
    nominal_.register_observer(forwarder());
}

void YoYInflationOptionletCouponPricer::initialize(const YoYInflationCoupon& coupon) {
    capture_.capture(coupon, nominal_);
    // Clears the error of an earlier coupon, which optionlet_rate would otherwise throw for this
    // one even though its date was formed.
    fixing_date_error_.reset();
    try {
        fixing_date_ = coupon.fixing_date();
    } catch (const CoreError& e) {
        // Kept and reported by the optionlet queries, like a fixing error.
        fixing_date_ = Date();
        // The date is set to null, not left absent, because optionlet_rate takes an absent date to
        // mean that no coupon was captured and would report that instead of this error.
        fixing_date_error_ = e;
    }
}

Real YoYInflationOptionletCouponPricer::caplet_rate(Real effective_cap) const {
    // The strike is on the index rate, so gearing brings the result back to the coupon's rate.
    // With gearing 2, spread 0.01 and a cap of 0.07, the effective cap is 0.03; a known fixing of
    // 0.04 gives 2 × 0.01 = 0.02, which is the coupon's 0.09 less 0.07.
    return capture_.gearing * optionlet_rate(OptionType::Call, effective_cap);
}

Real YoYInflationOptionletCouponPricer::floorlet_rate(Real effective_floor) const {
    return capture_.gearing * optionlet_rate(OptionType::Put, effective_floor);
}

Real YoYInflationOptionletCouponPricer::optionlet_rate(OptionType type, Real strike) const {
    if (!fixing_date_) ORV_FAIL("pricer not initialized: no coupon captured");
    if (fixing_date_error_) throw *fixing_date_error_;
    if (volatility_.is_empty()) ORV_FAIL("missing optionlet volatility");
    const std::shared_ptr<YoYOptionletVolatilitySurface> surface = volatility_.current_link();
    if (!capture_.fixing) ORV_FAIL("pricer not initialized: no coupon captured");
    const Real forward = capture_.fixing->value();
    const Date base_date = surface->base_date();
    if (*fixing_date_ > base_date) {
        const Real variance = surface->total_variance(*fixing_date_, Period(0, TimeUnit::Days), strike);
        // Total variance already covers the time to fixing, so its square root needs no time
        // factor: 0.0004 becomes 0.02.
        return yoy_optionlet_price(distribution_, type, strike, forward, std::sqrt(variance), 1.0);
    }
    // Relies on the enum's numeric values being +1 for Call and -1 for Put. With fixing 0.02 and
    // strike 0.03 the put is worth 0.01, and the call's -0.01 is floored at 0.
    const Real phi = static_cast<Real>(static_cast<int>(type));
    return std::max(phi * (forward - strike), 0.0);
}

}  // namespace orvane
