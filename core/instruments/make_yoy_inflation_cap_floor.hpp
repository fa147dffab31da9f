// MakeYoYInflationCapFloor: a year-on-year inflation cap or floor on market
// conventions. From a length in whole years it derives an annual
// year-on-year leg starting at the spot date (or an explicit effective
// date), optionally drops the first optionlet or keeps only the last one, and
// strikes the strip at an explicit rate or at the money on a nominal curve.
//
// A value configured by consuming setters: each takes the builder (an
// rvalue) and returns it; build() consumes it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "core/indexes/cpi.hpp"
#include "core/indexes/inflation_index.hpp"
#include "core/instruments/cap_floor.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/pricing_engine.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;
class YoYInflationCapFloor;

class MakeYoYInflationCapFloor {
public:
    // Nominal 1,000,000; no effective date; payment day counter 30/360 (Bond
    // Basis); payment adjustment Modified Following; 0 fixing days; no
    // engine; no forward start; every optionlet kept; no strike and no ATM
    // curve. "cap/floor and index must share settings" unless the index
    // holds the very `settings` object. A null index or Settings is a fatal
    // fault.
    MakeYoYInflationCapFloor(CapFloorType cap_floor_type, std::shared_ptr<const YoYInflationIndex> index,
                             std::int32_t length, Calendar calendar, const Period& observation_lag,
                             CpiInterpolationType interpolation, std::shared_ptr<Settings> settings);

    MakeYoYInflationCapFloor with_nominal(Real nominal) &&;
    MakeYoYInflationCapFloor with_effective_date(Date date) &&;
    MakeYoYInflationCapFloor with_payment_day_counter(DayCounter day_counter) &&;
    MakeYoYInflationCapFloor with_payment_adjustment(BusinessDayConvention convention) &&;
    // Business days from the evaluation date to the spot date.
    MakeYoYInflationCapFloor with_fixing_days(std::uint32_t days) &&;
    // "cap/floor and engine must share settings" for a year-on-year engine
    // whose index is on another Settings object.
    MakeYoYInflationCapFloor with_pricing_engine(std::shared_ptr<PricingEngine> engine) &&;
    // Keep only the last optionlet (when at least two remain).
    MakeYoYInflationCapFloor as_optionlet(bool flag = true) &&;
    // The start delay after the spot date.
    MakeYoYInflationCapFloor with_forward_start(const Period& forward_start) &&;
    // Drop the first optionlet.
    MakeYoYInflationCapFloor with_first_caplet_excluded(bool flag = true) &&;
    MakeYoYInflationCapFloor with_strike(Real strike) &&;
    // The nominal curve that gives the at-the-money strike; "cap/floor and
    // ATM curve must share settings" for one following another Settings.
    MakeYoYInflationCapFloor with_atm_strike(Handle<YieldTermStructure> curve) &&;

    // Fails, in this order, with "no evaluation date set:
    // MakeYoYInflationCapFloor needs a reference date to derive the start
    // date" (no effective date and no evaluation date), the schedule's and
    // the leg's errors, "explicit strike and ATM curve both given", "no
    // strike and no ATM curve given", the ATM curve's errors, "null bps:
    // impossible atm rate", and the instrument's construction errors ("no
    // coupons given" when trimming left none, "only Cap/Floor types allowed
    // in this constructor" for a collar).
    [[nodiscard]] std::shared_ptr<YoYInflationCapFloor> build() &&;

private:
    template <class T, class V>
    MakeYoYInflationCapFloor set(T MakeYoYInflationCapFloor::*member, V&& value) && {
        this->*member = std::forward<V>(value);
        return std::move(*this);
    }

    [[nodiscard]] Date start_date() const;

    CapFloorType cap_floor_type_;
    std::shared_ptr<const YoYInflationIndex> index_;
    std::int32_t length_;
    Calendar calendar_;
    Period observation_lag_;
    CpiInterpolationType interpolation_;
    std::shared_ptr<Settings> settings_;
    Real nominal_ = 1000000.0;
    std::optional<Date> effective_date_;
    DayCounter payment_day_counter_;
    BusinessDayConvention payment_adjustment_ = BusinessDayConvention::ModifiedFollowing;
    std::uint32_t fixing_days_ = 0;
    std::shared_ptr<PricingEngine> engine_;
    bool as_optionlet_ = false;
    Period forward_start_{0, TimeUnit::Days};
    bool first_caplet_excluded_ = false;
    std::optional<Real> strike_;
    Handle<YieldTermStructure> atm_curve_;
};

}  // namespace orvane
