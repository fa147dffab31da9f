/*
 * Builds one fixed-rate coupon per schedule period from settings gathered through chained calls.
 * The const setters copy the whole builder and change the copy, while the && setters change a
 * temporary in place and move it on. The setters touch separate settings, so they can come in any
 * order, and a repeated one replaces the earlier value. Missing rates or notionals are noticed
 * only in coupons(), which derives the dates of each period; build() converts its result to a Leg.
 */
#include "core/cashflows/fixed_rate_leg.hpp"

#include <utility>

#include "core/cashflows/leg_conventions.hpp"
#include "core/error.hpp"
#include "core/time/calendars/null_calendar.hpp"

namespace orvane {

namespace fixed_rate_leg_detail {

// Called only once a stub has been found, so a schedule without the flag still builds as long as
// no reference date has to be derived from the tenor.
bool stub_needs_end_of_month(const Schedule& schedule) {
    ORV_REQUIRE(schedule.has_end_of_month(), "schedule carries no end-of-month flag, which its stub period needs");
    return schedule.end_of_month();
}

// The rate under a replacement day counter: the same rate and compounding;
// Simple and Continuous rates carry no frequency.
InterestRate with_day_counter(const InterestRate& rate, const DayCounter& day_counter) {
    return InterestRate(day_counter, rate.compounding(), rate.frequency(), rate.rate());
}

}  // namespace fixed_rate_leg_detail

FixedRateLeg::FixedRateLeg(Schedule schedule)
    : schedule_(std::move(schedule)),
      payment_calendar_(schedule_.calendar()),
      ex_coupon_calendar_(NullCalendar::make()) {}

// Inside a const method *this is an lvalue, so this picks the copying overload even when called on
// a temporary.
FixedRateLeg FixedRateLeg::with_notional(Real notional) const { return with_notionals({notional}); }

FixedRateLeg FixedRateLeg::with_notionals(std::vector<Real> notionals) const& {
    FixedRateLeg leg(*this);
    leg.notionals_ = std::move(notionals);
    return leg;
}

FixedRateLeg FixedRateLeg::with_coupon_rate(const DayCounter& day_counter, Compounding compounding,
                                            Frequency frequency, Real rate) const& {
    return with_coupon_rates({rate}, day_counter, compounding, frequency);
}

FixedRateLeg FixedRateLeg::with_coupon_rate(const DayCounter& day_counter, Compounding compounding,
                                            Frequency frequency, Real rate) && {
    // Fills the member directly, since with_coupon_rates has only a const form that would copy the
    // builder.
    std::vector<InterestRate> built;
    built.emplace_back(day_counter, compounding, frequency, rate);
    coupon_rates_ = std::move(built);
    // Returning by value gives the next call in the chain a temporary again, so it too can pick an
    // && overload.
    return std::move(*this);
}

FixedRateLeg FixedRateLeg::with_notionals(std::vector<Real> notionals) && {
    notionals_ = std::move(notionals);
    return std::move(*this);
}

FixedRateLeg FixedRateLeg::with_payment_calendar(const Calendar& calendar) && {
    payment_calendar_ = calendar;
    return std::move(*this);
}

FixedRateLeg FixedRateLeg::with_payment_lag(std::int32_t lag) && {
    payment_lag_ = lag;
    return std::move(*this);
}

FixedRateLeg FixedRateLeg::with_payment_adjustment(BusinessDayConvention convention) && {
    payment_adjustment_ = convention;
    return std::move(*this);
}

FixedRateLeg FixedRateLeg::with_coupon_rates(const std::vector<Real>& rates, const DayCounter& day_counter,
                                             Compounding compounding, Frequency frequency) const {
    std::vector<InterestRate> built;
    built.reserve(rates.size());
    for (const Real r : rates) built.emplace_back(day_counter, compounding, frequency, r);
    return with_interest_rates(std::move(built));
}

FixedRateLeg FixedRateLeg::with_interest_rates(std::vector<InterestRate> rates) const {
    FixedRateLeg leg(*this);
    leg.coupon_rates_ = std::move(rates);
    return leg;
}

FixedRateLeg FixedRateLeg::with_ex_coupon_period(const Period& period, const Calendar& calendar,
                                                 BusinessDayConvention convention, bool end_of_month) const {
    FixedRateLeg leg(*this);
    leg.ex_coupon_period_ = period;
    leg.ex_coupon_calendar_ = calendar;
    leg.ex_coupon_convention_ = convention;
    leg.ex_coupon_end_of_month_ = end_of_month;
    return leg;
}

FixedRateLeg FixedRateLeg::with_payment_calendar(const Calendar& calendar) const& {
    FixedRateLeg leg(*this);
    leg.payment_calendar_ = calendar;
    return leg;
}

FixedRateLeg FixedRateLeg::with_first_period_day_counter(const DayCounter& day_counter) const {
    FixedRateLeg leg(*this);
    leg.first_period_day_counter_ = day_counter;
    return leg;
}

FixedRateLeg FixedRateLeg::with_last_period_day_counter(const DayCounter& day_counter) const {
    FixedRateLeg leg(*this);
    leg.last_period_day_counter_ = day_counter;
    return leg;
}

FixedRateLeg FixedRateLeg::with_payment_lag(std::int32_t lag) const& {
    FixedRateLeg leg(*this);
    leg.payment_lag_ = lag;
    return leg;
}

FixedRateLeg FixedRateLeg::with_payment_adjustment(BusinessDayConvention convention) const& {
    FixedRateLeg leg(*this);
    leg.payment_adjustment_ = convention;
    return leg;
}

std::vector<std::shared_ptr<FixedRateCoupon>> FixedRateLeg::coupons() const {
    namespace lc = leg_conventions;
    namespace detail = fixed_rate_leg_detail;
    ORV_REQUIRE(!coupon_rates_.empty(), "no coupon rates given");
    ORV_REQUIRE(!notionals_.empty(), "no notional given");
    // Must stay ahead of the subtraction below: n is a std::size_t, so an empty schedule would
    // wrap to a huge period count.
    lc::require_periods(schedule_.size());

    // Periods lie between neighbouring dates: 5 dates give 4 coupons.
    const std::size_t n = schedule_.size() - 1;
    const bool has_flags = !schedule_.is_regular().empty();
    std::vector<std::shared_ptr<FixedRateCoupon>> leg;
    leg.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Date start = schedule_[i];
        const Date end = schedule_[i + 1];
        Date ref_start = start;
        Date ref_end = end;
        // A copy for this period alone: the day counter may be replaced below and the rate is
        // finally moved into the coupon, while the stored rates stay intact for another call.
        InterestRate rate = *lc::element(coupon_rates_, i);
        if (i == 0) {
            // An irregular first period gets a reference start counted back from its end by the
            // tenor. With a 6-month tenor, a stub from 1 March to 1 July is measured against a
            // period starting around 1 January. Without regularity flags the first period keeps
            // its own dates.
            if (schedule_.has_tenor() && has_flags && !schedule_.is_regular()[0])
                ref_start = lc::tenor_before(schedule_, end, schedule_.convention(),
                                             detail::stub_needs_end_of_month(schedule_));
            if (first_period_day_counter_) rate = detail::with_day_counter(rate, *first_period_day_counter_);
        } else if (i == n - 1) {
            // Unlike the first period, the last one also has its reference end derived from the
            // tenor when the schedule carries no regularity flags.
            if (schedule_.has_tenor() && (!has_flags || !schedule_.is_regular()[i]))
                ref_end = lc::tenor_after(schedule_, start, schedule_.convention(),
                                          detail::stub_needs_end_of_month(schedule_));
            if (last_period_day_counter_) rate = detail::with_day_counter(rate, *last_period_day_counter_);
        }
        // The payment date comes first because the ex-coupon date is worked out from it, not from
        // the accrual end.
        const Date payment = lc::payment_date(payment_calendar_, end, payment_lag_, payment_adjustment_);
        const std::optional<Date> ex_date = lc::ex_coupon_date(ex_coupon_period_, ex_coupon_calendar_, payment,
                                                               ex_coupon_convention_, ex_coupon_end_of_month_);
        leg.push_back(FixedRateCoupon::make(
            CouponBase(payment, *lc::element(notionals_, i), start, end, ref_start, ref_end, ex_date),
            std::move(rate)));
    }
    return leg;
}

Leg FixedRateLeg::build() const {
    // Each call creates new coupons, so two legs built from the same settings share none. The
    // range constructor then converts the pointers to the element type of Leg.
    const auto built = coupons();
    return Leg(built.begin(), built.end());
}

}  // namespace orvane
