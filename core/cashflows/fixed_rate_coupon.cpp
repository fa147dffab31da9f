/*
 * Computes a fixed coupon's interest as the growth of its nominal under its rate, with one helper
 * serving both the full amount and the accrued part.
 */
#include "core/cashflows/fixed_rate_coupon.hpp"

#include <algorithm>
#include <utility>

#include "core/patterns/pool_allocator.hpp"

namespace orvane {

FixedRateCoupon::FixedRateCoupon(CouponBase base, InterestRate rate)
    : base_(std::move(base)), rate_(std::move(rate)) {}

std::shared_ptr<FixedRateCoupon> FixedRateCoupon::make(CouponBase base, InterestRate rate) {
    return make_pooled<FixedRateCoupon>(std::move(base), std::move(rate));
}

Real FixedRateCoupon::interest(Date d1, Date d2) const {
    // The factor includes the nominal itself, hence the 1 taken off: nominal 100 and factor 1.025
    // give 2.5.
    return base_.nominal * (rate_.compound_factor_between(d1, d2, base_.ref_period_start, base_.ref_period_end) - 1.0);
}

Real FixedRateCoupon::amount() const {
    // The flag is set only after the computation succeeds, so a call that throws caches nothing
    // and the next one tries again.
    if (!amount_known_) {
        amount_ = interest(base_.accrual_start_date, base_.accrual_end_date);
        amount_known_ = true;
    }
    return amount_;
}

Real FixedRateCoupon::accrual_period() const {
    if (!accrual_period_known_) {
        accrual_period_ = Coupon::accrual_period();
        accrual_period_known_ = true;
    }
    return accrual_period_;
}

Real FixedRateCoupon::accrued_amount(Date d) const {
    if (!accrues_on(d)) return 0.0;
    if (trades_ex_coupon_on(d)) return -interest(d, std::max(d, base_.accrual_end_date));
    return interest(base_.accrual_start_date, std::min(d, base_.accrual_end_date));
}

}  // namespace orvane
