// FloatingRateBond: a bond paying IBOR coupons on a schedule (with optional
// gearings, spreads, caps and floors) and its face amount (times redemption
// / 100) at maturity. A period whose gearing is exactly 0 pays a fixed rate
// instead: the spread, floored then capped (an IndexedFixedCoupon). The
// record keeps, per period, the IBOR coupon (also when wrapped by a cap or
// floor; none for a fixed period) so that a pricer can be installed on them
// later, and the index. into_bond() keeps the Bond alone.
//
// The bond observes its index as well as its Settings object and flows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/cashflows/ibor_coupon.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/instruments/bonds/bond.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"
#include "core/time/schedule.hpp"

namespace orvane {

class Settings;

class FloatingRateBond {
public:
    // Empty vectors mean "not given"; a cap or floor equal to NULL_REAL
    // means none for that period. Fails, in this order, with "schedule spans
    // no period", "bond and index must share settings" (the very same
    // Settings object), "face amount, redemption and scaled redemption must
    // be finite", "coupon parameters must be finite", "schedule dates must
    // not be null", then with the leg builder's and the capped/floored
    // coupon's errors, "bond with no cashflows!" and "multiple redemptions
    // created". The issue date is not compared with the first payment. A
    // zero-length ex-coupon period counts as none. A null index is a fatal
    // fault.
    [[nodiscard]] static FloatingRateBond make(
        std::uint32_t settlement_days, const Schedule& schedule, std::shared_ptr<const IborIndex> index,
        const DayCounter& accrual_day_counter, BusinessDayConvention payment_convention,
        std::optional<std::uint32_t> fixing_days, Real face_amount, Real redemption, const std::vector<Real>& gearings,
        const std::vector<Real>& spreads, const std::vector<Real>& caps, const std::vector<Real>& floors,
        std::optional<Date> issue_date, std::optional<Period> ex_coupon_period, const Calendar& ex_coupon_calendar,
        BusinessDayConvention ex_coupon_convention, bool ex_coupon_end_of_month,
        BusinessDayConvention fixing_convention, std::shared_ptr<Settings> settings);

    [[nodiscard]] const std::shared_ptr<Bond>& bond() const noexcept { return bond_; }
    // One entry per coupon period; null where the period pays a fixed rate.
    [[nodiscard]] const std::vector<std::shared_ptr<IborCoupon>>& ibor_coupons() const noexcept {
        return ibor_coupons_;
    }
    [[nodiscard]] const std::shared_ptr<const IborIndex>& index() const noexcept { return index_; }
    [[nodiscard]] std::shared_ptr<Bond> into_bond() && { return std::move(bond_); }

private:
    FloatingRateBond(std::shared_ptr<Bond> bond, std::vector<std::shared_ptr<IborCoupon>> ibor_coupons,
                     std::shared_ptr<const IborIndex> index);

    std::shared_ptr<Bond> bond_;
    std::vector<std::shared_ptr<IborCoupon>> ibor_coupons_;
    std::shared_ptr<const IborIndex> index_;
};

}  // namespace orvane
