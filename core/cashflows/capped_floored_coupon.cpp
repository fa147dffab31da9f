/*
 * Limits a floating coupon's rate by combining its swaplet with optionlets from the same pricer.
 * make() translates bounds on the coupon into bounds on the index fixing, and rate() turns them
 * into strikes. The money amounts scale that rate by the underlying's nominal and the accrual
 * fraction, and the object keeps no computed rate between calls.
 */
#include "core/cashflows/capped_floored_coupon.hpp"

#include <utility>

#include "core/error.hpp"
#include "support/assert.hpp"

namespace orvane {

std::shared_ptr<CappedFlooredCoupon> CappedFlooredCoupon::make(std::shared_ptr<IborCoupon> underlying,
                                                               std::optional<Real> cap, std::optional<Real> floor) {
    ORV_ASSERT(underlying != nullptr, "a capped/floored coupon needs an underlying coupon");
    // The levels are compared as bounds on the coupon, before any swap, and equal levels are
    // accepted.
    if (cap && floor) ORV_REQUIRE(*cap >= *floor, "cap level ({}) less than floor level ({})", *cap, *floor);
    if (underlying->gearing() > 0.0)
        return std::make_shared<CappedFlooredCoupon>(Key{}, std::move(underlying), cap.value_or(0.0),
                                                     floor.value_or(0.0), cap.has_value(), floor.has_value());
    // A negative gearing turns a bound on the coupon into the opposite bound
    // on the index fixing.
    return std::make_shared<CappedFlooredCoupon>(Key{}, std::move(underlying), floor.value_or(0.0),
                                                 cap.value_or(0.0), floor.has_value(), cap.has_value());
}

CappedFlooredCoupon::CappedFlooredCoupon(Key, std::shared_ptr<IborCoupon> underlying, Real cap, Real floor,
                                         bool is_capped, bool is_floored)
    : cap_(cap), floor_(floor), underlying_(std::move(underlying)), is_capped_(is_capped), is_floored_(is_floored) {}

Real CappedFlooredCoupon::rate() const {
    const IborCoupon& coupon = *underlying_;
    // The fixing is read once and serves the swaplet and both optionlets.
    const std::shared_ptr<FloatingRateCouponPricer> pricer = coupon.require_pricer();
    const FixingResult fixing = FixingResult::capture([&coupon] { return coupon.index_fixing(); });
    const Real swaplet = coupon.swaplet_rate_with(*pricer, fixing);
    // The borrow lasts until the function returns, so it spans both optionlet calls, and it is
    // taken after the swaplet call has finished.
    const SharedBorrow borrow(pricer->borrow_flag());
    const Real gearing = coupon.gearing();
    const Real spread = coupon.spread();
    Real floorlet = 0.0;
    // The flag decides, because an absent bound is stored as 0, which is also a possible level.
    // Take gearing -1, spread 0.05 and a coupon cap of 0.03, stored as the floor: the strike is
    // 0.02. A known fixing of 0.01 gives a swaplet of 0.04 and a floorlet of -0.01, so the rate is
    // the capped 0.03.
    if (is_floored_) floorlet = pricer->floorlet_rate(fixing, (floor_ - spread) / gearing);
    Real caplet = 0.0;
    if (is_capped_) caplet = pricer->caplet_rate(fixing, (cap_ - spread) / gearing);
    return swaplet + floorlet - caplet;
}

Real CappedFlooredCoupon::amount() const { return rate() * accrual_period() * underlying_->nominal(); }

Real CappedFlooredCoupon::accrued_amount(Date d) const {
    // Outside the accrual window the result needs neither a pricer nor a fixing.
    if (!accrues_on(d)) return 0.0;
    return underlying_->nominal() * rate() * accrued_period(d);
}

}  // namespace orvane
