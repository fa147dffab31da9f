// MakeVanillaSwap: a priced VanillaSwap from market conventions. The caller
// states a tenor, an IborIndex, a Settings object and optionally a fixed rate
// and a forward start; the builder derives the dates, both schedules and the
// fixed-leg conventions (by the index's currency), builds a Payer swap with a
// zero floating spread and attaches a discounting swap engine. Without a
// fixed rate it builds the par swap: a temporary swap at 0 is priced and the
// final swap is built at its fair rate.
//
// A value configured by consuming setters: each takes the builder (an
// rvalue) and returns it. build() consumes it; floating_leg() only reads it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/patterns/handle.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/date_generation.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class IborCoupon;
class IborIndex;
class Schedule;
class Settings;
class VanillaSwap;

class MakeVanillaSwap {
public:
    // "swap and index must share settings" unless `settings` is the index's
    // very object. A null index or Settings is a fatal fault.
    MakeVanillaSwap(Period swap_tenor, std::shared_ptr<IborIndex> ibor_index, std::optional<Real> fixed_rate,
                    Period forward_start, std::shared_ptr<Settings> settings);

    MakeVanillaSwap with_swap_tenor(Period tenor) &&;
    MakeVanillaSwap with_ibor_index(std::shared_ptr<IborIndex> index) &&;
    MakeVanillaSwap with_settings(std::shared_ptr<Settings> settings) &&;
    MakeVanillaSwap with_fixed_rate(std::optional<Real> rate) &&;
    MakeVanillaSwap with_forward_start(Period forward_start) &&;
    MakeVanillaSwap with_settlement_days(std::uint32_t days) &&;
    MakeVanillaSwap with_effective_date(Date date) &&;
    MakeVanillaSwap with_termination_date(Date date) &&;
    MakeVanillaSwap with_fixed_leg_tenor(Period tenor) &&;
    MakeVanillaSwap with_fixed_calendar(Calendar calendar) &&;
    MakeVanillaSwap with_float_calendar(Calendar calendar) &&;
    MakeVanillaSwap with_nominal(Real nominal) &&;
    MakeVanillaSwap with_fixed_leg_day_count(DayCounter day_counter) &&;
    MakeVanillaSwap with_discounting_term_structure(Handle<YieldTermStructure> curve) &&;
    MakeVanillaSwap with_fixed_first_date(Date date) &&;
    MakeVanillaSwap with_fixed_next_to_last_date(Date date) &&;
    MakeVanillaSwap with_float_first_date(Date date) &&;
    MakeVanillaSwap with_float_next_to_last_date(Date date) &&;
    MakeVanillaSwap with_fixed_end_of_month(bool flag) &&;
    MakeVanillaSwap with_float_end_of_month(bool flag) &&;
    MakeVanillaSwap with_indexed_coupons(bool flag) &&;
    MakeVanillaSwap with_fixed_convention(BusinessDayConvention convention) &&;
    MakeVanillaSwap with_fixed_termination_convention(BusinessDayConvention convention) &&;
    MakeVanillaSwap with_float_convention(BusinessDayConvention convention) &&;
    MakeVanillaSwap with_float_termination_convention(BusinessDayConvention convention) &&;
    MakeVanillaSwap with_fixed_rule(DateGeneration rule) &&;
    MakeVanillaSwap with_float_rule(DateGeneration rule) &&;

    // The swap with its engine. Fails with "cannot set both an explicit
    // effective date and settlement days; use one or the other", the
    // coupon-mode conflict, "no evaluation date set: MakeVanillaSwap needs a
    // reference date to derive the start date", "unknown fixed leg default
    // tenor for {}", "unknown fixed leg day counter for {}", the schedule
    // input errors, and the errors of the index, the leg builders and (par
    // swaps) the pricing of the temporary swap.
    [[nodiscard]] std::shared_ptr<VanillaSwap> build() &&;
    // The floating leg alone, without the two checks and the fixed-leg work of build().
    [[nodiscard]] std::vector<std::shared_ptr<IborCoupon>> floating_leg() const;

private:
    template <class T, class V>
    MakeVanillaSwap set(T MakeVanillaSwap::*member, V&& value) && {
        this->*member = std::forward<V>(value);
        return std::move(*this);
    }

    [[nodiscard]] Date start_date() const;
    [[nodiscard]] Date end_date(Date start) const;
    [[nodiscard]] Schedule float_schedule(Date start, Date end) const;
    [[nodiscard]] std::shared_ptr<VanillaSwap> assemble(const Schedule& fixed_schedule, const DayCounter& fixed_day_count,
                                                        const Schedule& float_schedule, Real fixed_rate) const;

    Period swap_tenor_;
    std::shared_ptr<IborIndex> ibor_index_;
    std::shared_ptr<Settings> settings_;
    std::optional<Real> fixed_rate_;
    Period forward_start_;
    std::optional<std::uint32_t> settlement_days_;
    std::optional<Date> effective_date_;
    std::optional<Date> termination_date_;
    std::optional<Period> fixed_leg_tenor_;
    Calendar fixed_calendar_;
    Calendar float_calendar_;
    Real nominal_ = 1.0;
    std::optional<DayCounter> fixed_leg_day_count_;
    std::optional<Handle<YieldTermStructure>> discounting_term_structure_;
    std::optional<Date> fixed_first_date_;
    std::optional<Date> fixed_next_to_last_date_;
    std::optional<Date> float_first_date_;
    std::optional<Date> float_next_to_last_date_;
    bool fixed_end_of_month_ = false;
    bool float_end_of_month_ = false;
    std::optional<bool> indexed_coupons_;
    BusinessDayConvention fixed_convention_ = BusinessDayConvention::ModifiedFollowing;
    BusinessDayConvention fixed_termination_convention_ = BusinessDayConvention::ModifiedFollowing;
    BusinessDayConvention float_convention_;
    BusinessDayConvention float_termination_convention_;
    DateGeneration fixed_rule_ = DateGeneration::Backward;
    DateGeneration float_rule_ = DateGeneration::Backward;
};

}  // namespace orvane
