/*
 * Turns a schedule and lists of per-coupon terms into year-on-year inflation coupons. Setters work
 * on a copy made by updated(), so they chain, and the result has to be kept. The list checks and
 * the loop over periods sit in raw_coupons; coupons adds plain pricers to its output,
 * capped_floored_coupons wraps it, and build picks between the two. Notionals and the day counter
 * are checked when coupons are built, not when they are set, so setters may be called in any
 * order.
 */
#include "core/cashflows/yoy_inflation_leg.hpp"

#include <utility>

#include "core/cashflows/leg_conventions.hpp"
#include "core/error.hpp"
#include "support/assert.hpp"

namespace orvane {

YoYInflationLeg::YoYInflationLeg(Schedule schedule, Calendar payment_calendar,
                                 std::shared_ptr<const YoYInflationIndex> index, const Period& observation_lag,
                                 CpiInterpolationType interpolation)
    : schedule_(std::move(schedule)),
      payment_calendar_(std::move(payment_calendar)),
      index_(std::move(index)),
      observation_lag_(observation_lag),
      interpolation_(interpolation) {
    // Tests the member because the parameter of the same purpose has been moved from by now and is
    // null.
    ORV_ASSERT(index_ != nullptr, "a year-on-year inflation leg needs an index");
}

YoYInflationLeg YoYInflationLeg::with_notional(Real notional) const {
    // Replaces any list set earlier, so the later of with_notional and with_notionals wins. One
    // element is enough for the whole leg, since a lookup past the end repeats the last one.
    return updated([&](YoYInflationLeg& leg) { leg.notionals_ = {notional}; });
}

YoYInflationLeg YoYInflationLeg::with_notionals(std::vector<Real> notionals) const {
    return updated([&](YoYInflationLeg& leg) { leg.notionals_ = std::move(notionals); });
}

YoYInflationLeg YoYInflationLeg::with_gearing(Real gearing) const {
    return updated([&](YoYInflationLeg& leg) { leg.gearings_ = {gearing}; });
}

YoYInflationLeg YoYInflationLeg::with_gearings(std::vector<Real> gearings) const {
    return updated([&](YoYInflationLeg& leg) { leg.gearings_ = std::move(gearings); });
}

YoYInflationLeg YoYInflationLeg::with_spread(Real spread) const {
    return updated([&](YoYInflationLeg& leg) { leg.spreads_ = {spread}; });
}

YoYInflationLeg YoYInflationLeg::with_spreads(std::vector<Real> spreads) const {
    return updated([&](YoYInflationLeg& leg) { leg.spreads_ = std::move(spreads); });
}

YoYInflationLeg YoYInflationLeg::with_fixing_days(std::uint32_t fixing_days) const {
    return updated([&](YoYInflationLeg& leg) { leg.fixing_days_ = {fixing_days}; });
}

YoYInflationLeg YoYInflationLeg::with_caps_per_coupon(std::vector<Real> caps) const {
    // A non-empty list also changes what is built: build then returns wrapped coupons, and
    // coupons() stops attaching pricers.
    return updated([&](YoYInflationLeg& leg) { leg.caps_ = std::move(caps); });
}

YoYInflationLeg YoYInflationLeg::with_floors_per_coupon(std::vector<Real> floors) const {
    return updated([&](YoYInflationLeg& leg) { leg.floors_ = std::move(floors); });
}

YoYInflationLeg YoYInflationLeg::with_payment_day_counter(const DayCounter& day_counter) const {
    return updated([&](YoYInflationLeg& leg) { leg.payment_day_counter_ = day_counter; });
}

YoYInflationLeg YoYInflationLeg::with_payment_adjustment(BusinessDayConvention convention) const {
    return updated([&](YoYInflationLeg& leg) { leg.payment_adjustment_ = convention; });
}

std::vector<std::shared_ptr<YoYInflationCoupon>> YoYInflationLeg::raw_coupons() const {
    namespace lc = leg_conventions;
    // These two checks are what allow the loop to dereference the day counter and the notional
    // directly; the other terms fall back on value_or defaults.
    ORV_REQUIRE(payment_day_counter_.has_value(), "no payment daycounter given");
    ORV_REQUIRE(!notionals_.empty(), "no notional given");
    // Five dates span four periods, so five notionals are refused, while two are accepted and the
    // second serves coupons 1 to 3. Fixing days are not counted because their setter stores a
    // single element, which cannot exceed the number of periods.
    const std::size_t n = lc::checked_periods(schedule_.size(), {.notionals = notionals_.size(),
                                                                 .gearings = gearings_.size(),
                                                                 .spreads = spreads_.size(),
                                                                 .caps = caps_.size(),
                                                                 .floors = floors_.size()});
    std::vector<std::shared_ptr<YoYInflationCoupon>> leg;
    leg.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Date start = schedule_[i];
        const Date end = schedule_[i + 1];
        // Passed beside the accrual dates, not in place of them: a stub still accrues from its own
        // start to its own end.
        const lc::ReferencePeriod reference = lc::stub_reference_period(schedule_, i, schedule_.convention());
        // Only the payment moves to a business day; the accrual end stays as scheduled. Under the
        // default convention an end on Saturday the 31st pays on Friday the 30th if that is a
        // business day, because the next one falls in another month.
        const Date payment = payment_calendar_.adjust(end, payment_adjustment_);
        leg.push_back(YoYInflationCoupon::make(payment, *lc::element(notionals_, i), start, end,
                                               lc::element(fixing_days_, i).value_or(0u), index_, observation_lag_,
                                               interpolation_, *payment_day_counter_,
                                               lc::element(gearings_, i).value_or(1.0),
                                               lc::element(spreads_, i).value_or(0.0), reference.start,
                                               reference.end));
    }
    return leg;
}

std::vector<std::shared_ptr<YoYInflationCoupon>> YoYInflationLeg::coupons() const {
    std::vector<std::shared_ptr<YoYInflationCoupon>> leg = raw_coupons();
    // A pricer holds the capture of one coupon at a time, so each coupon gets its own instead of
    // overwriting a shared one.
    if (!has_caps_or_floors())
        for (const auto& coupon : leg) coupon->set_pricer(SwapletYoYInflationCouponPricer::make());
    return leg;
}

std::vector<std::shared_ptr<CappedFlooredYoYInflationCoupon>> YoYInflationLeg::capped_floored_coupons() const {
    namespace lc = leg_conventions;
    const std::vector<std::shared_ptr<YoYInflationCoupon>> raw = raw_coupons();
    // These flags hold for the whole leg and tell a real level of 0.0 from the 0.0 filled in below
    // when a list is empty; the number alone could not.
    const bool capped = !caps_.empty();
    const bool floored = !floors_.empty();
    std::vector<std::shared_ptr<CappedFlooredYoYInflationCoupon>> leg;
    leg.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
        leg.push_back(CappedFlooredYoYInflationCoupon::make(raw[i], capped, floored,
                                                            lc::element(caps_, i).value_or(0.0),
                                                            lc::element(floors_, i).value_or(0.0)));
    return leg;
}

Leg YoYInflationLeg::build() const {
    // The two branches differ in readiness: wrapped coupons leave without pricers and need them
    // attached before rates are asked, while plain ones already have theirs.
    if (has_caps_or_floors()) {
        const auto capped = capped_floored_coupons();
        return Leg(capped.begin(), capped.end());
    }
    const auto plain = coupons();
    return Leg(plain.begin(), plain.end());
}

}  // namespace orvane
