/*
 * Walks a schedule pairwise and makes one averaging coupon for each pair of neighbouring dates.
 * The setters work on copies, and the stored settings are first used when coupons() runs. build()
 * calls coupons() and converts the result, so each call of either creates new coupon objects.
 */
#include "core/cashflows/average_bma_leg.hpp"

#include <utility>

#include "core/error.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace average_bma_leg_detail {

// Returning a reference lets the null check run inside the constructor's initializer list, before
// day_counter() is called.
const BMAIndex& require_index(const std::shared_ptr<const BMAIndex>& index) {
    ORV_ASSERT(index != nullptr, "a BMA leg needs an index");
    return *index;
}

}  // namespace average_bma_leg_detail

// Members are initialized in declaration order, so index_ must stay declared before
// payment_day_counter_, whose initializer reads it.
AverageBMALeg::AverageBMALeg(Schedule schedule, std::shared_ptr<const BMAIndex> index)
    : schedule_(std::move(schedule)),
      index_(std::move(index)),
      payment_day_counter_(average_bma_leg_detail::require_index(index_).day_counter()) {}

AverageBMALeg AverageBMALeg::with_notional(Real notional) const {
    AverageBMALeg leg(*this);
    leg.notional_ = notional;
    return leg;
}

AverageBMALeg AverageBMALeg::with_payment_day_counter(const DayCounter& day_counter) const {
    AverageBMALeg leg(*this);
    leg.payment_day_counter_ = day_counter;
    return leg;
}

AverageBMALeg AverageBMALeg::with_payment_adjustment(BusinessDayConvention convention) const {
    AverageBMALeg leg(*this);
    leg.payment_adjustment_ = convention;
    return leg;
}

std::vector<std::shared_ptr<AverageBMACoupon>> AverageBMALeg::coupons() const {
    const std::size_t n = schedule_.size();
    // Also protects the unsigned n - 1 below, which would wrap round for an empty schedule.
    ORV_REQUIRE(n >= 2, "BMA schedule requires at least two dates");
    const Calendar& calendar = schedule_.calendar();
    const BusinessDayConvention convention = schedule_.convention();
    // Both conditions guard the loop: without flags there is nothing to index, and without a tenor
    // no reference period can be derived.
    const bool stub_references = !schedule_.is_regular().empty() && schedule_.has_tenor();
    std::vector<std::shared_ptr<AverageBMACoupon>> result;
    result.reserve(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Date start = schedule_[i];
        const Date end = schedule_[i + 1];
        const Date payment = calendar.adjust(end, payment_adjustment_);
        Date ref_start = start;
        Date ref_end = end;
        if (stub_references && !schedule_.is_regular()[i]) {
            // A three-month first period ending 15 July under a six-month tenor gets a reference
            // start of 15 January before adjustment. With n == 2 the single period is both first
            // and last, so both of its reference ends move. An irregular period in the middle
            // keeps its own dates.
            if (i == 0) ref_start = calendar.adjust(end - schedule_.tenor(), convention);
            if (i + 2 == n) ref_end = calendar.adjust(start + schedule_.tenor(), convention);
        }
        result.push_back(AverageBMACoupon::make(payment, start, end, index_, ref_start, ref_end, notional_, 1.0, 0.0,
                                                payment_day_counter_));
    }
    return result;
}

Leg AverageBMALeg::build() const {
    const auto coupons = this->coupons();
    return Leg(coupons.begin(), coupons.end());
}

}  // namespace orvane
