// FixedRateCoupon: interest at a fixed InterestRate, compounded under the
// rate's own conventions over the accrual period.
#pragma once

#include <memory>

#include "core/cashflows/coupon.hpp"
#include "core/patterns/observer.hpp"
#include "core/time/interest_rate.hpp"

namespace orvane {

class FixedRateCoupon final : public Coupon {
public:
    FixedRateCoupon(CouponBase base, InterestRate rate);
    [[nodiscard]] static std::shared_ptr<FixedRateCoupon> make(CouponBase base, InterestRate rate);

    [[nodiscard]] const Observable& observable() const override { return notifier_; }
    [[nodiscard]] const CouponBase& coupon_base() const override { return base_; }
    // nominal × (compound factor over the accrual period − 1); fails with
    // "d1 ({}) later than d2 ({})" for reversed accrual dates and with the
    // rate's compounding errors. Computed once, as the accrual period: both
    // depend only on what the coupon was built with.
    [[nodiscard]] Real amount() const override;
    [[nodiscard]] Real accrual_period() const override;
    [[nodiscard]] Real rate() const override { return rate_.rate(); }
    [[nodiscard]] DayCounter day_counter() const override { return rate_.day_counter(); }
    // 0 outside (accrual start, payment date]; trading ex-coupon, minus the
    // interest from d to the accrual end; otherwise the interest from the
    // accrual start to d (capped at the accrual end).
    [[nodiscard]] Real accrued_amount(Date d) const override;

    [[nodiscard]] const InterestRate& interest_rate() const noexcept { return rate_; }

private:
    [[nodiscard]] Real interest(Date d1, Date d2) const;

    CouponBase base_;
    InterestRate rate_;
    Observable notifier_;
    mutable Real amount_ = 0.0;
    mutable Real accrual_period_ = 0.0;
    mutable bool amount_known_ = false;
    mutable bool accrual_period_known_ = false;
};

}  // namespace orvane
