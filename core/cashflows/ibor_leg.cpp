/*
 * Collects the terms of a floating leg and turns them, with a schedule and an index, into coupons.
 * The setters only store what they are given; vector lengths are checked when coupons are built,
 * so setters may be called in any order. raw_coupons does the shared work: it checks the counts,
 * derives the dates of each period and creates the coupons without pricers. coupons() adds pricers
 * to that result, capped_floored_coupons() wraps it, and build() picks between the two by whether
 * a cap or floor vector is filled.
 */
#include "core/cashflows/ibor_leg.hpp"

#include <utility>

#include "core/cashflows/black_ibor_coupon_pricer.hpp"
#include "core/cashflows/leg_conventions.hpp"
#include "core/error.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "support/assert.hpp"

namespace orvane {

// schedule_ is declared before payment_calendar_, so it is already filled when its calendar is
// read here; the parameter itself has been moved from by then. The null ex-coupon calendar is a
// placeholder that with_ex_coupon_period replaces, and it is not used while no ex-coupon period is
// set.
IborLeg::IborLeg(Schedule schedule, std::shared_ptr<const IborIndex> index)
    : schedule_(std::move(schedule)),
      index_(std::move(index)),
      payment_calendar_(schedule_.calendar()),
      ex_coupon_calendar_(NullCalendar::make()) {
    ORV_ASSERT(index_ != nullptr, "an IBOR leg needs an index");
}

IborLeg IborLeg::with_notional(Real notional) const& {
    // A one-element vector is enough for a constant notional, because element() repeats the last
    // entry for every later period.
    return updated([&](IborLeg& leg) { leg.notionals_ = {notional}; });
}

IborLeg IborLeg::with_notional(Real notional) && {
    notionals_ = {notional};
    // *this is an lvalue even in an rvalue-qualified method, so without std::move the return would
    // copy the whole builder, schedule included.
    return std::move(*this);
}

IborLeg IborLeg::with_notionals(std::vector<Real> notionals) const {
    // The lambda captures the by-value parameter by reference, so the vector is moved into the
    // copy rather than duplicated; this relies on updated() calling the lambda just once.
    return updated([&](IborLeg& leg) { leg.notionals_ = std::move(notionals); });
}

IborLeg IborLeg::with_gearing(Real gearing) const {
    return updated([&](IborLeg& leg) { leg.gearings_ = {gearing}; });
}

IborLeg IborLeg::with_gearings(std::vector<Real> gearings) const {
    return updated([&](IborLeg& leg) { leg.gearings_ = std::move(gearings); });
}

IborLeg IborLeg::with_spread(Real spread) const& {
    return updated([&](IborLeg& leg) { leg.spreads_ = {spread}; });
}

IborLeg IborLeg::with_spread(Real spread) && {
    spreads_ = {spread};
    return std::move(*this);
}

IborLeg IborLeg::with_spreads(std::vector<Real> spreads) const {
    return updated([&](IborLeg& leg) { leg.spreads_ = std::move(spreads); });
}

IborLeg IborLeg::with_fixing_days(std::uint32_t fixing_days) const {
    // The braces assign a list holding one number: 2 gives the vector {2}, not a vector of two
    // elements.
    return updated([&](IborLeg& leg) { leg.fixing_days_ = {fixing_days}; });
}

// The length of this vector is not among the counts checked at build time, so entries beyond the
// last period are simply not read. An empty vector passes an absent value to IborCoupon::make.
IborLeg IborLeg::with_fixing_days(std::vector<std::uint32_t> fixing_days) const {
    return updated([&](IborLeg& leg) { leg.fixing_days_ = std::move(fixing_days); });
}

// One entry is enough to switch the whole leg to capped coupons, since a short vector repeats its
// last cap; an empty vector removes the caps again.
IborLeg IborLeg::with_caps(std::vector<Real> caps) const {
    return updated([&](IborLeg& leg) { leg.caps_ = std::move(caps); });
}

IborLeg IborLeg::with_floors(std::vector<Real> floors) const {
    return updated([&](IborLeg& leg) { leg.floors_ = std::move(floors); });
}

IborLeg IborLeg::with_payment_calendar(const Calendar& calendar) const {
    return updated([&](IborLeg& leg) { leg.payment_calendar_ = calendar; });
}

IborLeg IborLeg::with_payment_day_counter(const DayCounter& day_counter) const& {
    return updated([&](IborLeg& leg) { leg.payment_day_counter_ = day_counter; });
}

IborLeg IborLeg::with_payment_day_counter(const DayCounter& day_counter) && {
    payment_day_counter_ = day_counter;
    return std::move(*this);
}

IborLeg IborLeg::with_payment_lag(std::int32_t lag) const {
    return updated([&](IborLeg& leg) { leg.payment_lag_ = lag; });
}

IborLeg IborLeg::with_payment_adjustment(BusinessDayConvention convention) const& {
    return updated([&](IborLeg& leg) { leg.payment_adjustment_ = convention; });
}

IborLeg IborLeg::with_payment_adjustment(BusinessDayConvention convention) && {
    payment_adjustment_ = convention;
    return std::move(*this);
}

IborLeg IborLeg::with_fixing_convention(BusinessDayConvention convention) const {
    return updated([&](IborLeg& leg) { leg.fixing_convention_ = convention; });
}

IborLeg IborLeg::with_ex_coupon_period(const Period& period, const Calendar& calendar,
                                       BusinessDayConvention convention, bool end_of_month) const {
    IborLeg leg(*this);
    leg.ex_coupon_period_ = period;
    leg.ex_coupon_calendar_ = calendar;
    leg.ex_coupon_convention_ = convention;
    leg.ex_coupon_end_of_month_ = end_of_month;
    return leg;
}

std::vector<std::shared_ptr<IborCoupon>> IborLeg::raw_coupons() const {
    namespace lc = leg_conventions;
    // The loop below dereferences the notional of each period without a test, which is valid only
    // because this check rules out an empty vector. The other vectors may be empty.
    ORV_REQUIRE(!notionals_.empty(), "no notional given");
    const std::size_t n = lc::checked_periods(schedule_.size(), {.notionals = notionals_.size(),
                                                                 .gearings = gearings_.size(),
                                                                 .spreads = spreads_.size(),
                                                                 .caps = caps_.size(),
                                                                 .floors = floors_.size()});
    std::vector<std::shared_ptr<IborCoupon>> leg;
    leg.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Date start = schedule_[i];
        const Date end = schedule_[i + 1];
        const lc::ReferencePeriod reference = lc::stub_reference_period(schedule_, i, schedule_.convention());
        // The payment date must come first, because the ex-coupon date is counted back from it and
        // not from the accrual end.
        const Date payment = lc::payment_date(payment_calendar_, end, payment_lag_, payment_adjustment_);
        const std::optional<Date> ex_date = lc::ex_coupon_date(ex_coupon_period_, ex_coupon_calendar_, payment,
                                                               ex_coupon_convention_, ex_coupon_end_of_month_);
        // With four periods, notionals {100, 80} give 100, 80, 80, 80. Empty gearings and spreads
        // fall back to 1 and 0, which leave the index rate as it is, while absent fixing days and
        // day counter are handed on for the coupon to resolve.
        leg.push_back(IborCoupon::make(payment, *lc::element(notionals_, i), start, end,
                                       lc::element(fixing_days_, i), index_, lc::element(gearings_, i).value_or(1.0),
                                       lc::element(spreads_, i).value_or(0.0), reference.start, reference.end,
                                       payment_day_counter_, false, ex_date, fixing_convention_));
    }
    return leg;
}

