// The pricers of overnight-indexed coupons, each tied to the one coupon whose
// daily schedule it holds.
//
// Both read known fixings from the history of the index's Settings: every
// sub-period fixing before today must be stored ("Missing {} fixing for {}"),
// today's is used when stored and forecast otherwise. The compounding pricer
// forecasts the remaining run of sub-periods by one discount ratio of the
// forwarding curve (only sub-periods cut by a holiday at either end, or by
// the target date, are forecast one by one); the arithmetic pricer forecasts
// each remaining fixing. Nothing is cached: every query re-reads history and
// curve.
#pragma once

#include <memory>

#include "core/cashflows/floating_rate_coupon_pricer.hpp"
#include "core/cashflows/overnight_schedule.hpp"
#include "core/indexes/overnight_index.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class CompoundingOvernightIndexedCouponPricer final : public FloatingRateCouponPricer {
public:
    struct Result {
        Real swaplet_rate;
        Real effective_spread;
        Real effective_index_fixing;
    };

    // Null arguments are fatal faults.
    CompoundingOvernightIndexedCouponPricer(std::shared_ptr<const OvernightIndex> index,
                                            std::shared_ptr<const OvernightSchedule> schedule, Real gearing,
                                            Real spread);

    // The rate compounded from the accrual start up to `date` (the whole
    // coupon for its last interest date): gearing × rate + spread.
    [[nodiscard]] Result compute(Date date) const;

    void initialize(const FloatingRateCoupon&) override {}
    [[nodiscard]] Real swaplet_rate() const override;
    // The pricer reads the whole daily schedule: always fails.
    [[nodiscard]] Real swaplet_rate_for(const FixingResult& fixing) const override;
    // "overnight caplet rate not provided".
    [[nodiscard]] Real caplet_rate(const FixingResult& fixing, Real effective_cap) const override;
    // "overnight floorlet rate not provided".
    [[nodiscard]] Real floorlet_rate(const FixingResult& fixing, Real effective_floor) const override;

private:
    std::shared_ptr<const OvernightIndex> index_;
    std::shared_ptr<const OvernightSchedule> schedule_;
    Real gearing_;
    Real spread_;
};

class ArithmeticAveragedOvernightIndexedCouponPricer final : public FloatingRateCouponPricer {
public:
    // `accrual_period` is the coupon's, under the coupon's day counter.
    ArithmeticAveragedOvernightIndexedCouponPricer(std::shared_ptr<const OvernightIndex> index,
                                                   std::shared_ptr<const OvernightSchedule> schedule, Real gearing,
                                                   Real spread, Real accrual_period);

    // gearing × (Σ fixing × day fraction up to `date`) / period + spread.
    [[nodiscard]] Real average_rate(Date date, Real period) const;

    void initialize(const FloatingRateCoupon&) override {}
    [[nodiscard]] Real swaplet_rate() const override;
    [[nodiscard]] Real swaplet_rate_for(const FixingResult& fixing) const override;
    [[nodiscard]] Real caplet_rate(const FixingResult& fixing, Real effective_cap) const override;
    [[nodiscard]] Real floorlet_rate(const FixingResult& fixing, Real effective_floor) const override;

private:
    std::shared_ptr<const OvernightIndex> index_;
    std::shared_ptr<const OvernightSchedule> schedule_;
    Real gearing_;
    Real spread_;
    Real accrual_period_;
};

}  // namespace orvane
