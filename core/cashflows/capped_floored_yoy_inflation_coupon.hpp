// CappedFlooredYoYInflationCoupon: a year-on-year inflation coupon whose rate
// is capped and/or floored. rate = swaplet + floorlet − caplet, the
// optionlets rated by the underlying coupon's pricer (which must then rate
// optionlets: a YoYInflationOptionletCouponPricer) on the effective strikes
// (level − spread) / gearing. The accrual record, day counter, notifications
// and pricer are the underlying's.
//
// With a gearing of exactly 0 the rate does not depend on the index: it is
// the underlying rate bounded below by the floor and above by the cap, and no
// optionlet is rated.
#pragma once

#include <memory>

#include "core/cashflows/coupon.hpp"
#include "core/cashflows/yoy_inflation_coupon.hpp"
#include "core/cashflows/yoy_inflation_coupon_pricer.hpp"

namespace orvane {

// Coupons that take a year-on-year pricer for the coupon they wrap.
class AttachYoYInflationPricer {
public:
    virtual ~AttachYoYInflationPricer() = default;
    virtual void attach_pricer(std::shared_ptr<YoYInflationCouponPricer> pricer) = 0;

protected:
    AttachYoYInflationPricer() = default;
    AttachYoYInflationPricer(const AttachYoYInflationPricer&) = default;
    AttachYoYInflationPricer& operator=(const AttachYoYInflationPricer&) = default;
};

class CappedFlooredYoYInflationCoupon final : public Coupon, public AttachYoYInflationPricer {
    struct Key {
        explicit Key() = default;
    };

public:
    // Fails with "cap level ({}) less than floor level ({})" when both are
    // given and the cap is below the floor; the level of an absent side is
    // ignored and stored as 0. Under a negative gearing the roles swap: the
    // given floor is stored as the cap and the given cap as the floor, with
    // their flags. A null underlying is a fatal fault.
    [[nodiscard]] static std::shared_ptr<CappedFlooredYoYInflationCoupon> make(
        std::shared_ptr<YoYInflationCoupon> underlying, bool has_cap, bool has_floor, Real cap, Real floor);
    CappedFlooredYoYInflationCoupon(Key, std::shared_ptr<YoYInflationCoupon> underlying, Real cap, Real floor,
                                    bool is_capped, bool is_floored);

    // The underlying's observable: both notify together.
    [[nodiscard]] const Observable& observable() const override { return underlying_->observable(); }
    [[nodiscard]] const CouponBase& coupon_base() const override { return underlying_->coupon_base(); }
    [[nodiscard]] DayCounter day_counter() const override { return underlying_->day_counter(); }
    // The underlying's rate (its errors first); neither capped nor floored,
    // that rate; gearing 0, that rate bounded by floor and cap; otherwise
    // plus the floorlet, minus the caplet, from the pricer the underlying's
    // rate has just initialized ("pricer not set" without one).
    [[nodiscard]] Real rate() const override;
    // rate() × accrual_period() × nominal.
    [[nodiscard]] Real amount() const override;
    // 0 outside (accrual start, payment date]; otherwise nominal × rate() ×
    // accrued_period(d).
    [[nodiscard]] Real accrued_amount(Date d) const override;
    // The underlying's.
    [[nodiscard]] const Settings* index_settings() const noexcept override { return underlying_->index_settings(); }

    // Sets the pricer of the underlying coupon.
    void attach_pricer(std::shared_ptr<YoYInflationCouponPricer> pricer) override;

    [[nodiscard]] const std::shared_ptr<YoYInflationCoupon>& underlying() const noexcept { return underlying_; }
    // The stored levels (after the swap for a negative gearing), 0 when absent.
    [[nodiscard]] Real cap() const noexcept { return cap_; }
    [[nodiscard]] Real floor() const noexcept { return floor_; }
    [[nodiscard]] bool is_capped() const noexcept { return is_capped_; }
    [[nodiscard]] bool is_floored() const noexcept { return is_floored_; }

private:
    Real cap_;
    Real floor_;
    std::shared_ptr<YoYInflationCoupon> underlying_;
    bool is_capped_;
    bool is_floored_;
};

}  // namespace orvane