std::vector<std::shared_ptr<IborCoupon>> IborLeg::coupons() const {
    std::vector<std::shared_ptr<IborCoupon>> leg = raw_coupons();
    if (!has_caps_or_floors())
        for (const auto& coupon : leg) coupon->set_pricer(BlackIborCouponPricer::make());
    return leg;
}

std::vector<std::shared_ptr<CappedFlooredCoupon>> IborLeg::capped_floored_coupons() const {
    namespace lc = leg_conventions;
    const std::vector<std::shared_ptr<IborCoupon>> raw = raw_coupons();
    std::vector<std::shared_ptr<CappedFlooredCoupon>> leg;
    leg.reserve(raw.size());
    // Caps and floors are looked up separately, so a leg with floors alone gets coupons with an
    // absent cap. The wrapper receives the same shared coupon that raw_coupons made.
    for (std::size_t i = 0; i < raw.size(); ++i)
        leg.push_back(CappedFlooredCoupon::make(raw[i], lc::element(caps_, i), lc::element(floors_, i)));
    return leg;
}

Leg IborLeg::build() const {
    if (has_caps_or_floors()) {
        // The vector is kept in a local because both iterators must come from one object; calling
        // the method twice would pair iterators of two different vectors.
        const auto capped = capped_floored_coupons();
        return Leg(capped.begin(), capped.end());
    }
    const auto plain = coupons();
    return Leg(plain.begin(), plain.end());
}

}  // namespace orvane
