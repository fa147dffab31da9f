// OvernightLeg: builds one OvernightIndexedCoupon per schedule period. A
// fluent value like the other leg builders: every setter returns an updated
// copy; building may be repeated.
//
// Coupons take the index's fixing days and have no ex-coupon date. Irregular
// first and last periods of a schedule with a tenor get tenor reference
// periods, rolled under the leg's payment adjustment. A date of the leg
// (reference period, payment date) past the supported range fails the build
// with "overnight coupon dates outside supported range".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/cashflows/cash_flow.hpp"
#include "core/cashflows/overnight_indexed_coupon.hpp"
#include "core/cashflows/rate_averaging.hpp"
#include "core/indexes/overnight_index.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/schedule.hpp"

namespace orvane {

class OvernightLeg {
public:
    // A null index is a fatal fault.
    OvernightLeg(Schedule schedule, std::shared_ptr<const OvernightIndex> index);

    [[nodiscard]] OvernightLeg with_notional(Real notional) const;
    [[nodiscard]] OvernightLeg with_notionals(std::vector<Real> notionals) const;
    [[nodiscard]] OvernightLeg with_gearing(Real gearing) const;
    [[nodiscard]] OvernightLeg with_gearings(std::vector<Real> gearings) const;
    [[nodiscard]] OvernightLeg with_spread(Real spread) const;
    [[nodiscard]] OvernightLeg with_spreads(std::vector<Real> spreads) const;
    [[nodiscard]] OvernightLeg with_payment_calendar(const Calendar& calendar) const;
    [[nodiscard]] OvernightLeg with_payment_day_counter(const DayCounter& day_counter) const;
    [[nodiscard]] OvernightLeg with_payment_lag(std::int32_t lag) const;
    [[nodiscard]] OvernightLeg with_averaging_method(RateAveraging averaging) const;
    [[nodiscard]] OvernightLeg with_payment_adjustment(BusinessDayConvention convention) const;

    // Fails with "no notional given", "overnight payment lag outside
    // supported date range" (a lag beyond 109800 days either way), "schedule
    // with {} date(s) spans no period", "too many {notionals, gearings,
    // spreads} ({}), only {} required", "overnight coupon dates outside
    // supported range" or the first coupon error.
    [[nodiscard]] std::vector<std::shared_ptr<OvernightIndexedCoupon>> coupons() const;
    // coupons() as a Leg.
    [[nodiscard]] Leg build() const;

private:
    template <class F>
    [[nodiscard]] OvernightLeg updated(F&& change) const {
        OvernightLeg leg(*this);
        change(leg);
        return leg;
    }

    Schedule schedule_;
    std::vector<Real> notionals_;
    std::vector<Real> gearings_;
    std::vector<Real> spreads_;
    std::shared_ptr<const OvernightIndex> index_;
    Calendar payment_calendar_;
    std::optional<DayCounter> payment_day_counter_;
    std::int32_t payment_lag_ = 0;
    RateAveraging averaging_ = RateAveraging::Compound;
    BusinessDayConvention payment_adjustment_ = BusinessDayConvention::Following;
};

}  // namespace orvane
