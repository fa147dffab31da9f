// OvernightIndexedCoupon: pays, over its accrual period, the daily
// compounded rate (Compound averaging) or the arithmetic average (Simple
// averaging) of an overnight index's fixings, times a gearing, plus a spread.
// The coupon builds its daily schedule and its own pricer once, at
// construction; a forecast costs one discount ratio plus the sub-periods cut
// by holidays at either end, not one query per day.
#pragma once

#include <memory>
#include <optional>
#include <variant>

#include "core/cashflows/floating_rate_coupon.hpp"
#include "core/cashflows/overnight_indexed_coupon_pricer.hpp"
#include "core/cashflows/overnight_schedule.hpp"
#include "core/cashflows/rate_averaging.hpp"
#include "core/indexes/overnight_index.hpp"

namespace orvane {

class OvernightIndexedCoupon final : public FloatingRateCoupon {
    struct Key {
        explicit Key() = default;
    };

public:
    using Pricer = std::variant<std::shared_ptr<CompoundingOvernightIndexedCouponPricer>,
                                std::shared_ptr<ArithmeticAveragedOvernightIndexedCouponPricer>>;

    // Fails with "startDate must be less than endDate", "Payment date cannot
    // be earlier than accrual end date", "degenerate schedule" and "Null
    // gearing not allowed", in that order. The coupon takes the index's fixing
    // days and fixes Preceding, never in arrears. A null index is a fatal
    // fault.
    [[nodiscard]] static std::shared_ptr<OvernightIndexedCoupon> make(
        Date payment_date, Date start_date, Date end_date, std::shared_ptr<const OvernightIndex> index,
        std::optional<Date> ref_period_start = std::nullopt, std::optional<Date> ref_period_end = std::nullopt,
        Real nominal = 1.0, Real gearing = 1.0, Real spread = 0.0,
        std::optional<DayCounter> day_counter = std::nullopt, RateAveraging averaging = RateAveraging::Compound,
        std::optional<Date> ex_coupon_date = std::nullopt);

    OvernightIndexedCoupon(Key, Date payment_date, Date start_date, Date end_date,
                           std::shared_ptr<const OvernightIndex> index, std::shared_ptr<const OvernightSchedule> schedule,
                           std::optional<Date> ref_period_start, std::optional<Date> ref_period_end, Real nominal,
                           Real gearing, Real spread, std::optional<DayCounter> day_counter, RateAveraging averaging,
                           std::optional<Date> ex_coupon_date);

    // 0 outside (accrual start, payment date]; otherwise nominal ×
    // average_rate(d, or the accrual end when d is later and the coupon is
    // not trading ex-coupon) × accrued_period(d).
    [[nodiscard]] Real accrued_amount(Date d) const override;
    // The coupon rate accrued up to `date`.
    [[nodiscard]] Real average_rate(Date date) const;

    [[nodiscard]] const OvernightIndex& overnight_index() const noexcept { return *overnight_index_; }
    [[nodiscard]] const std::shared_ptr<const OvernightSchedule>& schedule() const noexcept { return schedule_; }
    [[nodiscard]] RateAveraging averaging_method() const noexcept { return averaging_; }
    [[nodiscard]] const Pricer& own_pricer() const noexcept { return own_pricer_; }

private:
    Pricer own_pricer_;
    std::shared_ptr<const OvernightIndex> overnight_index_;
    std::shared_ptr<const OvernightSchedule> schedule_;
    RateAveraging averaging_;
};

}  // namespace orvane
