/*
 * Assembles a swap from a fixed leg built here and a floating leg supplied by the caller, and
 * translates between it and the pricing engine. On the way in, setup_arguments copies the fixed
 * coupons into the engine's record and leaves the floating lists to the stored floating setup. On
 * the way out, fetch_results turns the NPV and the two leg BPS into a fair rate and a fair spread.
 * These are cached in mutable members, which fair_rate and fair_spread read after calculate().
 */
#include "core/instruments/fixed_vs_floating_swap.hpp"

#include <utility>

#include "core/cashflows/coupon.hpp"
#include "core/cashflows/fixed_rate_leg.hpp"
#include "core/error.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/settings.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace fixed_vs_floating_swap_detail {

// The constructor calls this twice, once for the fixed leg and once for the stored member, so both
// use the same day counter. An index is required even when a day counter is given.
DayCounter resolve_fixed_day_count(const std::optional<DayCounter>& given, const std::shared_ptr<IborIndex>& index) {
    ORV_ASSERT(index != nullptr, "a fixed-versus-floating swap needs an index");
    return given ? *given : index->day_counter();
}

// The swap's Settings, once it is the index's own: otherwise the dates would
// follow one evaluation date and the fixings another. Checked while the
// base's arguments are evaluated, so nothing is registered on refusal.
std::shared_ptr<Settings> shared_settings(const std::shared_ptr<IborIndex>& index, std::shared_ptr<Settings> settings) {
    ORV_ASSERT(index != nullptr, "a fixed-versus-floating swap needs an index");
    // Compares pointers, not contents: a separate Settings object holding the same evaluation date
    // is refused too.
    ORV_REQUIRE(index->settings() == settings, "swap and index must share settings");
    return settings;
}

// Leg 0 from the fixed-rate leg builder (Simple, Annual coupons), leg 1 as given.
std::vector<Leg> legs(const std::vector<Real>& fixed_nominals, const Schedule& fixed_schedule,
                      const DayCounter& fixed_day_count, Real fixed_rate, const Calendar& payment_calendar,
                      BusinessDayConvention payment_convention, std::uint32_t payment_lag, Leg floating_leg) {
    std::vector<Leg> result;
    result.reserve(2);
    result.push_back(FixedRateLeg(fixed_schedule)
                         .with_notionals(fixed_nominals)
                         .with_coupon_rate(fixed_day_count, Compounding::Simple, Frequency::Annual, fixed_rate)
                         .with_payment_calendar(payment_calendar)
                         .with_payment_adjustment(payment_convention)
                         .with_payment_lag(static_cast<std::int32_t>(payment_lag))
                         .build());
    // The order of the two pushes matters: fixed_leg(), floating_leg() and the BPS read in
    // fetch_results all pick a leg by its position.
    result.push_back(std::move(floating_leg));
    return result;
}

// True only if both lists have the same length and hold one single value. {100, 100} against {100,
// 100} passes; {100, 90} against {100, 90} fails in the second loop, and {100, 100} against {100}
// fails on length alone. A NaN nominal compares unequal to itself and so gives false.
bool nominals_constant(const std::vector<Real>& fixed, const std::vector<Real>& floating) {
    if (fixed.size() != floating.size()) return false;
    for (std::size_t i = 0; i < fixed.size(); ++i)
        if (!(fixed[i] == floating[i])) return false;
    for (const Real n : fixed)
        if (!(n == fixed.front())) return false;
    return true;
}

// rate + npv ÷ (bps ÷ −0.0001), in that order; absent for a leg without
// sensitivity, whose fair value would be infinite or NaN.
std::optional<Real> fair_value(Real rate, Real npv, Real bps) {
    // Catches negative zero as well. A NaN BPS gets through and yields a NaN result, which is left
    // to the finiteness checks in fetch_results.
    if (bps == 0.0) return std::nullopt;
    // The BPS is the leg's value for one basis point, so this is minus its value for a rate change
    // of 1. With rate 0.03, NPV 500 and BPS -250, scaled is 2,500,000 and the result is 0.03 +
    // 0.0002 = 0.0302.
    const Real scaled = bps / -0.0001;
    return rate + npv / scaled;
}

}  // namespace fixed_vs_floating_swap_detail

