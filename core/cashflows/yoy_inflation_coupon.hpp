// YoYInflationCoupon: a coupon paying gearing × the year-on-year inflation
// rate observed on a YoYInflationIndex + spread, over its accrual period. The
// coupon does not compute its own rate: every rate() initializes the attached
// YoYInflationCouponPricer with this coupon and asks it for the swaplet rate,
// so one pricer serves many coupons in turn.
//
// The index is observed at the accrual end moved back by the observation lag
// (Cpi::lagged_yoy_rate); the fixing date reported to engines and used for
// volatility lookups is derived from the reference period end instead. The
// two agree when the reference period ends with the accrual period and there
// are no fixing days.
//
// Immutable apart from the pricer slot. Its own notifier re-broadcasts the
// notifications of the index (fixings, forecasting curve), of the evaluation
// date of the index's Settings and of the current pricer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/cashflows/coupon.hpp"
#include "core/cashflows/yoy_inflation_coupon_pricer.hpp"
#include "core/indexes/cpi.hpp"
#include "core/indexes/inflation_index.hpp"
#include "core/patterns/observer.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class YoYInflationCoupon final : public Coupon {
    struct Key {
        explicit Key() = default;
    };

public:
    // Absent reference dates default to the accrual dates. No pricer is
    // attached. Never fails; a null index is a fatal fault.
    [[nodiscard]] static std::shared_ptr<YoYInflationCoupon> make(
        Date payment_date, Real nominal, Date accrual_start_date, Date accrual_end_date, std::uint32_t fixing_days,
        std::shared_ptr<const YoYInflationIndex> index, const Period& observation_lag,
        CpiInterpolationType interpolation, const DayCounter& day_counter, Real gearing = 1.0, Real spread = 0.0,
        std::optional<Date> ref_period_start = std::nullopt, std::optional<Date> ref_period_end = std::nullopt);

    YoYInflationCoupon(Key, Date payment_date, Real nominal, Date accrual_start_date, Date accrual_end_date,
                       std::uint32_t fixing_days, std::shared_ptr<const YoYInflationIndex> index,
                       const Period& observation_lag, CpiInterpolationType interpolation,
                       const DayCounter& day_counter, Real gearing, Real spread, std::optional<Date> ref_period_start,
                       std::optional<Date> ref_period_end);
    YoYInflationCoupon(const YoYInflationCoupon&) = delete;
    YoYInflationCoupon& operator=(const YoYInflationCoupon&) = delete;

    // ---- Coupon ----
    [[nodiscard]] const Observable& observable() const override { return *observable_; }
    [[nodiscard]] const CouponBase& coupon_base() const override { return base_; }
    [[nodiscard]] DayCounter day_counter() const override { return day_counter_; }
    // "pricer not set" without a pricer; otherwise the pricer, initialized
    // with this coupon, gives its swaplet rate.
    [[nodiscard]] Real rate() const override;
    // rate() × accrual_period() × nominal.
    [[nodiscard]] Real amount() const override;
    // 0 outside (accrual start, payment date]; otherwise nominal × rate() ×
    // accrued_period(d).
    [[nodiscard]] Real accrued_amount(Date d) const override;
    // The index's.
    [[nodiscard]] const Settings* index_settings() const noexcept override;

    // ---- pricer ----
    // Replaces the pricer, moving the coupon's registration from the old
    // pricer to the new one, and notifies the coupon's observers. A null
    // pricer is a fatal fault; a pricer moving on another Settings object
    // than the index is refused as require_pricer_settings() does, before
    // anything registers.
    void set_pricer(std::shared_ptr<YoYInflationCouponPricer> pricer);
    // The attached pricer, or null.
    [[nodiscard]] const std::shared_ptr<YoYInflationCouponPricer>& pricer() const noexcept { return pricer_; }
    // The attached pricer, or "pricer not set".
    [[nodiscard]] const std::shared_ptr<YoYInflationCouponPricer>& require_pricer() const;
    // Initializes `pricer` with this coupon under an exclusive borrow of it.
    void initialize_pricer(YoYInflationCouponPricer& pricer) const;

    // ---- fixing ----
    // The reference period end moved back by the observation lag (plain date
    // arithmetic), then by the fixing days (every day counts). Steps leaving
    // 1901-2199 fail with the date range message.
    [[nodiscard]] Date fixing_date() const;
    // The observed year-on-year rate before gearing and spread: the index
    // read at the accrual end with the lag and interpolation; the index's
    // errors pass through.
    [[nodiscard]] Real index_fixing() const;

    [[nodiscard]] const YoYInflationIndex& index() const noexcept { return *index_; }
    [[nodiscard]] const std::shared_ptr<const YoYInflationIndex>& index_ptr() const noexcept { return index_; }
    [[nodiscard]] const Period& observation_lag() const noexcept { return observation_lag_; }
    [[nodiscard]] CpiInterpolationType interpolation() const noexcept { return interpolation_; }
    [[nodiscard]] Real gearing() const noexcept { return gearing_; }
    [[nodiscard]] Real spread() const noexcept { return spread_; }
    [[nodiscard]] std::uint32_t fixing_days() const noexcept { return fixing_days_; }

private:
    CouponBase base_;
    Period observation_lag_;
    std::shared_ptr<const YoYInflationIndex> index_;
    DayCounter day_counter_;
    std::shared_ptr<const Observable> observable_;
    ResetThenNotify::CellPtr forwarder_;
    Real gearing_;
    Real spread_;
    std::shared_ptr<YoYInflationCouponPricer> pricer_;
    std::uint32_t fixing_days_;
    CpiInterpolationType interpolation_;
};

// "coupon and pricer must share settings" unless the structures `pricer`
// reads move on the Settings object `index` fixes on, or on none: the
// optionlets would be dated on one evaluation date, the fixings on another.
void require_pricer_settings(const YoYInflationIndex& index, const YoYInflationCouponPricer& pricer);

}  // namespace orvane
