/*
 * Creates overnight coupons and computes what they have accrued by a date. make() checks the
 * dates, builds the daily schedule, constructs the coupon and then attaches the pricer that the
 * constructor chose by averaging method. The coupon keeps that pricer in a typed variant as well,
 * because accruals need its date-dependent calls.
 */
#include "core/cashflows/overnight_indexed_coupon.hpp"

#include <algorithm>
#include <utility>

#include "core/error.hpp"
#include "support/assert.hpp"

namespace orvane {

std::shared_ptr<OvernightIndexedCoupon> OvernightIndexedCoupon::make(
    Date payment_date, Date start_date, Date end_date, std::shared_ptr<const OvernightIndex> index,
    std::optional<Date> ref_period_start, std::optional<Date> ref_period_end, Real nominal, Real gearing, Real spread,
    std::optional<DayCounter> day_counter, RateAveraging averaging, std::optional<Date> ex_coupon_date) {
    // This has to run before the index is dereferenced to build the schedule.
    ORV_ASSERT(index != nullptr, "an overnight-indexed coupon needs an index");
    ORV_REQUIRE(start_date < end_date, "startDate must be less than endDate");
    ORV_REQUIRE(payment_date >= end_date, "Payment date cannot be earlier than accrual end date");
    auto schedule = OvernightSchedule::make(*index, start_date, end_date);
    auto coupon = std::make_shared<OvernightIndexedCoupon>(
        Key{}, payment_date, start_date, end_date, index, std::move(schedule), ref_period_start, ref_period_end,
        nominal, gearing, spread, std::move(day_counter), averaging, ex_coupon_date);
    // The pricer is attached once the coupon is shared, so that set_pricer's
    // registration and notification run on the finished object.
    std::visit([&](const auto& pricer) { coupon->set_pricer(pricer); }, coupon->own_pricer_);
    return coupon;
}

// The base class is initialized before the members, so it takes its copy of index before the
// parameter is moved into overnight_index_.
OvernightIndexedCoupon::OvernightIndexedCoupon(Key, Date payment_date, Date start_date, Date end_date,
                                               std::shared_ptr<const OvernightIndex> index,
                                               std::shared_ptr<const OvernightSchedule> schedule,
                                               std::optional<Date> ref_period_start, std::optional<Date> ref_period_end,
                                               Real nominal, Real gearing, Real spread,
                                               std::optional<DayCounter> day_counter, RateAveraging averaging,
                                               std::optional<Date> ex_coupon_date)
    : FloatingRateCoupon(payment_date, nominal, start_date, end_date, std::nullopt, index, gearing, spread,
                         ref_period_start, ref_period_end, std::move(day_counter), false, ex_coupon_date,
                         BusinessDayConvention::Preceding),
      overnight_index_(std::move(index)),
      schedule_(std::move(schedule)),
      averaging_(averaging) {
    // own_pricer_ holds a null compounding pointer until this point. It is filled in the body from
    // the members, as the index and schedule parameters have already been moved from.
    if (averaging_ == RateAveraging::Compound) {
        own_pricer_ = std::make_shared<CompoundingOvernightIndexedCouponPricer>(overnight_index_, schedule_, gearing,
                                                                               spread);
    } else {
        // The full accrual period: equal to the accrued period at the accrual
        // end, and still the period when an ex-coupon date precedes that end.
        own_pricer_ = std::make_shared<ArithmeticAveragedOvernightIndexedCouponPricer>(
            overnight_index_, schedule_, gearing, spread, accrual_period());
    }
}

Real OvernightIndexedCoupon::average_rate(Date date) const {
    // Alternative 0 is the compounding pricer; get_if returns null when the coupon averages
    // arithmetically. Both branches give a rate with gearing and spread included, but the
    // arithmetic one needs the accrued period as its divisor.
    if (const auto* compounding = std::get_if<0>(&own_pricer_)) return (*compounding)->compute(date).swaplet_rate;
    return std::get<1>(own_pricer_)->average_rate(date, accrued_period(date));
}

Real OvernightIndexedCoupon::accrued_amount(Date d) const {
    // Returning early also keeps dates with no accrual away from the pricer, which fails when no
    // sub-period starts before the date.
    if (!accrues_on(d)) return 0.0;
    // Between the accrual end and payment the rate stays that of the full period, unless the
    // coupon trades ex-coupon, when d is passed on unchanged. A nominal of 1,000,000 at an average
    // rate of 0.03 over 0.25 years accrues 7,500.
    const Date averaging_date = trades_ex_coupon_on(d) ? d : std::min(d, accrual_end_date());
    return nominal() * average_rate(averaging_date) * accrued_period(d);
}

}  // namespace orvane