// The lists of a leg are parallel: entry i of each describes the same coupon, so a length mismatch
// would pair a coupon with another's data. The legs are not compared with each other, so 2 fixed
// and 4 floating periods are valid.
void FixedVsFloatingSwapArguments::validate() const {
    SwapArguments::validate();
    const std::size_t fixed = fixed_nominals.size();
    ORV_REQUIRE(fixed == fixed_payment_dates.size(),
                "number of fixed nominals different from number of fixed payment dates");
    ORV_REQUIRE(fixed_start_dates.size() == fixed,
                "number of fixed start dates different from number of fixed payment dates");
    ORV_REQUIRE(fixed_coupons.size() == fixed,
                "number of fixed payment dates different from number of fixed coupon amounts");
    const std::size_t floating = floating_nominals.size();
    ORV_REQUIRE(floating_payment_dates.size() == floating,
                "number of floating nominals different from number of floating payment dates");
    ORV_REQUIRE(floating_start_dates.size() == floating,
                "number of floating start dates different from number of floating payment dates");
    ORV_REQUIRE(floating_fixing_dates.size() == floating,
                "number of floating fixing dates different from number of floating payment dates");
    ORV_REQUIRE(floating_accrual_times.size() == floating,
                "number of floating accrual Times different from number of floating payment dates");
    ORV_REQUIRE(floating_spreads.size() == floating,
                "number of floating spreads different from number of floating payment dates");
    ORV_REQUIRE(floating_coupons.size() == floating,
                "number of floating payment dates different from number of floating coupon amounts");
}

// The initialisation order carries weight. The base is built first and takes the nominals,
// schedules and index by reference, so they may be moved into members only afterwards.
// fixed_day_count_ is declared before index_ and therefore still reads the index parameter before
// it is moved away. constant_nominal_ and payment_convention_ come later and read the members,
// since the parameters are spent by then. Reordering the fields in the class would change this
// sequence.
FixedVsFloatingSwap::FixedVsFloatingSwap(SwapType swap_type, std::vector<Real> fixed_nominals,
                                         Schedule fixed_schedule, std::optional<DayCounter> fixed_day_count,
                                         std::vector<Real> floating_nominals, Schedule float_schedule,
                                         std::shared_ptr<IborIndex> index, Real fixed_rate, Real spread,
                                         DayCounter floating_day_count,
                                         std::optional<BusinessDayConvention> payment_convention,
                                         std::uint32_t payment_lag, std::optional<Calendar> payment_calendar,
                                         Leg floating_leg, FloatingSetup floating_setup,
                                         std::shared_ptr<Settings> settings)
    : Swap(fixed_vs_floating_swap_detail::legs(
               fixed_nominals, fixed_schedule,
               fixed_vs_floating_swap_detail::resolve_fixed_day_count(fixed_day_count, index), fixed_rate,
               payment_calendar ? *payment_calendar : fixed_schedule.calendar(),
               payment_convention.value_or(float_schedule.convention()), payment_lag, std::move(floating_leg)),
           {swap_type != SwapType::Receiver, swap_type == SwapType::Receiver},
           fixed_vs_floating_swap_detail::shared_settings(index, std::move(settings))),
      swap_type_(swap_type),
      fixed_nominals_(std::move(fixed_nominals)),
      fixed_schedule_(std::move(fixed_schedule)),
      floating_nominals_(std::move(floating_nominals)),
      float_schedule_(std::move(float_schedule)),
      fixed_day_count_(fixed_vs_floating_swap_detail::resolve_fixed_day_count(fixed_day_count, index)),
      index_(std::move(index)),
      floating_day_count_(std::move(floating_day_count)),
      floating_setup_(std::move(floating_setup)),
      fixed_rate_(fixed_rate),
      spread_(spread),
      constant_nominal_(fixed_vs_floating_swap_detail::nominals_constant(fixed_nominals_, floating_nominals_)),
      payment_convention_(payment_convention.value_or(float_schedule_.convention())) {
    // An empty std::function would otherwise surface only at the first valuation, as
    // std::bad_function_call from setup_arguments.
    ORV_ASSERT(floating_setup_ != nullptr, "a fixed-versus-floating swap needs its floating setup");
}

std::shared_ptr<FixedVsFloatingSwap> FixedVsFloatingSwap::make(
    SwapType swap_type, std::vector<Real> fixed_nominals, Schedule fixed_schedule,
    std::optional<DayCounter> fixed_day_count, std::vector<Real> floating_nominals, Schedule float_schedule,
    std::shared_ptr<IborIndex> index, Real fixed_rate, Real spread, DayCounter floating_day_count,
    std::optional<BusinessDayConvention> payment_convention, std::uint32_t payment_lag,
    std::optional<Calendar> payment_calendar, Leg floating_leg, FloatingSetup floating_setup,
    std::shared_ptr<Settings> settings) {
    return std::make_shared<FixedVsFloatingSwap>(
        swap_type, std::move(fixed_nominals), std::move(fixed_schedule), std::move(fixed_day_count),
        std::move(floating_nominals), std::move(float_schedule), std::move(index), fixed_rate, spread,
        std::move(floating_day_count), payment_convention, payment_lag, std::move(payment_calendar),
        std::move(floating_leg), std::move(floating_setup), std::move(settings));
}

