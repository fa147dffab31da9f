// IndexedFixedCoupon: the coupon a floating-rate bond pays in a period whose
// gearing is zero: a fixed simple rate (the spread, bounded by the floor and
// the cap) on the dates of the IBOR coupon it replaces. It keeps the bond's
// index alive but never reads it, and nothing ever notifies it.
#pragma once

#include <memory>

#include "core/cashflows/coupon.hpp"
#include "core/cashflows/fixed_rate_coupon.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/time/day_counter.hpp"

namespace orvane {

class IndexedFixedCoupon final : public Coupon {
public:
    // `rate` accrues simply (Annual) on `day_counter`. Never fails.
    IndexedFixedCoupon(CouponBase base, const DayCounter& day_counter, Real rate,
                       std::shared_ptr<const IborIndex> index);
    [[nodiscard]] static std::shared_ptr<IndexedFixedCoupon> make(CouponBase base, const DayCounter& day_counter,
                                                                  Real rate, std::shared_ptr<const IborIndex> index);

    [[nodiscard]] const Observable& observable() const override { return fixed_.observable(); }
    [[nodiscard]] const CouponBase& coupon_base() const override { return fixed_.coupon_base(); }
    // As a fixed-rate coupon with the rate.
    [[nodiscard]] Real amount() const override { return fixed_.amount(); }
    [[nodiscard]] Real rate() const override { return fixed_.rate(); }
    [[nodiscard]] DayCounter day_counter() const override { return fixed_.day_counter(); }
    [[nodiscard]] Real accrued_amount(Date d) const override { return fixed_.accrued_amount(d); }

    [[nodiscard]] const InterestRate& interest_rate() const noexcept { return fixed_.interest_rate(); }
    [[nodiscard]] const std::shared_ptr<const IborIndex>& index() const noexcept { return index_; }

private:
    FixedRateCoupon fixed_;
    std::shared_ptr<const IborIndex> index_;
};

}  // namespace orvane
