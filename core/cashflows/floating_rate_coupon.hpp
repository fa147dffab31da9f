// FloatingRateCoupon: a coupon whose rate is set from an interest-rate index
// on a fixing date, times a gearing, plus a spread, and obtained through a
// FloatingRateCouponPricer. It is the state every floating coupon shares (the
// IBOR and the overnight-indexed coupons derive from it).
//
// The coupon keeps only its fixing date once rolled (while the fixing
// calendar answers from constant rules): every rate query reads the index,
// the fixing history and the curves afresh. Its own notifier re-broadcasts the
// notifications of the index, of the evaluation date of the index's Settings
// and of the current pricer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/cashflows/coupon.hpp"
#include "core/cashflows/floating_rate_coupon_pricer.hpp"
#include "core/indexes/interest_rate_index.hpp"
#include "core/patterns/observer.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

// The view of an index that floating coupons hold: the interest-rate index
// operations, fixing(date) reading the history without forecasting today's
// fixing.
using FloatingIndex = InterestRateIndex;

class FloatingRateCoupon : public Coupon {
public:
    // Fails with "Null gearing not allowed" for a zero gearing, before
    // anything else. Absent fixing days and day counter default to the
    // index's; absent reference dates to the accrual dates. The pricer slot
    // starts empty. A null index is a fatal fault.
    FloatingRateCoupon(Date payment_date, Real nominal, Date start_date, Date end_date,
                       std::optional<std::uint32_t> fixing_days, std::shared_ptr<const FloatingIndex> index,
                       Real gearing, Real spread, std::optional<Date> ref_period_start,
                       std::optional<Date> ref_period_end, std::optional<DayCounter> day_counter, bool in_arrears,
                       std::optional<Date> ex_coupon_date, BusinessDayConvention fixing_convention);
    FloatingRateCoupon(const FloatingRateCoupon&) = delete;
    FloatingRateCoupon& operator=(const FloatingRateCoupon&) = delete;

    [[nodiscard]] static std::shared_ptr<FloatingRateCoupon> make(
        Date payment_date, Real nominal, Date start_date, Date end_date, std::optional<std::uint32_t> fixing_days,
        std::shared_ptr<const FloatingIndex> index, Real gearing, Real spread,
        std::optional<Date> ref_period_start = std::nullopt, std::optional<Date> ref_period_end = std::nullopt,
        std::optional<DayCounter> day_counter = std::nullopt, bool in_arrears = false,
        std::optional<Date> ex_coupon_date = std::nullopt,
        BusinessDayConvention fixing_convention = BusinessDayConvention::Preceding);

    // ---- Coupon ----
    [[nodiscard]] const Observable& observable() const override { return *observable_; }
    [[nodiscard]] const CouponBase& coupon_base() const override { return base_; }
    [[nodiscard]] DayCounter day_counter() const override { return day_counter_; }
    // "pricer not set" without a pricer; otherwise the pricer, initialized
    // with this coupon, gives its swaplet rate.
    [[nodiscard]] Real rate() const override;
    // The accrual year fraction, computed once: the dates and the day
    // counter never change.
    [[nodiscard]] Real accrual_period() const override;
    // rate() × accrual_period() × nominal.
    [[nodiscard]] Real amount() const override;
    // 0 outside (accrual start, payment date]; otherwise nominal × rate() ×
    // accrued_period(d).
    [[nodiscard]] Real accrued_amount(Date d) const override;
    // The index's.
    [[nodiscard]] const Settings* index_settings() const noexcept override;

    // ---- pricer ----
    // Replaces the pricer (moving the coupon's registration to the new one)
    // and notifies the coupon's observers. A null pricer is a fatal fault.
    void set_pricer(std::shared_ptr<FloatingRateCouponPricer> pricer);
    [[nodiscard]] const std::shared_ptr<FloatingRateCouponPricer>& pricer() const noexcept { return pricer_; }

    // ---- fixing ----
    // The accrual start (the accrual end when in arrears) moved back by the
    // fixing days on the fixing calendar under the fixing convention.
    [[nodiscard]] Date fixing_date() const;
    [[nodiscard]] const FloatingIndex& index() const noexcept { return *index_; }
    [[nodiscard]] const std::shared_ptr<const FloatingIndex>& index_ptr() const noexcept { return index_; }
    [[nodiscard]] const Calendar& fixing_calendar() const noexcept { return fixing_calendar_; }
    [[nodiscard]] Real gearing() const noexcept { return gearing_; }
    [[nodiscard]] Real spread() const noexcept { return spread_; }
    [[nodiscard]] std::uint32_t fixing_days() const noexcept { return fixing_days_; }
    [[nodiscard]] bool is_in_arrears() const noexcept { return in_arrears_; }
    [[nodiscard]] BusinessDayConvention fixing_convention() const noexcept { return fixing_convention_; }
    // Initializes the coupon's pricer with it, as pricing the coupon does
    // first: for a caller that prices the coupon's arithmetic by hand.
    void initialize_own_pricer() const { initialize_pricer(*require_pricer()); }

protected:
    // The current pricer, or "pricer not set".
    [[nodiscard]] const std::shared_ptr<FloatingRateCouponPricer>& require_pricer() const;
    // Initializes `pricer` with this coupon under an exclusive borrow.
    void initialize_pricer(FloatingRateCouponPricer& pricer) const;

private:
    CouponBase base_;
    std::shared_ptr<const FloatingIndex> index_;
    DayCounter day_counter_;
    Calendar fixing_calendar_;
    std::shared_ptr<const Observable> observable_;
    ResetThenNotify::CellPtr forwarder_;
    Real gearing_;
    Real spread_;
    std::shared_ptr<FloatingRateCouponPricer> pricer_;
    std::uint32_t fixing_days_;
    bool in_arrears_;
    BusinessDayConvention fixing_convention_;
    // The fixing date once rolled; the null date until then.
    mutable Date fixing_date_;
    mutable Real accrual_period_ = 0.0;
    mutable bool accrual_period_known_ = false;
};

}  // namespace orvane
