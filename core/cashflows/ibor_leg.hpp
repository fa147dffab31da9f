// IborLeg: builds one IborCoupon (or CappedFlooredCoupon) per schedule
// period. A fluent value: every setter returns an updated copy and leaves the
// builder it was called on unchanged; building may be repeated and creates
// new coupons (and pricers) each time.
//
// Per-period vectors give period i element i and repeat their last element;
// notionals, gearings, spreads, caps and floors longer than the period count
// are refused. A first or last period flagged irregular by a schedule with a
// tenor gets the tenor counted back from its end (or forward from its start)
// on the schedule's calendar, under the schedule's convention and without
// end-of-month rule, as reference period.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/cashflows/capped_floored_coupon.hpp"
#include "core/cashflows/cash_flow.hpp"
#include "core/cashflows/ibor_coupon.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"
#include "core/time/schedule.hpp"

namespace orvane {

class IborLeg {
public:
    // A null index is a fatal fault.
    IborLeg(Schedule schedule, std::shared_ptr<const IborIndex> index);

    // Setters called on a temporary builder update it in place: a chain of
    // them copies the schedule once, not at every step.

    [[nodiscard]] IborLeg with_notional(Real notional) const&;
    [[nodiscard]] IborLeg with_notional(Real notional) &&;
    [[nodiscard]] IborLeg with_notionals(std::vector<Real> notionals) const;
    [[nodiscard]] IborLeg with_gearing(Real gearing) const;
    [[nodiscard]] IborLeg with_gearings(std::vector<Real> gearings) const;
    [[nodiscard]] IborLeg with_spread(Real spread) const&;
    [[nodiscard]] IborLeg with_spread(Real spread) &&;
    [[nodiscard]] IborLeg with_spreads(std::vector<Real> spreads) const;
    [[nodiscard]] IborLeg with_fixing_days(std::uint32_t fixing_days) const;
    [[nodiscard]] IborLeg with_fixing_days(std::vector<std::uint32_t> fixing_days) const;
    [[nodiscard]] IborLeg with_caps(std::vector<Real> caps) const;
    [[nodiscard]] IborLeg with_floors(std::vector<Real> floors) const;
    // Sets the ex-coupon period, calendar, convention and end-of-month flag together.
    [[nodiscard]] IborLeg with_ex_coupon_period(const Period& period, const Calendar& calendar,
                                                BusinessDayConvention convention, bool end_of_month) const;
    [[nodiscard]] IborLeg with_payment_calendar(const Calendar& calendar) const;
    [[nodiscard]] IborLeg with_payment_day_counter(const DayCounter& day_counter) const&;
    [[nodiscard]] IborLeg with_payment_day_counter(const DayCounter& day_counter) &&;
    [[nodiscard]] IborLeg with_payment_lag(std::int32_t lag) const;
    [[nodiscard]] IborLeg with_payment_adjustment(BusinessDayConvention convention) const&;
    [[nodiscard]] IborLeg with_payment_adjustment(BusinessDayConvention convention) &&;
    [[nodiscard]] IborLeg with_fixing_convention(BusinessDayConvention convention) const;

    // The IBOR coupons. Without caps and floors each gets its own fresh
    // BlackIborCouponPricer (no volatility); with caps or floors configured
    // they come without pricers. Fails with "no notional given", "schedule
    // with {} date(s) spans no period", "too many {notionals, gearings,
    // spreads, caps, floors} ({}), only {} required" or the first coupon
    // error.
    [[nodiscard]] std::vector<std::shared_ptr<IborCoupon>> coupons() const;
    // Every coupon wrapped with cap i and floor i (absent for an empty
    // vector), without pricers: attach one to the underlying coupons before
    // asking for rates.
    [[nodiscard]] std::vector<std::shared_ptr<CappedFlooredCoupon>> capped_floored_coupons() const;
    // The capped/floored coupons when caps or floors are configured,
    // otherwise coupons().
    [[nodiscard]] Leg build() const;

private:
    // A copy of this builder with `change` applied.
    template <class F>
    [[nodiscard]] IborLeg updated(F&& change) const {
        IborLeg leg(*this);
        change(leg);
        return leg;
    }
    [[nodiscard]] std::vector<std::shared_ptr<IborCoupon>> raw_coupons() const;
    [[nodiscard]] bool has_caps_or_floors() const noexcept { return !caps_.empty() || !floors_.empty(); }

    Schedule schedule_;
    std::vector<Real> notionals_;
    std::vector<std::uint32_t> fixing_days_;
    std::vector<Real> gearings_;
    std::vector<Real> spreads_;
    std::vector<Real> caps_;
    std::vector<Real> floors_;
    std::optional<Period> ex_coupon_period_;
    std::shared_ptr<const IborIndex> index_;
    Calendar payment_calendar_;
    Calendar ex_coupon_calendar_;
    std::optional<DayCounter> payment_day_counter_;
    std::int32_t payment_lag_ = 0;
    bool ex_coupon_end_of_month_ = false;
    BusinessDayConvention payment_adjustment_ = BusinessDayConvention::Following;
    BusinessDayConvention fixing_convention_ = BusinessDayConvention::Preceding;
    BusinessDayConvention ex_coupon_convention_ = BusinessDayConvention::Following;
};

}  // namespace orvane
