/*
 * Turns a schedule and its per-period terms into overnight-indexed coupons. Each setter goes
 * through updated(), which changes a copy and returns it, so a call whose result is dropped has no
 * effect. The setters store their values unchecked; coupons() tests the notionals, the lag and the
 * list lengths first, then makes one coupon per schedule period. build() runs coupons() and hands
 * the result on as a Leg.
 */
#include "core/cashflows/overnight_leg.hpp"

#include <cstdlib>
#include <utility>

#include "core/cashflows/leg_conventions.hpp"
#include "core/error.hpp"
#include "support/assert.hpp"
#include "support/fatal.hpp"

namespace orvane {

// The payment calendar is read from the member schedule_, since the parameter has already been
// moved from. This relies on schedule_ being declared before payment_calendar_ in the class,
// because members initialize in declaration order.
OvernightLeg::OvernightLeg(Schedule schedule, std::shared_ptr<const OvernightIndex> index)
    : schedule_(std::move(schedule)), index_(std::move(index)), payment_calendar_(schedule_.calendar()) {
    ORV_ASSERT(index_ != nullptr, "an overnight leg needs an index");
}

OvernightLeg OvernightLeg::with_notional(Real notional) const {
    // Replaces the whole list with one value, so whichever of the two notional setters is called
    // last wins. Gearings and spreads work the same way.
    return updated([&](OvernightLeg& leg) { leg.notionals_ = {notional}; });
}

OvernightLeg OvernightLeg::with_notionals(std::vector<Real> notionals) const {
    return updated([&](OvernightLeg& leg) { leg.notionals_ = std::move(notionals); });
}

OvernightLeg OvernightLeg::with_gearing(Real gearing) const {
    return updated([&](OvernightLeg& leg) { leg.gearings_ = {gearing}; });
}

OvernightLeg OvernightLeg::with_gearings(std::vector<Real> gearings) const {
    return updated([&](OvernightLeg& leg) { leg.gearings_ = std::move(gearings); });
}

OvernightLeg OvernightLeg::with_spread(Real spread) const {
    return updated([&](OvernightLeg& leg) { leg.spreads_ = {spread}; });
}

OvernightLeg OvernightLeg::with_spreads(std::vector<Real> spreads) const {
    return updated([&](OvernightLeg& leg) { leg.spreads_ = std::move(spreads); });
}

OvernightLeg OvernightLeg::with_payment_calendar(const Calendar& calendar) const {
    return updated([&](OvernightLeg& leg) { leg.payment_calendar_ = calendar; });
}

OvernightLeg OvernightLeg::with_payment_day_counter(const DayCounter& day_counter) const {
    return updated([&](OvernightLeg& leg) { leg.payment_day_counter_ = day_counter; });
}

OvernightLeg OvernightLeg::with_payment_lag(std::int32_t lag) const {
    return updated([&](OvernightLeg& leg) { leg.payment_lag_ = lag; });
}

OvernightLeg OvernightLeg::with_averaging_method(RateAveraging averaging) const {
    return updated([&](OvernightLeg& leg) { leg.averaging_ = averaging; });
}

OvernightLeg OvernightLeg::with_payment_adjustment(BusinessDayConvention convention) const {
    return updated([&](OvernightLeg& leg) { leg.payment_adjustment_ = convention; });
}

// The lag is widened to long long before its absolute value is taken, because the magnitude of the
// smallest 32-bit integer does not fit in 32 bits.
std::vector<std::shared_ptr<OvernightIndexedCoupon>> OvernightLeg::coupons() const {
    namespace lc = leg_conventions;
    // Notionals have no default: the loop dereferences their element without a fallback, while a
    // missing gearing becomes 1.0 and a missing spread 0.0.
    ORV_REQUIRE(!notionals_.empty(), "no notional given");
    // Wider than the whole date range: no lag this large can land on a date.
    ORV_REQUIRE(std::llabs(static_cast<long long>(payment_lag_)) <= 109800,
                "overnight payment lag outside supported date range");
    // The loop reads schedule_[i + 1], so n has to stay one below the number of dates. A schedule
    // of 5 dates gives 4 periods, and a fifth notional is refused.
    const std::size_t n = lc::checked_periods(schedule_.size(), {.notionals = notionals_.size(),
                                                                 .gearings = gearings_.size(),
                                                                 .spreads = spreads_.size()});
    std::vector<std::shared_ptr<OvernightIndexedCoupon>> leg;
    leg.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Date start = schedule_[i];
        const Date end = schedule_[i + 1];
        lc::ReferencePeriod reference;
        Date payment;
        // Only the date arithmetic sits inside the try, so an error raised while making the coupon
        // keeps its own message.
        try {
            reference = lc::stub_reference_period(schedule_, i, payment_adjustment_);
            // The payment date is counted from the accrual end on the payment calendar, which is
            // the schedule's own unless with_payment_calendar replaced it.
            payment = lc::payment_date(payment_calendar_, end, payment_lag_, payment_adjustment_);
        } catch (const FatalError&) {
            ORV_FAIL("overnight coupon dates outside supported range");
        }
        leg.push_back(OvernightIndexedCoupon::make(payment, start, end, index_, reference.start, reference.end,
                                                   *lc::element(notionals_, i), lc::element(gearings_, i).value_or(1.0),
                                                   lc::element(spreads_, i).value_or(0.0), payment_day_counter_,
                                                   averaging_));
    }
    return leg;
}

// Each call makes new coupon objects, so two legs built from one builder share none.
Leg OvernightLeg::build() const {
    const auto built = coupons();
    return Leg(built.begin(), built.end());
}

}  // namespace orvane
