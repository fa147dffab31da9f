/*
 * Builds swap indexes through two factories that differ in how the underlying swaps are
 * discounted, and turns a fixing date into a rate by pricing a swap. Both factories check the
 * shared settings first and then call one constructor, which hooks the index's forwarder to the
 * objects the swaps are priced from. A forecast runs from fixing date to value date, to a freshly
 * built swap, to its fair rate.
 */
#include "core/indexes/swap_index.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/instruments/make_vanilla_swap.hpp"
#include "core/instruments/vanilla_swap.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace swap_index_detail {

// Checked before the index is built, so nothing registers on refusal: the
// swaps the index prices follow its Settings, their floating legs the IBOR
// index's.
void require_shared_settings(const std::shared_ptr<IborIndex>& ibor_index, const std::shared_ptr<Settings>& settings) {
    ORV_ASSERT(ibor_index != nullptr, "a swap index needs an ibor index");
    // Compares pointers, not contents: two Settings objects with equal values are still refused.
    // The null check above must come first, as this line dereferences the index.
    ORV_REQUIRE(ibor_index->settings() == settings, "swap index and ibor index must share settings");
}

}  // namespace swap_index_detail

std::shared_ptr<SwapIndex> SwapIndex::make(std::string family_name, Period tenor, std::uint32_t settlement_days,
                                           Currency currency, Calendar fixing_calendar, Period fixed_leg_tenor,
                                           BusinessDayConvention fixed_leg_convention,
                                           DayCounter fixed_leg_day_counter, std::shared_ptr<IborIndex> ibor_index,
                                           std::shared_ptr<Settings> settings) {
    swap_index_detail::require_shared_settings(ibor_index, settings);
    // The empty handle and the false flag go together: the constructor then skips the discount
    // registration and underlying_swap leaves the builder's own choice of discount curve in place.
    return std::make_shared<SwapIndex>(Key{}, std::move(family_name), tenor, settlement_days, std::move(currency),
                                       std::move(fixing_calendar), fixed_leg_tenor, fixed_leg_convention,
                                       std::move(fixed_leg_day_counter), std::move(ibor_index),
                                       Handle<YieldTermStructure>(), false, std::move(settings));
}

std::shared_ptr<SwapIndex> SwapIndex::with_exogenous_discount(
    std::string family_name, Period tenor, std::uint32_t settlement_days, Currency currency, Calendar fixing_calendar,
    Period fixed_leg_tenor, BusinessDayConvention fixed_leg_convention, DayCounter fixed_leg_day_counter,
    std::shared_ptr<IborIndex> ibor_index, Handle<YieldTermStructure> discount, std::shared_ptr<Settings> settings) {
    swap_index_detail::require_shared_settings(ibor_index, settings);
    // Runs while discount and settings are still intact; the call below moves both away.
    ORV_REQUIRE(share_settings(followed_settings(discount), settings), "swap index and discount curve must share settings");
    return std::make_shared<SwapIndex>(Key{}, std::move(family_name), tenor, settlement_days, std::move(currency),
                                       std::move(fixing_calendar), fixed_leg_tenor, fixed_leg_convention,
                                       std::move(fixed_leg_day_counter), std::move(ibor_index), std::move(discount),
                                       true, std::move(settings));
}

// Public only so that make_shared can reach it; the private Key keeps construction inside the
// factories. The tenor is stored apart from base_ because the swaps need it as it was given.
SwapIndex::SwapIndex(Key, std::string family_name, Period tenor, std::uint32_t settlement_days, Currency currency,
                     Calendar fixing_calendar, Period fixed_leg_tenor, BusinessDayConvention fixed_leg_convention,
                     DayCounter fixed_leg_day_counter, std::shared_ptr<IborIndex> ibor_index,
                     Handle<YieldTermStructure> discount, bool exogenous_discount, std::shared_ptr<Settings> settings)
    : base_(std::move(family_name), tenor, settlement_days, std::move(currency), std::move(fixing_calendar),
            std::move(fixed_leg_day_counter), std::move(settings)),
      tenor_(tenor),
      fixed_leg_tenor_(fixed_leg_tenor),
      ibor_index_(std::move(ibor_index)),
      discount_(std::move(discount)),
      fixed_leg_convention_(fixed_leg_convention),
      exogenous_discount_(exogenous_discount) {
    ORV_ASSERT(ibor_index_ != nullptr, "a swap index needs an ibor index");
    // A move in the IBOR index changes the forecast, so its notifications are passed on through
    // base_'s forwarder. Without this, dependants would keep stale rates.
    ibor_index_->observable().register_observer(base_.forwarder());
    if (exogenous_discount_) discount_.register_observer(base_.forwarder());
}

Date SwapIndex::maturity_date(Date value_date) const {
    return base_.fixing_calendar().advance_by_period(value_date, tenor_, fixed_leg_convention_, false);
}

// Fails on a null date before any date arithmetic, then lets value_date reject dates that are not
// fixing dates.
std::shared_ptr<VanillaSwap> SwapIndex::underlying_swap(Date fixing_date) const {
    ORV_REQUIRE(!fixing_date.is_null(), "null fixing date");
    const Date start = value_date(fixing_date);
    // The fixed rate of 0.0 is a placeholder: the fair rate is the one that makes the swap worth
    // zero, so it does not depend on the rate the swap carries. The zero-day period adds no
    // forward start, since the effective date is set explicitly.
    MakeVanillaSwap builder = MakeVanillaSwap(tenor_, ibor_index_, 0.0, Period(0, TimeUnit::Days), base_.settings())
                                  .with_effective_date(start)
                                  .with_fixed_calendar(base_.fixing_calendar())
                                  .with_fixed_leg_day_count(base_.day_counter())
                                  .with_fixed_leg_tenor(fixed_leg_tenor_)
                                  .with_fixed_convention(fixed_leg_convention_)
                                  .with_fixed_termination_convention(fixed_leg_convention_);
    if (exogenous_discount_) builder = std::move(builder).with_discounting_term_structure(discount_);
    try {
        // A FatalError raised here is turned into an ordinary failure naming the index and the
        // fixing date; other exception types pass through unchanged.
        return std::move(builder).build();
    } catch (const FatalError& e) {
        // a swap ending past 2199 comes from the caller's date, not a fault
        ORV_FAIL("{}: no underlying swap for fixing date {}: {}", base_.name(), debug(fixing_date), e.text());
    }
}

Real SwapIndex::forecast_fixing(Date fixing_date) const { return underlying_swap(fixing_date)->fair_rate(); }

}  // namespace orvane