Real FixedVsFloatingSwap::fair_rate() const {
    // Must come before the test: the calculation is what sets or clears the cached value.
    calculate();
    ORV_REQUIRE(fair_rate_.has_value(), "result not available");
    return *fair_rate_;
}

Real FixedVsFloatingSwap::fair_spread() const {
    calculate();
    ORV_REQUIRE(fair_spread_.has_value(), "result not available");
    return *fair_spread_;
}

Real FixedVsFloatingSwap::nominal() const {
    // The flag, computed once at construction, vouches that the first fixed nominal stands for
    // both legs.
    ORV_REQUIRE(constant_nominal_, "nominal is not constant");
    return fixed_nominals_.front();
}

// Clears the fair values so that those of an earlier valuation cannot outlive the swap's expiry.
void FixedVsFloatingSwap::setup_expired() const {
    Swap::setup_expired();
    fair_rate_.reset();
    fair_spread_.reset();
}

void FixedVsFloatingSwap::setup_arguments(Arguments& arguments) const {
    // The match has to be on the exact type. FixedVsFloatingSwapArguments derives from
    // SwapArguments, so an ordinary dynamic_cast would send it down this branch and leave its
    // coupon lists unfilled.
    if (auto* plain = exact_record_cast<SwapArguments>(arguments)) {
        fill_swap_arguments(*plain);
        return;
    }
    auto* a = exact_record_cast<FixedVsFloatingSwapArguments>(arguments);
    ORV_REQUIRE(a != nullptr, "wrong argument type");
    fill_swap_arguments(*a);
    a->swap_type = swap_type_;
    // Written on each call, including the empty case, so a reused record does not keep the nominal
    // of a previous swap.
    a->nominal = constant_nominal_ ? std::optional<Real>(fixed_nominals_.front()) : std::nullopt;

    // Cleared, not replaced: the lists keep their capacity between calculations.
    const Leg& fixed = fixed_leg();
    a->fixed_payment_dates.clear();
    a->fixed_start_dates.clear();
    a->fixed_coupons.clear();
    a->fixed_nominals.clear();
    a->fixed_payment_dates.reserve(fixed.size());
    a->fixed_start_dates.reserve(fixed.size());
    a->fixed_coupons.reserve(fixed.size());
    a->fixed_nominals.reserve(fixed.size());
    // One pass fills all four lists, which keeps them aligned by index. A flow that is not a
    // coupon has no accrual start or nominal to copy, and the failure leaves the record partly
    // filled.
    for (const auto& flow : fixed) {
        const Coupon* coupon = flow->as_coupon();
        ORV_REQUIRE(coupon != nullptr, "non-coupon flow on the fixed leg");
        a->fixed_payment_dates.push_back(flow->date());
        a->fixed_start_dates.push_back(coupon->accrual_start_date());
        a->fixed_coupons.push_back(flow->amount());
        a->fixed_nominals.push_back(coupon->nominal());
    }
    // Runs last, so the callable sees the swap part and the fixed lists already in place. The
    // floating lists are not cleared in this method, so the callable must replace whatever an
    // earlier calculation left in them.
    floating_setup_(*this, *a);
}

void FixedVsFloatingSwap::fetch_results(const Results& results) const {
    const auto* r = exact_record_cast<SwapResults>(results);
    ORV_REQUIRE(r != nullptr, "wrong result type");
    fetch_swap_results(*r);
    // The old values go before anything below can throw, so a failed check leaves both empty
    // rather than stale.
    fair_rate_.reset();
    fair_spread_.reset();
    std::optional<Real> fair_rate;
    std::optional<Real> fair_spread;
    if (r->npv && !r->leg_bps.empty())
        fair_rate = fixed_vs_floating_swap_detail::fair_value(fixed_rate_, *r->npv, r->leg_bps[0]);
    // Needs a second BPS entry. With only one, the fair rate can still be given while the spread
    // stays empty.
    if (r->npv && r->leg_bps.size() >= 2)
        fair_spread = fixed_vs_floating_swap_detail::fair_value(spread_, *r->npv, r->leg_bps[1]);
    // A finite NPV over a vanishing BPS can still overflow.
    require_finite_result("fair rate", fair_rate);
    require_finite_result("fair spread", fair_spread);
    // Stored only once both have passed the checks, so a non-finite spread also withholds the
    // rate.
    fair_rate_ = fair_rate;
    fair_spread_ = fair_spread;
}

}  // namespace orvane
