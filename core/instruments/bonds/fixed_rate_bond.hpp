// FixedRateBond: a bond paying fixed-rate coupons on a schedule and its face
// amount (times redemption / 100) at maturity. The record owns the Bond and
// the conventions only it knows; into_bond() keeps the Bond alone.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/instruments/bonds/bond.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/frequency.hpp"
#include "core/time/period.hpp"
#include "core/time/schedule.hpp"

namespace orvane {

class Settings;

class FixedRateBond {
public:
    // Coupons at `coupons` (simple, Annual, on `accrual_day_counter`) on
    // `face_amount`, paid on `payment_calendar` (default: the schedule's,
    // which is also the settlement calendar), ex-coupon dates where a period
    // is given. Fails with "schedule with 0 date(s) spans no period" before
    // reading any date, with the leg builder's errors, "issue date must be
    // earlier than first payment date", "bond with no cashflows!" and
    // "multiple redemptions created".
    [[nodiscard]] static FixedRateBond make(std::uint32_t settlement_days, Real face_amount, const Schedule& schedule,
                                            const std::vector<Real>& coupons, const DayCounter& accrual_day_counter,
                                            BusinessDayConvention payment_convention, Real redemption,
                                            std::optional<Date> issue_date, std::optional<Calendar> payment_calendar,
                                            std::optional<Period> ex_coupon_period, const Calendar& ex_coupon_calendar,
                                            BusinessDayConvention ex_coupon_convention, bool ex_coupon_end_of_month,
                                            std::optional<DayCounter> first_period_day_counter,
                                            std::shared_ptr<Settings> settings);

    [[nodiscard]] const std::shared_ptr<Bond>& bond() const noexcept { return bond_; }
    // The accrual day counter of the coupons.
    [[nodiscard]] const DayCounter& day_counter() const noexcept { return day_counter_; }
    [[nodiscard]] const std::optional<DayCounter>& first_period_day_counter() const noexcept {
        return first_period_day_counter_;
    }
    // The schedule tenor's frequency; NoFrequency for a schedule without tenor.
    [[nodiscard]] Frequency frequency() const noexcept { return frequency_; }
    [[nodiscard]] std::shared_ptr<Bond> into_bond() && { return std::move(bond_); }

private:
    FixedRateBond(std::shared_ptr<Bond> bond, DayCounter day_counter, std::optional<DayCounter> first_period_day_counter,
                  Frequency frequency);

    std::shared_ptr<Bond> bond_;
    DayCounter day_counter_;
    std::optional<DayCounter> first_period_day_counter_;
    Frequency frequency_;
};

}  // namespace orvane
