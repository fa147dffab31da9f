// AverageBMACoupon: pays the calendar-day-weighted average of the weekly BMA
// fixings over its accrual period, times a gearing, plus a spread. The
// weekly fixing dates covering the period are found once, at construction;
// every rate query reads the fixings (history or forecast) afresh.
// AverageBMACouponPricer holds the averaging rule.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/cashflows/coupon.hpp"
#include "core/indexes/bma_index.hpp"
#include "core/patterns/observer.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

class AverageBMACoupon final : public Coupon {
    struct Key {
        explicit Key() = default;
    };

public:
    // Fails, in this order, with "invalid BMA coupon dates" (payment date
    // outside the supported range, or start not before end), "BMA coupon
    // inputs must be finite", "BMA coupon dates outside supported range"
    // (start before 1901-01-15 or end after 2199-12-17) and the errors of the
    // index's fixing schedule. The reference period defaults to the accrual
    // period. A null index is a fatal fault.
    [[nodiscard]] static std::shared_ptr<AverageBMACoupon> make(Date payment_date, Date start_date, Date end_date,
                                                                std::shared_ptr<const BMAIndex> index,
                                                                std::optional<Date> ref_period_start,
                                                                std::optional<Date> ref_period_end, Real nominal,
                                                                Real gearing, Real spread, DayCounter day_counter);

    AverageBMACoupon(Key, CouponBase base, std::vector<Date> fixing_dates, std::shared_ptr<const BMAIndex> index,
                     DayCounter day_counter, Real gearing, Real spread);

    [[nodiscard]] const Observable& observable() const override { return *observable_; }
    [[nodiscard]] const CouponBase& coupon_base() const override { return base_; }
    // (nominal × accrual_period()) × rate(); "non-finite BMA coupon result"
    // when not finite.
    [[nodiscard]] Real amount() const override;
    // AverageBMACouponPricer::swaplet_rate of this coupon.
    [[nodiscard]] Real rate() const override;
    [[nodiscard]] DayCounter day_counter() const override { return day_counter_; }
    // 0 outside (accrual start, payment date]; otherwise (nominal × rate()) ×
    // accrued_period(d), failing like amount() when not finite.
    [[nodiscard]] Real accrued_amount(Date d) const override;
    // The BMA index's.
    [[nodiscard]] const Settings* index_settings() const noexcept override;

    // The weekly fixing dates covering the accrual period, ascending.
    [[nodiscard]] const std::vector<Date>& fixing_dates() const noexcept { return fixing_dates_; }
    [[nodiscard]] const BMAIndex& index() const noexcept { return *index_; }
    [[nodiscard]] const std::shared_ptr<const BMAIndex>& index_ptr() const noexcept { return index_; }
    [[nodiscard]] Real gearing() const noexcept { return gearing_; }
    [[nodiscard]] Real spread() const noexcept { return spread_; }

private:
    CouponBase base_;
    std::vector<Date> fixing_dates_;
    std::shared_ptr<const BMAIndex> index_;
    DayCounter day_counter_;
    std::shared_ptr<const Observable> observable_;
    ResetThenNotify::CellPtr forwarder_;
    Real gearing_;
    Real spread_;
};

struct AverageBMACouponPricer {
    AverageBMACouponPricer() = delete;
    // spread + (Σ fixing × covered days × gearing) ÷ accrual days, each
    // weekly fixing weighted by the calendar days of the accrual period it
    // covers (from its value date to the next fixing's). Fails with the
    // index's fixing errors, "BMA fixing dates do not cover accrual period"
    // and "non-finite BMA coupon result".
    [[nodiscard]] static Real swaplet_rate(const AverageBMACoupon& coupon);
};

}  // namespace orvane
