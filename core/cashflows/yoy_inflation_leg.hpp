// YoYInflationLeg: builds one YoYInflationCoupon (or
// CappedFlooredYoYInflationCoupon) per schedule period. A fluent value: every
// setter returns an updated copy and leaves the builder it was called on
// unchanged; building may be repeated and creates new coupons (and pricers)
// each time.
//
// Per-coupon lists give coupon i element i and repeat their last element;
// lists longer than the period count are refused. Empty gearings mean 1,
// empty spreads 0, empty fixing days 0, empty caps and floors no cap and no
// floor. A first or last period flagged irregular by a schedule with a tenor
// gets the tenor counted back from its end (or forward from its start) on the
// schedule's calendar, under the schedule's convention and without
// end-of-month rule, as reference period. Payment dates are the accrual ends
// adjusted on the payment calendar.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/cashflows/capped_floored_yoy_inflation_coupon.hpp"
#include "core/cashflows/cash_flow.hpp"
#include "core/cashflows/yoy_inflation_coupon.hpp"
#include "core/indexes/cpi.hpp"
#include "core/indexes/inflation_index.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"
#include "core/time/schedule.hpp"

namespace orvane {

class YoYInflationLeg {
public:
    // Payment adjustment Modified Following; no notionals and no payment day
    // counter yet (both required to build). A null index is a fatal fault.
    YoYInflationLeg(Schedule schedule, Calendar payment_calendar, std::shared_ptr<const YoYInflationIndex> index,
                    const Period& observation_lag, CpiInterpolationType interpolation);

    [[nodiscard]] YoYInflationLeg with_notional(Real notional) const;
    [[nodiscard]] YoYInflationLeg with_notionals(std::vector<Real> notionals) const;
    [[nodiscard]] YoYInflationLeg with_gearing(Real gearing) const;
    [[nodiscard]] YoYInflationLeg with_gearings(std::vector<Real> gearings) const;
    [[nodiscard]] YoYInflationLeg with_spread(Real spread) const;
    [[nodiscard]] YoYInflationLeg with_spreads(std::vector<Real> spreads) const;
    [[nodiscard]] YoYInflationLeg with_fixing_days(std::uint32_t fixing_days) const;
    [[nodiscard]] YoYInflationLeg with_caps_per_coupon(std::vector<Real> caps) const;
    [[nodiscard]] YoYInflationLeg with_floors_per_coupon(std::vector<Real> floors) const;
    [[nodiscard]] YoYInflationLeg with_payment_day_counter(const DayCounter& day_counter) const;
    [[nodiscard]] YoYInflationLeg with_payment_adjustment(BusinessDayConvention convention) const;

    // The coupons without pricers. Fails, in this order, with "no payment
    // daycounter given", "no notional given", "schedule with {} date(s) spans
    // no period", "too many {notionals, gearings, spreads, caps, floors} ({}),
    // only {} required".
    [[nodiscard]] std::vector<std::shared_ptr<YoYInflationCoupon>> raw_coupons() const;
    // raw_coupons(), each with its own new SwapletYoYInflationCouponPricer
    // unless caps or floors are configured (then without pricers).
    [[nodiscard]] std::vector<std::shared_ptr<YoYInflationCoupon>> coupons() const;
    // Every raw coupon wrapped with cap i and floor i, without pricers: attach
    // an optionlet pricer to each before asking for rates. Fails also with
    // the first "cap level ({}) less than floor level ({})".
    [[nodiscard]] std::vector<std::shared_ptr<CappedFlooredYoYInflationCoupon>> capped_floored_coupons() const;
    // The capped/floored coupons when caps or floors are configured,
    // otherwise coupons().
    [[nodiscard]] Leg build() const;

    [[nodiscard]] bool has_caps_or_floors() const noexcept { return !caps_.empty() || !floors_.empty(); }

private:
    // A copy of this builder with `change` applied.
    template <class F>
    [[nodiscard]] YoYInflationLeg updated(F&& change) const {
        YoYInflationLeg leg(*this);
        change(leg);
        return leg;
    }

    Schedule schedule_;
    Calendar payment_calendar_;
    std::shared_ptr<const YoYInflationIndex> index_;
    Period observation_lag_;
    std::vector<Real> notionals_;
    std::vector<std::uint32_t> fixing_days_;
    std::vector<Real> gearings_;
    std::vector<Real> spreads_;
    std::vector<Real> caps_;
    std::vector<Real> floors_;
    std::optional<DayCounter> payment_day_counter_;
    BusinessDayConvention payment_adjustment_ = BusinessDayConvention::ModifiedFollowing;
    CpiInterpolationType interpolation_;
};

}  // namespace orvane
