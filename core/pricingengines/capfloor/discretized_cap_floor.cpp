/*
 * Values a cap, floor or collar by carrying one vector of lattice values back in time and adding
 * each optionlet where its worth is known. The constructor checks the coupon record and turns its
 * dates into year fractions from the reference date; reset then zeroes the vector, and the two
 * adjustment steps add to it as the rollback reaches coupon times. Optionlets still to fix enter
 * at their start as bond options, the others at their end as known amounts. The fixed_ flag and
 * the sign of the start time keep an optionlet from entering twice.
 */
#include "core/pricingengines/capfloor/discretized_cap_floor.hpp"

#include <algorithm>
#include <cmath>

#include "core/error.hpp"

namespace orvane {

namespace discretized_cap_floor_detail {

// A usable strike: finite, with 1 + tau K strictly positive.
bool valid_rate(const std::optional<Real>& rate, Real tau) {
    // The product is tested on its own because a finite rate can still overflow once multiplied by
    // tau; the sum must be positive because pre_adjust_values_impl divides by it.
    return rate.has_value() && std::isfinite(*rate) && std::isfinite(tau * *rate) && 1.0 + tau * *rate > 0.0;
}

}  // namespace discretized_cap_floor_detail

DiscretizedCapFloor::DiscretizedCapFloor(const CapFloorArguments& arguments, Date reference_date,
                                         const DayCounter& day_counter) {
    using discretized_cap_floor_detail::valid_rate;
    arguments.validate();
    ORV_REQUIRE(reference_date != Date(), "cap/floor reference date is null");
    ORV_REQUIRE(arguments.cap_floor_type.has_value(), "cap/floor type not set");
    const CapFloorType type = *arguments.cap_floor_type;
    const std::size_t n = arguments.end_dates.size();
    fixed_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Date start = arguments.start_dates[i];
        const Date end = arguments.end_dates[i];
        ORV_REQUIRE(start != Date() && end != Date() && !(end < start), "payment precedes accrual start");
        const Real tau = arguments.accrual_times[i];
        ORV_REQUIRE(std::isfinite(tau) && tau > 0.0, "invalid accrual time");
        ORV_REQUIRE(std::isfinite(tau * arguments.nominals[i] * arguments.gearings[i]), "invalid nominal or gearing");
        if (type != CapFloorType::Floor) ORV_REQUIRE(valid_rate(arguments.cap_rates[i], tau), "invalid cap rate");
        if (type != CapFloorType::Cap) ORV_REQUIRE(valid_rate(arguments.floor_rates[i], tau), "invalid floor rate");
        // fixed by the reference date: its rate is known even if its accrual is ahead
        const Date fixing = arguments.fixing_dates[i];
        // With the reference on day 100, a fixing on day 98 and a start on day 102 give true. A
        // start on day 99 gives false, and its negative start time marks it as known instead. A
        // null fixing date counts as not fixed.
        const bool fixed = !(start < reference_date) && fixing != Date() && !(reference_date < fixing);
        fixed_.push_back(fixed);
        // These are the coupons that post_adjust_values_impl pays from their forward, so a missing
        // one fails here and not in the middle of a rollback. A coupon that ended before the
        // reference date needs none.
        if ((start < reference_date && !(end < reference_date)) || fixed) {
            const auto& forward = arguments.forwards[i];
            ORV_REQUIRE(forward.has_value() && std::isfinite(*forward),
                        "a still-live cap/floor coupon has no finite forward set");
        }
    }
    start_times_.reserve(n);
    end_times_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        start_times_.push_back(day_counter.year_fraction(reference_date, arguments.start_dates[i]));
        end_times_.push_back(day_counter.year_fraction(reference_date, arguments.end_dates[i]));
    }
    accrual_times_ = arguments.accrual_times;
    nominals_ = arguments.nominals;
    gearings_ = arguments.gearings;
    cap_rates_ = arguments.cap_rates;
    floor_rates_ = arguments.floor_rates;
    forwards_ = arguments.forwards;
    type_ = type;
}

std::vector<Real> DiscretizedCapFloor::mandatory_times() const {
    std::vector<Real> times = start_times_;
    times.insert(times.end(), end_times_.begin(), end_times_.end());
    return times;
}

void DiscretizedCapFloor::reset(std::size_t size) {
    const auto& method = require_method();
    // Past times have no place on the grid and are passed over; for the rest the index is dropped,
    // as the lookup serves only as a check.
    for (const Real t : mandatory_times())
        if (t >= 0.0) (void)method->time_grid().index(t);
    values_mut().assign(size, 0.0);
    // An optionlet due at the very time of the reset has to be added before the first step back.
    adjust_values();
}

void DiscretizedCapFloor::pre_adjust_values_impl() {
    for (std::size_t i = 0; i < start_times_.size(); ++i) {
        // Written as a negated comparison so that a NaN time is skipped too.
        if (fixed_[i] || !(start_times_[i] >= 0.0) || !is_on_time(start_times_[i])) continue;
        // The bond is started afresh at this optionlet's end and brought back to the current time,
        // so that bond[j] and values[j] belong to the same node.
        bond_.initialize(require_method(), end_times_[i]);
        bond_.rollback(time());
        const std::vector<Real>& bond = bond_.values();
        std::vector<Real>& values = values_mut();
        const Real g = nominals_[i] * gearings_[i];
        const Real tau = accrual_times_[i];
        if (type_ != CapFloorType::Floor && cap_rates_[i]) {
            // a caplet is (1 + K tau) puts on the bond struck at 1 / (1 + K tau)
            const Real a = 1.0 + *cap_rates_[i] * tau;
            // With K = 0.05, tau = 0.5 and g = 1, a is 1.025 and the strike 0.97561; a node where
            // the bond is 0.97 gains 1.025 * 0.00561 = 0.00575. Values are added to, since the
            // vector already carries later optionlets.
            for (std::size_t j = 0; j < values.size(); ++j) values[j] += g * a * std::max(1.0 / a - bond[j], 0.0);
        }
        if (type_ != CapFloorType::Cap && floor_rates_[i]) {
            const Real a = 1.0 + *floor_rates_[i] * tau;
            const Real sign = type_ == CapFloorType::Collar ? -1.0 : 1.0;
            for (std::size_t j = 0; j < values.size(); ++j)
                values[j] += sign * (g * a * std::max(bond[j] - 1.0 / a, 0.0));
        }
    }
}

void DiscretizedCapFloor::post_adjust_values_impl() {
    for (std::size_t i = 0; i < start_times_.size(); ++i) {
        const bool known = start_times_[i] < 0.0 || fixed_[i];
        if (!known || !(end_times_[i] >= 0.0) || !is_on_time(end_times_[i])) continue;
        ORV_REQUIRE(forwards_[i].has_value(), "past-start coupon has no forward");
        const Real f = *forwards_[i];
        const Real w = nominals_[i] * accrual_times_[i] * gearings_[i];
        Real amount = 0.0;
        if (type_ != CapFloorType::Floor && cap_rates_[i]) amount += w * std::max(f - *cap_rates_[i], 0.0);
        if (type_ != CapFloorType::Cap && floor_rates_[i]) {
            const Real floorlet = w * std::max(*floor_rates_[i] - f, 0.0);
            if (type_ == CapFloorType::Floor)
                amount += floorlet;
            else
                amount -= floorlet;
        }
        // The rate is known, so each node gets the same amount, and the rest of the rollback
        // discounts it. Nominal 100, tau 0.5, gearing 1, forward 0.05 and cap rate 0.04 give 0.5.
        for (Real& v : values_mut()) v += amount;
    }
}

}  // namespace orvane
