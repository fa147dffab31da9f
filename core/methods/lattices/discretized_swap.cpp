/*
 * Converts a swap's dates to year fractions once, then builds the swap's node values as the
 * rollback reaches its coupons. The two adjustment hooks scan the reset times and add each coupon
 * that is due at the current time with the matching timing; coupons already reset but still unpaid
 * wait for their pay time instead. Future coupons are discounted with a single bond member,
 * initialized again for each coupon and rolled to the swap's time. Reset and pay times therefore
 * have to lie on the lattice's grid, which is what the mandatory times are for.
 */
#include "core/methods/lattices/discretized_swap.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/settings.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace {

// Parallel vectors with one entry per payment date. Times before the reference date are negative.
// The flag is set only for a coupon that has reset and is still to be paid, so a coupon that is
// wholly past has it false.
struct LegTimes {
    std::vector<Real> reset;
    std::vector<Real> pay;
    std::vector<bool> reset_in_past;
};

// Reset and pay times of a leg; a coupon reset before the reference date
// and still to be paid is added at payment with its known amount, so its
// timing is forced to post.
LegTimes leg_times(const std::vector<Date>& reset_dates, const std::vector<Date>& pay_dates, Date reference_date,
                   const DayCounter& day_counter, bool include_todays_cash_flows,
                   std::vector<CouponAdjustment>& adjustments) {
    LegTimes times;
    const std::size_t n = pay_dates.size();
    ORV_ASSERT(reset_dates.size() == n, "a swap leg needs one reset date per payment date");
    times.reset.reserve(n);
    times.pay.reserve(n);
    times.reset_in_past.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Real reset = day_counter.year_fraction(reference_date, reset_dates[i]);
        const Real pay = day_counter.year_fraction(reference_date, pay_dates[i]);
        // Reset -0.25 with pay 0.25 gives true; reset -0.5 with pay 0.0 gives true only if today's
        // flows are included; reset -1.0 with pay -0.5 gives false. In the last case the negative
        // reset also fails the hooks' t >= 0 test, so the coupon is never added by them.
        const bool in_past = reset < 0.0 && (pay > 0.0 || (pay == 0.0 && include_todays_cash_flows));
        // Overwrites the timing the caller chose, so the adjustments read back from the swap can
        // differ from those passed in.
        if (in_past) adjustments[i] = CouponAdjustment::Post;
        times.reset.push_back(reset);
        times.pay.push_back(pay);
        times.reset_in_past.push_back(in_past);
    }
    return times;
}

// A time of exactly 0.0 is kept, so a reset or payment on the reference date is still among the
// mandatory times.
void append_non_negative(std::vector<Real>& out, const std::vector<Real>& times) {
    for (Real t : times)
        if (t >= 0.0) out.push_back(t);
}

}  // namespace

// Pre is only the starting choice: the constructor delegated to still switches coupons already
// reset but unpaid to Post.
DiscretizedSwap::DiscretizedSwap(const FixedVsFloatingSwapArguments& arguments, Date reference_date,
                                 const DayCounter& day_counter, const Settings& settings)
    : DiscretizedSwap(arguments, reference_date, day_counter,
                      std::vector<CouponAdjustment>(arguments.fixed_payment_dates.size(), CouponAdjustment::Pre),
                      std::vector<CouponAdjustment>(arguments.floating_payment_dates.size(), CouponAdjustment::Pre),
                      settings) {}

