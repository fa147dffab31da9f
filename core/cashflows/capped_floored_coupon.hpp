// CappedFlooredCoupon: an IBOR coupon whose rate is capped and/or floored.
// rate = swaplet + floorlet − caplet, the optionlets priced by the
// underlying's pricer on the effective strikes (level − spread) / gearing.
// The accrual record, day counter, notifications and pricer are the
// underlying's.
#pragma once

#include <memory>
#include <optional>

#include "core/cashflows/coupon.hpp"
#include "core/cashflows/ibor_coupon.hpp"

namespace orvane {

class CappedFlooredCoupon final : public Coupon {
    struct Key {
        explicit Key() = default;
    };

public:
    // Fails with "cap level ({}) less than floor level ({})" when both are
    // given and the cap is below the floor. Under a negative gearing the
    // roles swap: a given cap bounds the index fixing from below (it becomes
    // the floor rate) and a given floor from above. A null underlying is a
    // fatal fault.
    [[nodiscard]] static std::shared_ptr<CappedFlooredCoupon> make(std::shared_ptr<IborCoupon> underlying,
                                                                   std::optional<Real> cap,
                                                                   std::optional<Real> floor);
    CappedFlooredCoupon(Key, std::shared_ptr<IborCoupon> underlying, Real cap, Real floor, bool is_capped,
                        bool is_floored);

    [[nodiscard]] const Observable& observable() const override { return underlying_->observable(); }
    [[nodiscard]] const CouponBase& coupon_base() const override { return underlying_->coupon_base(); }
    [[nodiscard]] DayCounter day_counter() const override { return underlying_->day_counter(); }
    // The underlying's swaplet rate, plus the floorlet, minus the caplet; the
    // underlying's errors first, then "pricer not set", then the pricer's.
    [[nodiscard]] Real rate() const override;
    // rate() × accrual_period() × nominal.
    [[nodiscard]] Real amount() const override;
    // 0 outside (accrual start, payment date]; otherwise nominal × rate() ×
    // accrued_period(d).
    [[nodiscard]] Real accrued_amount(Date d) const override;
    // The underlying's.
    [[nodiscard]] const Settings* index_settings() const noexcept override { return underlying_->index_settings(); }

    [[nodiscard]] const std::shared_ptr<IborCoupon>& underlying() const noexcept { return underlying_; }
    // The stored cap and floor rates (after the swap for a negative gearing),
    // 0 when absent.
    [[nodiscard]] Real cap() const noexcept { return cap_; }
    [[nodiscard]] Real floor() const noexcept { return floor_; }
    [[nodiscard]] bool is_capped() const noexcept { return is_capped_; }
    [[nodiscard]] bool is_floored() const noexcept { return is_floored_; }

private:
    Real cap_;
    Real floor_;
    std::shared_ptr<IborCoupon> underlying_;
    bool is_capped_;
    bool is_floored_;
};

}  // namespace orvane
