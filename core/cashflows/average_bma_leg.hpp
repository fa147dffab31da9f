// AverageBMALeg: builds one AverageBMACoupon per schedule period (gearing 1,
// spread 0). A fluent value like the other leg builders: every setter
// returns an updated copy; building may be repeated.
//
// Each coupon pays on its period end adjusted with the payment adjustment;
// an irregular first or last period of a schedule with regularity flags and
// a tenor gets a tenor-long reference period, rolled on the schedule's
// calendar with its convention.
#pragma once

#include <memory>
#include <vector>

#include "core/cashflows/average_bma_coupon.hpp"
#include "core/cashflows/cash_flow.hpp"
#include "core/indexes/bma_index.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/schedule.hpp"

namespace orvane {

class AverageBMALeg {
public:
    // Notional 1, the index's day counter, payment adjustment Following. A
    // null index is a fatal fault.
    AverageBMALeg(Schedule schedule, std::shared_ptr<const BMAIndex> index);

    [[nodiscard]] AverageBMALeg with_notional(Real notional) const;
    [[nodiscard]] AverageBMALeg with_payment_day_counter(const DayCounter& day_counter) const;
    [[nodiscard]] AverageBMALeg with_payment_adjustment(BusinessDayConvention convention) const;

    // Fails with "BMA schedule requires at least two dates" or the first
    // coupon error.
    [[nodiscard]] std::vector<std::shared_ptr<AverageBMACoupon>> coupons() const;
    // coupons() as a Leg.
    [[nodiscard]] Leg build() const;

private:
    Schedule schedule_;
    std::shared_ptr<const BMAIndex> index_;
    Real notional_ = 1.0;
    DayCounter payment_day_counter_;
    BusinessDayConvention payment_adjustment_ = BusinessDayConvention::Following;
};

}  // namespace orvane