DiscretizedSwap::DiscretizedSwap(const FixedVsFloatingSwapArguments& arguments, Date reference_date,
                                 const DayCounter& day_counter, std::vector<CouponAdjustment> fixed_adjustments,
                                 std::vector<CouponAdjustment> floating_adjustments, const Settings& settings)
    : swap_type_(arguments.swap_type),
      nominal_(arguments.nominal),
      fixed_coupons_(arguments.fixed_coupons),
      floating_accrual_times_(arguments.floating_accrual_times),
      floating_spreads_(arguments.floating_spreads),
      floating_coupons_(arguments.floating_coupons),
      fixed_adjustments_(std::move(fixed_adjustments)),
      floating_adjustments_(std::move(floating_adjustments)) {
    // The size checks read the members because the parameters have been moved from. They come
    // before leg_times, which indexes the adjustments by payment date.
    ORV_REQUIRE(fixed_adjustments_.size() == arguments.fixed_payment_dates.size(),
                "The fixed coupon adjustments must have the same size as the number of fixed coupons.");
    ORV_REQUIRE(floating_adjustments_.size() == arguments.floating_payment_dates.size(),
                "The floating coupon adjustments must have the same size as the number of floating coupons.");
    ORV_REQUIRE(swap_type_ == SwapType::Payer || swap_type_ == SwapType::Receiver,
                "the swap type is not set on the arguments");
    // Longer lists are accepted and their surplus entries ignored, as the coupon loops run over
    // the payment dates.
    ORV_ASSERT(fixed_coupons_.size() >= arguments.fixed_payment_dates.size(),
               "a swap needs one fixed coupon amount per fixed payment date");
    ORV_ASSERT(floating_accrual_times_.size() >= arguments.floating_payment_dates.size() &&
                   floating_spreads_.size() >= arguments.floating_payment_dates.size(),
               "a swap needs one accrual time and spread per floating payment date");

    // An unset flag counts as false, so a coupon reset earlier and paying on the reference date is
    // treated as already paid.
    const bool include_today = settings.include_todays_cash_flows().value_or(false);
    LegTimes fixed = leg_times(arguments.fixed_start_dates, arguments.fixed_payment_dates, reference_date,
                               day_counter, include_today, fixed_adjustments_);
    fixed_reset_times_ = std::move(fixed.reset);
    fixed_pay_times_ = std::move(fixed.pay);
    fixed_reset_in_past_ = std::move(fixed.reset_in_past);
    LegTimes floating = leg_times(arguments.floating_start_dates, arguments.floating_payment_dates, reference_date,
                                  day_counter, include_today, floating_adjustments_);
    floating_reset_times_ = std::move(floating.reset);
    floating_pay_times_ = std::move(floating.pay);
    floating_reset_in_past_ = std::move(floating.reset_in_past);
}

std::shared_ptr<DiscretizedSwap> DiscretizedSwap::with_adjustments(
    const FixedVsFloatingSwapArguments& arguments, Date reference_date, const DayCounter& day_counter,
    std::vector<CouponAdjustment> fixed_adjustments, std::vector<CouponAdjustment> floating_adjustments,
    const Settings& settings) {
    return std::make_shared<DiscretizedSwap>(arguments, reference_date, day_counter, std::move(fixed_adjustments),
                                             std::move(floating_adjustments), settings);
}

void DiscretizedSwap::reset(std::size_t size) {
    values_mut().assign(size, 0.0);
    adjust_values();
}

std::vector<Real> DiscretizedSwap::mandatory_times() const {
    std::vector<Real> times;
    // An upper bound: each coupon contributes at most one reset and one pay time.
    times.reserve(2 * (fixed_pay_times_.size() + floating_pay_times_.size()));
    append_non_negative(times, fixed_reset_times_);
    append_non_negative(times, fixed_pay_times_);
    append_non_negative(times, floating_reset_times_);
    append_non_negative(times, floating_pay_times_);
    return times;
}

// Whatever is added here is already in the swap's value when an option on it decides on exercise
// at this time. The whole leg is scanned because several coupons may reset together.
void DiscretizedSwap::pre_adjust_values_impl() {
    for (std::size_t i = 0; i < floating_reset_times_.size(); ++i) {
        const Real t = floating_reset_times_[i];
        if (floating_adjustments_[i] == CouponAdjustment::Pre && t >= 0.0 && is_on_time(t)) add_floating_coupon(i);
    }
    for (std::size_t i = 0; i < fixed_reset_times_.size(); ++i) {
        const Real t = fixed_reset_times_[i];
        if (fixed_adjustments_[i] == CouponAdjustment::Pre && t >= 0.0 && is_on_time(t)) add_fixed_coupon(i);
    }
}

