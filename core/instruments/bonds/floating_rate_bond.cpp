/*
 * Assembles a Bond from IBOR coupons, replacing zero-gearing periods with fixed coupons and
 * wrapping capped or floored ones. All inputs are checked first, then the leg builder produces one
 * raw coupon per period, and a loop decides by position what the bond really pays. A parallel list
 * keeps the raw IBOR coupons reachable after wrapping. The redemption, maturity, issue date and
 * index observation are added once the Bond exists, in part because its constructor would treat
 * them differently.
 */
#include "core/instruments/bonds/floating_rate_bond.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/cashflows/capped_floored_coupon.hpp"
#include "core/cashflows/ibor_leg.hpp"
#include "core/cashflows/indexed_fixed_coupon.hpp"
#include "core/cashflows/leg_conventions.hpp"
#include "core/error.hpp"
#include "core/types.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace floating_rate_bond_detail {

// An empty list passes, which lets parameters that were not given through the checks in make().
bool all_finite(const std::vector<Real>& values) {
    return std::all_of(values.begin(), values.end(), [](Real v) { return std::isfinite(v); });
}

// A cap or floor at the null real is none.
std::optional<Real> bound(const std::vector<Real>& values, std::size_t i) {
    const std::optional<Real> value = leg_conventions::element(values, i);
    if (value && *value == NULL_REAL) return std::nullopt;
    return value;
}

}  // namespace floating_rate_bond_detail

FloatingRateBond::FloatingRateBond(std::shared_ptr<Bond> bond, std::vector<std::shared_ptr<IborCoupon>> ibor_coupons,
                                   std::shared_ptr<const IborIndex> index)
    : bond_(std::move(bond)), ibor_coupons_(std::move(ibor_coupons)), index_(std::move(index)) {}

// The position in the schedule ties everything together: raw coupon i, gearing i, spread i, cap i
// and floor i describe the same period, and the retained list must keep that numbering.
FloatingRateBond FloatingRateBond::make(
    std::uint32_t settlement_days, const Schedule& schedule, std::shared_ptr<const IborIndex> index,
    const DayCounter& accrual_day_counter, BusinessDayConvention payment_convention,
    std::optional<std::uint32_t> fixing_days, Real face_amount, Real redemption, const std::vector<Real>& gearings,
    const std::vector<Real>& spreads, const std::vector<Real>& caps, const std::vector<Real>& floors,
    std::optional<Date> issue_date, std::optional<Period> ex_coupon_period, const Calendar& ex_coupon_calendar,
    BusinessDayConvention ex_coupon_convention, bool ex_coupon_end_of_month, BusinessDayConvention fixing_convention,
    std::shared_ptr<Settings> settings) {
    namespace detail = floating_rate_bond_detail;
    namespace lc = leg_conventions;
    ORV_ASSERT(index != nullptr, "a floating-rate bond needs an index");
    ORV_REQUIRE(schedule.size() >= 2, "schedule spans no period");
    // Compares pointers, so two Settings objects holding equal values are still refused. With one
    // object, the bond's settlement and the index's fixings follow the same evaluation date.
    ORV_REQUIRE(index->settings() == settings, "bond and index must share settings");
    // The scaled redemption is checked as well, since two finite factors can overflow when
    // multiplied.
    ORV_REQUIRE(std::isfinite(face_amount) && std::isfinite(redemption) &&
                    std::isfinite(face_amount * (redemption / 100.0)),
                "face amount, redemption and scaled redemption must be finite");
    ORV_REQUIRE(detail::all_finite(gearings) && detail::all_finite(spreads) && detail::all_finite(caps) &&
                    detail::all_finite(floors),
                "coupon parameters must be finite");
    for (const Date d : schedule.dates()) ORV_REQUIRE(!d.is_null(), "schedule dates must not be null");

    const Date maturity = schedule.end_date();
    // A zero gearing would make the builder refuse the coupon; that period
    // is replaced by a fixed coupon below.
    std::vector<Real> builder_gearings = gearings;
    // Only the copy is changed. The caller's gearings keep their zeros, and the loop below reads
    // those to find the periods to replace.
    for (Real& g : builder_gearings)
        if (g == 0.0) g = 1.0;
    IborLeg builder = IborLeg(schedule, index)
                          .with_notional(face_amount)
                          .with_payment_day_counter(accrual_day_counter)
                          .with_payment_adjustment(payment_convention)
                          .with_gearings(std::move(builder_gearings))
                          .with_spreads(spreads)
                          .with_caps(caps)
                          .with_floors(floors)
                          .with_fixing_convention(fixing_convention);
    if (fixing_days) builder = builder.with_fixing_days(*fixing_days);
    if (ex_coupon_period && ex_coupon_period->length() != 0)
        builder = builder.with_ex_coupon_period(*ex_coupon_period, ex_coupon_calendar, ex_coupon_convention,
                                                ex_coupon_end_of_month);
    const std::vector<std::shared_ptr<IborCoupon>> raw = builder.coupons();

    Leg coupons;
    coupons.reserve(raw.size());
    std::vector<std::shared_ptr<IborCoupon>> retained;
    retained.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const std::optional<Real> gearing = lc::element(gearings, i);
        const std::optional<Real> spread = lc::element(spreads, i);
        const std::optional<Real> cap = detail::bound(caps, i);
        const std::optional<Real> floor = detail::bound(floors, i);
        // An absent gearing is not zero, so a bond without gearings never enters this branch.
        if (gearing && *gearing == 0.0) {
            // The cap is applied last and wins when the bounds cross: spread 0.01, floor 0.02 and
            // cap 0.015 give 0.02 after the floor and 0.015 after the cap.
            Real rate = spread.value_or(0.0);
            if (floor) rate = std::max(rate, *floor);
            if (cap) rate = std::min(rate, *cap);
            // The placeholder coupon supplies the dates, so the fixed coupon keeps the payment
            // adjustment and ex-coupon date the builder worked out. Its rate is not used.
            const CouponBase& b = raw[i]->coupon_base();
            coupons.push_back(IndexedFixedCoupon::make(
                CouponBase(b.payment_date, face_amount, b.accrual_start_date, b.accrual_end_date, b.ref_period_start,
                           b.ref_period_end, b.ex_coupon_date),
                accrual_day_counter, rate, index));
            // A null entry holds the place of the fixed period, so later entries still match their
            // period.
            retained.emplace_back();
        } else if (cap || floor) {
            coupons.push_back(CappedFlooredCoupon::make(raw[i], cap, floor));
            retained.push_back(raw[i]);
        } else {
            coupons.push_back(raw[i]);
            retained.push_back(raw[i]);
        }
    }

    // The issue date is withheld here because the Bond constructor would compare it with the first
    // payment; it is stored directly further down.
    auto bond = Bond::make(settlement_days, schedule.calendar(), std::nullopt, std::move(coupons), std::move(settings));
    // Fixed and floating coupons share the same face amount, so the notional has one step and a
    // single repayment is added, as the check below confirms.
    bond->add_redemptions_to_cashflows({redemption});
    bond->maturity_date_ = maturity;
    bond->issue_date_ = issue_date;
    // The Bond constructor observes only the settings and the flows, so the index has to be
    // registered separately. This must precede the move of index into the record.
    bond->register_with(index->observable());
    ORV_REQUIRE(!bond->cashflows().empty(), "bond with no cashflows!");
    ORV_REQUIRE(bond->redemptions().size() == 1, "multiple redemptions created");
    return FloatingRateBond(std::move(bond), std::move(retained), std::move(index));
}

}  // namespace orvane
