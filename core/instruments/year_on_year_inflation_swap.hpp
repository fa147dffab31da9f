// YearOnYearInflationSwap: a fixed-rate leg (leg 0) against a leg of
// year-on-year inflation coupons (leg 1), each over its own schedule, on one
// nominal. Payer pays the fixed leg and receives the inflation leg; Receiver
// the reverse. After each valuation the engine's NPV and leg BPS give the
// fair fixed rate and the fair spread on the inflation leg.
#pragma once

#include <memory>
#include <optional>

#include "core/indexes/cpi.hpp"
#include "core/indexes/inflation_index.hpp"
#include "core/instruments/swap.hpp"
#include "core/instruments/swap_type.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"
#include "core/time/schedule.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

class YearOnYearInflationSwap final : public Swap {
    struct Key {
        explicit Key() = default;
    };

public:
    // The fixed leg pays on the fixed schedule's calendar (simple annual
    // rate), the inflation leg on the payment calendar (gearing 1, no fixing
    // days, a swaplet pricer on every coupon); both roll with the payment
    // convention. An index on another Settings object than `settings` fails
    // first ("swap and index must share settings"); then a NaN or infinite
    // nominal, fixed rate or spread, in that order ("year-on-year inflation
    // swap nominal must be finite, not {}", likewise "fixed rate" and
    // "spread"); then the errors of the leg builders and of the swap pass
    // through.
    [[nodiscard]] static std::shared_ptr<YearOnYearInflationSwap> make(
        SwapType swap_type, Real nominal, Schedule fixed_schedule, Real fixed_rate, DayCounter fixed_day_count,
        Schedule yoy_schedule, std::shared_ptr<const YoYInflationIndex> index, const Period& observation_lag,
        CpiInterpolationType interpolation, Real spread, DayCounter yoy_day_count, Calendar payment_calendar,
        BusinessDayConvention payment_convention, std::shared_ptr<Settings> settings);

    YearOnYearInflationSwap(Key, Leg fixed_leg, Leg yoy_leg, SwapType swap_type, Real nominal,
                            Schedule fixed_schedule, Real fixed_rate, DayCounter fixed_day_count,
                            Schedule yoy_schedule, std::shared_ptr<const YoYInflationIndex> index,
                            const Period& observation_lag, CpiInterpolationType interpolation, Real spread,
                            DayCounter yoy_day_count, Calendar payment_calendar,
                            BusinessDayConvention payment_convention, std::shared_ptr<Settings> settings);

    // After calculating: the fixed rate (inflation-leg spread) that zeroes
    // the NPV, K − NPV / (BPS / 0.0001) with the BPS of leg 0 (leg 1); "result
    // not available" without an NPV, without a BPS for the leg or with a zero
    // one (a leg with no live coupon), and on an expired swap.
    [[nodiscard]] Real fair_rate() const;
    [[nodiscard]] Real fair_spread() const;
    [[nodiscard]] Real fixed_leg_npv() const { return leg_npv(0); }
    [[nodiscard]] Real yoy_leg_npv() const { return leg_npv(1); }

    [[nodiscard]] SwapType swap_type() const noexcept { return swap_type_; }
    [[nodiscard]] Real nominal() const noexcept { return nominal_; }
    [[nodiscard]] const Schedule& fixed_schedule() const noexcept { return fixed_schedule_; }
    [[nodiscard]] Real fixed_rate() const noexcept { return fixed_rate_; }
    [[nodiscard]] const DayCounter& fixed_day_count() const noexcept { return fixed_day_count_; }
    [[nodiscard]] const Schedule& yoy_schedule() const noexcept { return yoy_schedule_; }
    [[nodiscard]] const std::shared_ptr<const YoYInflationIndex>& yoy_inflation_index() const noexcept {
        return index_;
    }
    [[nodiscard]] const Period& observation_lag() const noexcept { return observation_lag_; }
    [[nodiscard]] CpiInterpolationType interpolation() const noexcept { return interpolation_; }
    [[nodiscard]] Real spread() const noexcept { return spread_; }
    [[nodiscard]] const DayCounter& yoy_day_count() const noexcept { return yoy_day_count_; }
    [[nodiscard]] const Calendar& payment_calendar() const noexcept { return payment_calendar_; }
    [[nodiscard]] BusinessDayConvention payment_convention() const noexcept { return payment_convention_; }
    [[nodiscard]] const Leg& fixed_leg() const { return leg(0); }
    [[nodiscard]] const Leg& yoy_leg() const { return leg(1); }

protected:
    // The swap's expired state, without fair values.
    void setup_expired() const override;
    // The swap's results, then the fair rate and spread.
    void fetch_results(const Results& results) const override;

private:
    Schedule fixed_schedule_;
    Schedule yoy_schedule_;
    DayCounter fixed_day_count_;
    DayCounter yoy_day_count_;
    std::shared_ptr<const YoYInflationIndex> index_;
    Calendar payment_calendar_;
    Period observation_lag_;
    Real nominal_;
    Real fixed_rate_;
    Real spread_;
    SwapType swap_type_;
    CpiInterpolationType interpolation_;
    BusinessDayConvention payment_convention_;
    mutable std::optional<Real> fair_rate_;
    mutable std::optional<Real> fair_spread_;
};

}  // namespace orvane
