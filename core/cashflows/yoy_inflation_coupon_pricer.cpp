/*
 * Reads a coupon's terms, observed rate and discount factor once, when a pricer is initialized,
 * and answers later rate and price queries from those stored values. A failure in reading the rate
 * or the discount is stored in place of the number and comes out when a query asks for it.
 * Optionlet queries are refused by the base class unless a derived pricer overrides them.
 */
#include "core/cashflows/yoy_inflation_coupon_pricer.hpp"

#include <cmath>
#include <utility>

#include "core/cashflows/yoy_inflation_coupon.hpp"
#include "core/error.hpp"

namespace orvane {

YoYInflationCouponPricer::YoYInflationCouponPricer() {
    auto [observable, forwarder] = ResetThenNotify::forwarder();
    observable_ = std::move(observable);
    forwarder_ = std::move(forwarder);
}

Real YoYInflationCouponPricer::caplet_rate(Real) const {
    ORV_FAIL("this pricer needs a volatility surface to rate an optionlet");
}

Real YoYInflationCouponPricer::floorlet_rate(Real) const {
    ORV_FAIL("this pricer needs a volatility surface to rate an optionlet");
}

void YoYInflationCouponCapture::capture(const YoYInflationCoupon& coupon,
                                        const Handle<YieldTermStructure>& nominal_curve) {
    // a NaN or infinite gearing would only surface as a NaN amount
    ORV_REQUIRE(std::isfinite(coupon.gearing()), "year-on-year coupon gearing must be finite, not {}",
                coupon.gearing());
    gearing = coupon.gearing();
    spread = coupon.spread();
    accrual_period = coupon.accrual_period();
    fixing = FixingResult::capture([&coupon] { return coupon.index_fixing(); });
    if (nominal_curve.is_empty()) {
        // Drops the factor of an earlier capture, or swaplet_price would discount this coupon with
        // the previous one's.
        discount.reset();
        return;
    }
    discount = FixingResult::capture([&coupon, &nominal_curve] {
        const std::shared_ptr<YieldTermStructure> curve = nominal_curve.current_link();
        const Date payment = coupon.date();
        if (payment > curve->reference_date()) return curve->discount_date(payment, false);
        return 1.0;
    });
}

Real YoYInflationCouponCapture::swaplet_rate() const {
    if (!fixing) ORV_FAIL("pricer not initialized: no coupon captured");
    return gearing * fixing->value() + spread;
}

Real YoYInflationCouponCapture::swaplet_price() const {
    if (!discount) ORV_FAIL("no nominal term structure provided");
    // The rate comes before discount->value(), so its error is the one reported when both captures
    // failed. Gearing 2, fixing 0.03 and spread 0.01 give a rate of 0.07; accrual 0.5 and discount
    // 0.9 then give 0.0315.
    const Real rate = swaplet_rate();
    return accrual_period * rate * discount->value();
}

std::shared_ptr<SwapletYoYInflationCouponPricer> SwapletYoYInflationCouponPricer::make() {
    return std::make_shared<SwapletYoYInflationCouponPricer>(Key{});
}

void SwapletYoYInflationCouponPricer::initialize(const YoYInflationCoupon& coupon) {
    capture_.capture(coupon, nominal_);
}

}  // namespace orvane
