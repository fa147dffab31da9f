/*
 * Builds a swap of fixed payments against coupons on one index, with a single nominal for both
 * legs. The factory checks its inputs, builds the floating coupons once and passes the same coupon
 * objects on twice: as a plain leg for the base class and as a typed list inside a function
 * object. The base class keeps that function object, which copies the coupons' dates, amounts and
 * rates into the engine's argument record. Everything else is left to the base class.
 */
#include "core/instruments/vanilla_swap.hpp"

#include <cmath>

#include <utility>

#include "core/cashflows/ibor_coupon.hpp"
#include "core/cashflows/ibor_leg.hpp"
#include "core/indexes/ibor_index.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace vanilla_swap_detail {

// Describes the IBOR coupons to engines that ask for the floating details.
struct IborFloatingSetup {
    // The same objects as in the swap's floating leg, held by their own type because the generic
    // leg does not offer fixing dates or accrual periods.
    std::vector<std::shared_ptr<IborCoupon>> coupons;

    // Refills seven parallel lists: entry i of each belongs to coupon i, so a new field needs both
    // a clear and a push here.
    void operator()(const FixedVsFloatingSwap& swap, FixedVsFloatingSwapArguments& a) const {
        const std::size_t n = coupons.size();
        // Clearing first matters when a record is used again, since the pushes below would
        // otherwise append to the old entries. Amounts and dates need separate loops because a
        // braced list of pointers must have one element type.
        for (auto* list : {&a.floating_nominals, &a.floating_accrual_times, &a.floating_spreads, &a.floating_coupons}) {
            list->clear();
            list->reserve(n);
        }
        for (auto* list : {&a.floating_start_dates, &a.floating_fixing_dates, &a.floating_payment_dates}) {
            list->clear();
            list->reserve(n);
        }
        for (const auto& coupon : coupons) {
            a.floating_start_dates.push_back(coupon->accrual_start_date());
            a.floating_payment_dates.push_back(coupon->date());
            a.floating_nominals.push_back(coupon->nominal());
            a.floating_fixing_dates.push_back(coupon->fixing_date());
            a.floating_accrual_times.push_back(coupon->accrual_period());
            // The spread comes from the swap, not the coupon; the two agree because make gives the
            // leg and the swap the same value.
            a.floating_spreads.push_back(swap.spread());
            // The full coupon amount, not a rate: 0.03 over 0.5 years on 1,000,000 gives 15,000.
            a.floating_coupons.push_back(coupon->rate() * coupon->accrual_period() * coupon->nominal());
        }
    }
};

}  // namespace vanilla_swap_detail

// The single nominal is passed as a one-element list for each leg.
VanillaSwap::VanillaSwap(Key, SwapType swap_type, Schedule fixed_schedule, DayCounter fixed_day_count,
                         Schedule float_schedule, std::shared_ptr<IborIndex> ibor_index,
                         DayCounter floating_day_count, Real nominal, Real fixed_rate, Real spread,
                         std::optional<BusinessDayConvention> payment_convention, std::shared_ptr<Settings> settings,
                         Leg floating_leg, std::vector<std::shared_ptr<IborCoupon>> coupons)
    : FixedVsFloatingSwap(swap_type, {nominal}, std::move(fixed_schedule), std::move(fixed_day_count), {nominal},
                          std::move(float_schedule), std::move(ibor_index), fixed_rate, spread,
                          std::move(floating_day_count), payment_convention, 0, std::nullopt,
                          std::move(floating_leg),
                          vanilla_swap_detail::IborFloatingSetup{std::move(coupons)}, std::move(settings)) {
    mark_vanilla_ibor();
}

std::shared_ptr<VanillaSwap> VanillaSwap::make(SwapType swap_type, Schedule fixed_schedule, DayCounter fixed_day_count,
                                               Schedule float_schedule, std::shared_ptr<IborIndex> ibor_index,
                                               DayCounter floating_day_count, Real nominal, Real fixed_rate,
                                               Real spread, std::optional<BusinessDayConvention> payment_convention,
                                               std::shared_ptr<Settings> settings) {
    ORV_ASSERT(ibor_index != nullptr, "a vanilla swap needs an index");
    // a non-finite amount would only surface as a NaN or infinite value
    ORV_REQUIRE(std::isfinite(nominal), "vanilla swap nominal must be finite, not {}", nominal);
    ORV_REQUIRE(std::isfinite(fixed_rate), "vanilla swap fixed rate must be finite, not {}", fixed_rate);
    // Read before the schedule is moved from below. The resolved value serves the floating
    // coupons, while the base class still receives the optional as given.
    const BusinessDayConvention convention = payment_convention.value_or(float_schedule.convention());
    auto coupons = IborLeg(float_schedule, ibor_index)
                       .with_notional(nominal)
                       .with_payment_day_counter(floating_day_count)
                       .with_payment_adjustment(convention)
                       .with_spread(spread)
                       .coupons();
    // The leg is a new vector of pointers to the coupons in the typed list, so both views describe
    // the same objects.
    return std::make_shared<VanillaSwap>(Key(), swap_type, std::move(fixed_schedule), std::move(fixed_day_count),
                                         std::move(float_schedule), std::move(ibor_index),
                                         std::move(floating_day_count), nominal, fixed_rate, spread,
                                         payment_convention, std::move(settings), Leg(coupons.begin(), coupons.end()),
                                         coupons);
}

}  // namespace orvane
