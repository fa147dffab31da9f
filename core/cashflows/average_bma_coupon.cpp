/*
 * Turns a start date, an end date and a BMA index into a coupon whose rate is a day-weighted
 * average of index fixings. make() checks the inputs, searches backwards for the fixing in force
 * at the start date, and asks the index for the schedule from there to the end date. The
 * constructor then links the coupon to the index's notifications. rate() hands the coupon to
 * AverageBMACouponPricer, which reads the stored dates back through the accessors, and both money
 * amounts are built on that rate.
 */
#include "core/cashflows/average_bma_coupon.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "core/error.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace average_bma_coupon_detail {

// 15 January 1901: the first accrual start whose first fixing lies in range.
constexpr Date::serial_type FIRST_START_SERIAL = 381;
// 17 December 2199: the last accrual end.
constexpr Date::serial_type LAST_END_SERIAL = 109560;
// 8 January 1901: the first valid BMA fixing date.
constexpr Date::serial_type FIRST_FIXING_SERIAL = 374;

// The latest valid fixing date whose value date is on or before `start`.
Date first_fixing_date(const BMAIndex& index, Date start) {
    const Calendar& calendar = index.base().fixing_calendar();
    Date d = calendar.advance(start, -1, TimeUnit::Days, BusinessDayConvention::Following, false);
    for (;;) {
        // Only a run of holidays longer than the supported margin gets here.
        ORV_REQUIRE(d.serial_number() >= FIRST_FIXING_SERIAL, "BMA coupon dates outside supported range");
        // Both tests are needed. A fixing whose value date falls after the start would leave the
        // first accrual days without a rate, and the coverage check in swaplet_rate would then
        // fail.
        if (index.valid_fixing_date(d) && index.value_date(d) <= start) return d;
        // Going back one calendar day at a time makes the first match the latest suitable date.
        d -= 1;
    }
}

}  // namespace average_bma_coupon_detail

std::shared_ptr<AverageBMACoupon> AverageBMACoupon::make(Date payment_date, Date start_date, Date end_date,
                                                         std::shared_ptr<const BMAIndex> index,
                                                         std::optional<Date> ref_period_start,
                                                         std::optional<Date> ref_period_end, Real nominal,
                                                         Real gearing, Real spread, DayCounter day_counter) {
    using namespace average_bma_coupon_detail;
    ORV_ASSERT(index != nullptr, "a BMA coupon needs an index");
    const Date::serial_type payment = payment_date.serial_number();
    // A strictly positive period also matters later, because swaplet_rate divides by its number of
    // days.
    ORV_REQUIRE(payment >= Date::MIN_SERIAL && payment <= Date::MAX_SERIAL && start_date < end_date,
                "invalid BMA coupon dates");
    ORV_REQUIRE(std::isfinite(nominal) && std::isfinite(gearing) && std::isfinite(spread),
                "BMA coupon inputs must be finite");
    // Checked before the search, which may then go back at least 381 - 374 = 7 days from the start
    // before it reaches its own lower limit.
    ORV_REQUIRE(start_date.serial_number() >= FIRST_START_SERIAL && end_date.serial_number() <= LAST_END_SERIAL,
                "BMA coupon dates outside supported range");
    // The search and the schedule both dereference the index, so they must come before the pointer
    // is moved into the coupon.
    const Date first = first_fixing_date(*index, start_date);
    std::vector<Date> fixing_dates = index->fixing_schedule(first, end_date).dates();
    CouponBase base(payment_date, nominal, start_date, end_date, ref_period_start, ref_period_end);
    return std::make_shared<AverageBMACoupon>(Key(), std::move(base), std::move(fixing_dates), std::move(index),
                                              std::move(day_counter), gearing, spread);
}

AverageBMACoupon::AverageBMACoupon(Key, CouponBase base, std::vector<Date> fixing_dates,
                                   std::shared_ptr<const BMAIndex> index, DayCounter day_counter, Real gearing,
                                   Real spread)
    : base_(std::move(base)),
      fixing_dates_(std::move(fixing_dates)),
      index_(std::move(index)),
      day_counter_(std::move(day_counter)),
      gearing_(gearing),
      spread_(spread) {
    auto [observable, forwarder] = ResetThenNotify::forwarder();
    observable_ = std::move(observable);
    forwarder_ = std::move(forwarder);
    // The constructor parameter has already been moved from, so the index has to be reached
    // through the member.
    index_->observable().register_observer(forwarder_);
}

Real AverageBMACoupon::rate() const { return AverageBMACouponPricer::swaplet_rate(*this); }

const Settings* AverageBMACoupon::index_settings() const noexcept { return index_->settings().get(); }

Real AverageBMACoupon::amount() const {
    const Real r = rate();
    // accrued_amount multiplies the same kind of factors in another order, so the two may differ
    // in the last digits even over equal periods.
    const Real result = (nominal() * accrual_period()) * r;
    // Finite inputs can still overflow when multiplied, so the product is checked as well.
    ORV_REQUIRE(std::isfinite(result), "non-finite BMA coupon result");
    return result;
}

Real AverageBMACoupon::accrued_amount(Date d) const {
    // Returning before rate() means that a date outside the accrual window reads no fixing and
    // cannot fail on one.
    if (!accrues_on(d)) return 0.0;
    const Real r = rate();
    const Real result = (nominal() * r) * accrued_period(d);
    ORV_REQUIRE(std::isfinite(result), "non-finite BMA coupon result");
    return result;
}

Real AverageBMACouponPricer::swaplet_rate(const AverageBMACoupon& coupon) {
    const BMAIndex& index = coupon.index();
    const std::vector<Date>& fixings = coupon.fixing_dates();
    const Date start = coupon.accrual_start_date();
    const Date end = coupon.accrual_end_date();
    std::int32_t days = 0;
    Real total = 0.0;
    // The last date serves to close the interval before it, and its fixing is not read. With fewer
    // than two dates the loop does nothing, days stays 0 and the coverage check fails.
    for (std::size_t i = 0; i + 1 < fixings.size(); ++i) {
        // Clamping to the accrual period trims the outer weeks. With start 100, end 110 and value
        // dates 98, 105 and 112, the two intervals count 5 days each, so fixings of 0.02 and 0.03
        // average to 0.025.
        const Date from = std::max(index.value_date(fixings[i]), start);
        const Date to = std::min(index.value_date(fixings[i + 1]), end);
        if (from < to) {
            // Read inside the test, so a fixing that covers no accrual day need not be available.
            const Real x = index.fixing(fixings[i], false);
            const std::int32_t covered = to - from;
            days += covered;
            total += x * covered;
        }
    }
    // Catches a schedule that starts late or ends early, and guarantees a positive divisor below.
    ORV_REQUIRE(days == end - start, "BMA fixing dates do not cover accrual period");
    const Real result = coupon.spread() + (total * coupon.gearing()) / days;
    ORV_REQUIRE(std::isfinite(result), "non-finite BMA coupon result");
    return result;
}

}  // namespace orvane
