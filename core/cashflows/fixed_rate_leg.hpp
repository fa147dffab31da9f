// FixedRateLeg: builds one FixedRateCoupon per schedule period. A fluent
// value: every setter returns an updated copy and leaves the builder it was
// called on unchanged; building may be repeated.
//
// Per-period vectors (notionals, coupon rates) give period i element i and
// repeat their last element; extra elements are ignored. The first period
// uses first_period_day_counter and the last last_period_day_counter when
// set. A stub's reference period is the schedule tenor counted back from its
// end (first period) or forward from its start (last period) on the schedule's
// calendar, under its convention and end-of-month flag. Without regularity
// flags a schedule with a tenor treats its first period as regular and its
// last as a stub.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/cashflows/fixed_rate_coupon.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/compounding.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/frequency.hpp"
#include "core/time/interest_rate.hpp"
#include "core/time/period.hpp"
#include "core/time/schedule.hpp"

namespace orvane {

class FixedRateLeg {
public:
    explicit FixedRateLeg(Schedule schedule);

    // Setters called on a temporary builder update it in place: a chain of
    // them copies the schedule once, not at every step.

    [[nodiscard]] FixedRateLeg with_notional(Real notional) const;
    [[nodiscard]] FixedRateLeg with_notionals(std::vector<Real> notionals) const&;
    [[nodiscard]] FixedRateLeg with_notionals(std::vector<Real> notionals) &&;
    // One rate for every period; fails as InterestRate does.
    [[nodiscard]] FixedRateLeg with_coupon_rate(const DayCounter& day_counter, Compounding compounding,
                                                Frequency frequency, Real rate) const&;
    [[nodiscard]] FixedRateLeg with_coupon_rate(const DayCounter& day_counter, Compounding compounding,
                                                Frequency frequency, Real rate) &&;
    // One InterestRate per rate, all with the given conventions; the first
    // refused rate ("frequency not allowed for this interest rate") fails the
    // whole call.
    [[nodiscard]] FixedRateLeg with_coupon_rates(const std::vector<Real>& rates, const DayCounter& day_counter,
                                                 Compounding compounding, Frequency frequency) const;
    [[nodiscard]] FixedRateLeg with_interest_rates(std::vector<InterestRate> rates) const;
    // Sets the ex-coupon period, calendar, convention and end-of-month flag together.
    [[nodiscard]] FixedRateLeg with_ex_coupon_period(const Period& period, const Calendar& calendar,
                                                     BusinessDayConvention convention, bool end_of_month) const;
    [[nodiscard]] FixedRateLeg with_payment_calendar(const Calendar& calendar) const&;
    [[nodiscard]] FixedRateLeg with_payment_calendar(const Calendar& calendar) &&;
    [[nodiscard]] FixedRateLeg with_first_period_day_counter(const DayCounter& day_counter) const;
    [[nodiscard]] FixedRateLeg with_last_period_day_counter(const DayCounter& day_counter) const;
    [[nodiscard]] FixedRateLeg with_payment_lag(std::int32_t lag) const&;
    [[nodiscard]] FixedRateLeg with_payment_lag(std::int32_t lag) &&;
    [[nodiscard]] FixedRateLeg with_payment_adjustment(BusinessDayConvention convention) const&;
    [[nodiscard]] FixedRateLeg with_payment_adjustment(BusinessDayConvention convention) &&;

    // Fails with "no coupon rates given", "no notional given", "schedule with
    // {} date(s) spans no period", "schedule carries no end-of-month flag,
    // which its stub period needs", or an InterestRate error.
    [[nodiscard]] std::vector<std::shared_ptr<FixedRateCoupon>> coupons() const;
    // coupons() as a Leg.
    [[nodiscard]] Leg build() const;

private:
    Schedule schedule_;
    std::vector<Real> notionals_;
    std::vector<InterestRate> coupon_rates_;
    std::optional<Period> ex_coupon_period_;
    Calendar payment_calendar_;
    Calendar ex_coupon_calendar_;
    std::optional<DayCounter> first_period_day_counter_;
    std::optional<DayCounter> last_period_day_counter_;
    std::int32_t payment_lag_ = 0;
    bool ex_coupon_end_of_month_ = false;
    BusinessDayConvention payment_adjustment_ = BusinessDayConvention::Following;
    BusinessDayConvention ex_coupon_convention_ = BusinessDayConvention::Following;
};

}  // namespace orvane
