// MakeOis: a priced OvernightIndexedSwap from market conventions. The caller
// states a swap tenor, an OvernightIndex, a Settings object and optionally a
// fixed rate and a forward start; the builder derives the start (from the
// evaluation date and the index family's settlement lag unless given), the
// end, one schedule for both legs, and attaches a discounting swap engine.
// An end that the schedule's termination roll would bring back onto the
// start (a one-day swap from a month's last business day, the month ending
// on a weekend) rolls forward to the next business day instead.
// Without a fixed rate it builds the par swap: a temporary swap at 0 is
// priced and the final swap is built at its fair rate.
//
// A value configured by consuming setters: each takes the builder (an
// rvalue) and returns it; only with_discounting_term_structure fails.
// build() consumes it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "core/cashflows/rate_averaging.hpp"
#include "core/instruments/swap_type.hpp"
#include "core/patterns/handle.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/date_generation.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/frequency.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class OvernightIndex;
class OvernightIndexedSwap;
class Schedule;
class Settings;

// The settlement days of an overnight family when none are given: SONIA 0,
// CORRA 1, any other 2 (names compared without regard to ASCII case).
[[nodiscard]] std::uint32_t ois_default_settlement_days(std::string_view family_name);

class MakeOis {
public:
    // "swap and index must share settings" unless `settings` is the index's
    // very object. A null index or Settings is a fatal fault.
    MakeOis(Period swap_tenor, std::shared_ptr<const OvernightIndex> overnight_index, std::optional<Real> fixed_rate,
            Period forward_start, std::shared_ptr<Settings> settings);

    MakeOis with_swap_tenor(Period tenor) &&;
    MakeOis with_overnight_index(std::shared_ptr<const OvernightIndex> index) &&;
    MakeOis with_settings(std::shared_ptr<Settings> settings) &&;
    MakeOis with_fixed_rate(std::optional<Real> rate) &&;
    MakeOis with_forward_start(Period forward_start) &&;
    MakeOis with_settlement_days(std::uint32_t days) &&;
    MakeOis with_effective_date(Date date) &&;
    MakeOis with_termination_date(Date date) &&;
    MakeOis with_nominal(Real nominal) &&;
    MakeOis with_overnight_spread(Real spread) &&;
    MakeOis with_fixed_leg_day_count(DayCounter day_counter) &&;
    // "swap and discount curve must share settings" when `curve` follows
    // another Settings than the builder's.
    MakeOis with_discounting_term_structure(Handle<YieldTermStructure> curve) &&;
    MakeOis with_payment_calendar(Calendar calendar) &&;
    MakeOis with_payment_lag(std::uint32_t lag) &&;
    MakeOis with_payment_frequency(Frequency frequency) &&;
    MakeOis with_averaging_method(RateAveraging method) &&;
    MakeOis with_swap_type(SwapType type) &&;
    MakeOis with_end_of_month(bool flag) &&;
    MakeOis with_payment_adjustment(BusinessDayConvention convention) &&;
    MakeOis with_convention(BusinessDayConvention convention) &&;
    MakeOis with_termination_date_convention(BusinessDayConvention convention) &&;
    MakeOis with_rule(DateGeneration rule) &&;
    MakeOis with_telescopic_value_dates(bool flag) &&;
    MakeOis with_lookback_days(std::int32_t days) &&;
    MakeOis with_lockout_days(std::uint32_t days) &&;
    MakeOis with_observation_shift(bool flag) &&;

    // The swap with its engine. Fails, in this order, with the "MakeOIS: ..."
    // refusals of telescopic value dates, lookback days, lockout days and
    // observation shift; "no evaluation date set: MakeOIS needs a reference
    // date to derive the start date"; "cannot build a Period from an unknown
    // frequency"; the schedule input errors (an end not after the start,
    // end of month under a rule that refuses it); "swap and discount curve
    // must share settings" when a later with_settings or a relinked handle
    // left the curve on another Settings, before any swap is built; and the
    // errors of the leg builders, the index and (par swaps) the pricing of
    // the temporary swap.
    [[nodiscard]] std::shared_ptr<OvernightIndexedSwap> build() &&;

private:
    template <class T, class V>
    MakeOis set(T MakeOis::*member, V&& value) && {
        this->*member = std::forward<V>(value);
        return std::move(*this);
    }

    [[nodiscard]] Date start_date(const Calendar& calendar) const;
    [[nodiscard]] std::shared_ptr<OvernightIndexedSwap> assemble(const Schedule& schedule,
                                                                 const DayCounter& fixed_day_count,
                                                                 Real fixed_rate) const;

    Period swap_tenor_;
    std::shared_ptr<const OvernightIndex> overnight_index_;
    std::shared_ptr<Settings> settings_;
    std::optional<Real> fixed_rate_;
    Period forward_start_;
    std::optional<std::uint32_t> settlement_days_;
    std::optional<Date> effective_date_;
    std::optional<Date> termination_date_;
    Real nominal_ = 1.0;
    Real overnight_spread_ = 0.0;
    std::optional<DayCounter> fixed_leg_day_count_;
    std::optional<Handle<YieldTermStructure>> discounting_term_structure_;
    std::optional<Calendar> payment_calendar_;
    std::uint32_t payment_lag_ = 0;
    Frequency payment_frequency_ = Frequency::Annual;
    RateAveraging averaging_method_ = RateAveraging::Compound;
    SwapType swap_type_ = SwapType::Payer;
    std::optional<bool> end_of_month_;
    BusinessDayConvention payment_adjustment_ = BusinessDayConvention::Following;
    BusinessDayConvention convention_ = BusinessDayConvention::ModifiedFollowing;
    BusinessDayConvention termination_date_convention_ = BusinessDayConvention::ModifiedFollowing;
    DateGeneration rule_ = DateGeneration::Backward;
    bool telescopic_value_dates_ = false;
    std::optional<std::int32_t> lookback_days_;
    std::uint32_t lockout_days_ = 0;
    bool observation_shift_ = false;
};

}  // namespace orvane
