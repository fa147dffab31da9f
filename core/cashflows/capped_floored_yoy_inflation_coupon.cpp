#include "core/cashflows/capped_floored_yoy_inflation_coupon.hpp"

#include <algorithm>
#include <utility>

#include "core/error.hpp"
#include "support/assert.hpp"

namespace orvane {

std::shared_ptr<CappedFlooredYoYInflationCoupon> CappedFlooredYoYInflationCoupon::make(
    std::shared_ptr<YoYInflationCoupon> underlying, bool has_cap, bool has_floor, Real cap, Real floor) {
    ORV_ASSERT(underlying != nullptr, "a capped/floored year-on-year coupon needs an underlying coupon");
    if (has_cap && has_floor) ORV_REQUIRE(cap >= floor, "cap level ({}) less than floor level ({})", cap, floor);
    const Real stored_cap = has_cap ? cap : 0.0;
    const Real stored_floor = has_floor ? floor : 0.0;
    // A negative gearing turns a bound on the coupon into the opposite bound
    // on the index rate. A zero gearing leaves the coupon deterministic, and
    // the bounds apply to its rate as given.
    if (underlying->gearing() >= 0.0)
        return std::make_shared<CappedFlooredYoYInflationCoupon>(Key{}, std::move(underlying), stored_cap,
                                                                 stored_floor, has_cap, has_floor);
    return std::make_shared<CappedFlooredYoYInflationCoupon>(Key{}, std::move(underlying), stored_floor, stored_cap,
                                                             has_floor, has_cap);
}

CappedFlooredYoYInflationCoupon::CappedFlooredYoYInflationCoupon(Key, std::shared_ptr<YoYInflationCoupon> underlying,
                                                                 Real cap, Real floor, bool is_capped,
                                                                 bool is_floored)
    : cap_(cap), floor_(floor), underlying_(std::move(underlying)), is_capped_(is_capped), is_floored_(is_floored) {}

Real CappedFlooredYoYInflationCoupon::rate() const {
    const YoYInflationCoupon& coupon = *underlying_;
    Real rate = coupon.rate();
    if (!is_capped_ && !is_floored_) return rate;
    // The underlying's rate() has just initialized this pricer with the coupon.
    const std::shared_ptr<YoYInflationCouponPricer> pricer = coupon.require_pricer();
    const Real gearing = coupon.gearing();
    if (gearing == 0.0) {
        // (level − spread) / 0 is no strike: the bounds act on the rate itself.
        if (is_floored_) rate = std::max(rate, floor_);
        if (is_capped_) rate = std::min(rate, cap_);
        return rate;
    }
    const Real spread = coupon.spread();
    const SharedBorrow borrow(pricer->borrow_flag());
    if (is_floored_) rate += pricer->floorlet_rate((floor_ - spread) / gearing);
    if (is_capped_) rate -= pricer->caplet_rate((cap_ - spread) / gearing);
    return rate;
}

Real CappedFlooredYoYInflationCoupon::amount() const { return rate() * accrual_period() * underlying_->nominal(); }

Real CappedFlooredYoYInflationCoupon::accrued_amount(Date d) const {
    if (!accrues_on(d)) return 0.0;
    return underlying_->nominal() * rate() * accrued_period(d);
}

void CappedFlooredYoYInflationCoupon::attach_pricer(std::shared_ptr<YoYInflationCouponPricer> pricer) {
    underlying_->set_pricer(std::move(pricer));
}

}  // namespace orvane