// Runs after an option's exercise decision at this time, so coupons added here stay out of the
// value exercised into. It handles Post coupons resetting now first, then past-reset coupons being
// paid now.
void DiscretizedSwap::post_adjust_values_impl() {
    for (std::size_t i = 0; i < floating_reset_times_.size(); ++i) {
        const Real t = floating_reset_times_[i];
        if (floating_adjustments_[i] == CouponAdjustment::Post && t >= 0.0 && is_on_time(t)) add_floating_coupon(i);
    }
    for (std::size_t i = 0; i < fixed_reset_times_.size(); ++i) {
        const Real t = fixed_reset_times_[i];
        if (fixed_adjustments_[i] == CouponAdjustment::Post && t >= 0.0 && is_on_time(t)) add_fixed_coupon(i);
    }
    // coupons fixed before the reference date are paid with their known amounts
    std::vector<Real>& values = values_mut();
    for (std::size_t i = 0; i < fixed_pay_times_.size(); ++i) {
        // The flag implies a pay time of at least zero, so no sign test is needed here. The amount
        // is added undiscounted, since the current time is the payment time.
        if (!fixed_reset_in_past_[i] || !is_on_time(fixed_pay_times_[i])) continue;
        const Real amount = fixed_coupons_[i];
        for (Real& v : values) v += swap_type_ == SwapType::Payer ? -amount : amount;
    }
    for (std::size_t i = 0; i < floating_pay_times_.size(); ++i) {
        if (!floating_reset_in_past_[i] || !is_on_time(floating_pay_times_[i])) continue;
        // A missing amount is detected only when the rollback reaches this payment; building the
        // swap without it succeeds.
        ORV_REQUIRE(i < floating_coupons_.size() && floating_coupons_[i] != NULL_REAL,
                    "current floating coupon not given");
        const Real amount = floating_coupons_[i];
        for (Real& v : values) v += swap_type_ == SwapType::Payer ? amount : -amount;
    }
}

// Initializing puts ones at the pay time, and the rollback turns them into discount factors at the
// swap's current nodes, so the result matches the swap's values index by index. The pay time must
// not precede the current time. The reference points into the shared bond and its contents change
// with the next call, so use it before asking for another coupon's bond.
const std::vector<Real>& DiscretizedSwap::bond_values(Real pay_time) {
    bond_.initialize(require_method(), pay_time);
    bond_.rollback(time());
    return bond_.values();
}

void DiscretizedSwap::add_fixed_coupon(std::size_t i) {
    ORV_ASSERT(i < fixed_pay_times_.size(), "fixed coupon {} does not exist", i);
    (void)require_method();
    const std::vector<Real>& bond = bond_values(fixed_pay_times_[i]);
    std::vector<Real>& values = values_mut();
    const Real coupon = fixed_coupons_[i];
    // With a coupon of 3 and a bond worth 0.95 at the node, a payer swap loses 2.85 there and a
    // receiver gains 2.85.
    for (std::size_t j = 0; j < values.size(); ++j) {
        if (swap_type_ == SwapType::Payer)
            values[j] -= coupon * bond[j];
        else
            values[j] += coupon * bond[j];
    }
}

void DiscretizedSwap::add_floating_coupon(std::size_t i) {
    ORV_ASSERT(i < floating_pay_times_.size(), "floating coupon {} does not exist", i);
    (void)require_method();
    const std::vector<Real>& bond = bond_values(floating_pay_times_[i]);
    ORV_REQUIRE(nominal_.has_value(), "non-constant nominals are not supported yet");
    const Real nominal = *nominal_;
    // The spread's cash amount at payment, the same at every node: nominal 100, accrual 0.5 and
    // spread 0.002 give 0.1.
    const Real spread = nominal * floating_accrual_times_[i] * floating_spreads_[i];
    std::vector<Real>& values = values_mut();
    for (std::size_t j = 0; j < values.size(); ++j) {
        // Receiving the floating rate over the period is worth the nominal at reset less the
        // nominal discounted from payment, so no rate has to be forecast. With nominal 100, spread
        // amount 0.1 and bond 0.98, the coupon is 0.098 + 2 = 2.098.
        const Real coupon = spread * bond[j] + nominal * (1.0 - bond[j]);
        if (swap_type_ == SwapType::Payer)
            values[j] += coupon;
        else
            values[j] -= coupon;
    }
}

}  // namespace orvane
