// FixedVsFloatingSwap: the core of every fixed-versus-floating swap (vanilla
// IBOR and overnight-indexed). It builds the fixed leg (leg 0) itself, takes
// the floating leg (leg 1) ready-made from its front type together with the
// callable that describes that leg to engines, and after each valuation turns
// the engine's NPV and leg BPS into a fair fixed rate and a fair spread.
//
// Engines may ask for plain SwapArguments or for the richer
// FixedVsFloatingSwapArguments (swaption engines); both are served.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/cashflows/cash_flow.hpp"
#include "core/instruments/swap.hpp"
#include "core/instruments/swap_type.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/schedule.hpp"
#include "core/types.hpp"

namespace orvane {

class IborIndex;
class Settings;

// SwapArguments plus the fixed and floating cash-flow details.
class FixedVsFloatingSwapArguments : public SwapArguments {
public:
    SwapType swap_type = SwapType::Payer;
    // The single nominal of a swap with constant nominals.
    std::optional<Real> nominal;
    std::vector<Real> fixed_nominals;
    std::vector<Date> fixed_start_dates;
    std::vector<Date> fixed_payment_dates;
    std::vector<Real> fixed_coupons;
    std::vector<Real> floating_nominals;
    std::vector<Real> floating_accrual_times;
    std::vector<Date> floating_start_dates;
    std::vector<Date> floating_fixing_dates;
    std::vector<Date> floating_payment_dates;
    std::vector<Real> floating_spreads;
    std::vector<Real> floating_coupons;

    // The swap check, then the lengths of the fixed and floating lists
    // against their nominals.
    void validate() const override;
};

class FixedVsFloatingSwap : public Swap {
public:
    // Fills the floating lists of the record; may fail with a CoreError.
    using FloatingSetup = std::function<void(const FixedVsFloatingSwap&, FixedVsFloatingSwapArguments&)>;

    // fixed_day_count absent: the index's day counter; payment_convention
    // absent: the floating schedule's convention; payment_calendar absent:
    // the fixed schedule's calendar. "swap and index must share settings"
    // unless `settings` is the index's very object; errors of the fixed-rate
    // leg builder and of the swap pass through.
    FixedVsFloatingSwap(SwapType swap_type, std::vector<Real> fixed_nominals, Schedule fixed_schedule,
                        std::optional<DayCounter> fixed_day_count, std::vector<Real> floating_nominals,
                        Schedule float_schedule, std::shared_ptr<IborIndex> index, Real fixed_rate, Real spread,
                        DayCounter floating_day_count, std::optional<BusinessDayConvention> payment_convention,
                        std::uint32_t payment_lag, std::optional<Calendar> payment_calendar, Leg floating_leg,
                        FloatingSetup floating_setup, std::shared_ptr<Settings> settings);
    [[nodiscard]] static std::shared_ptr<FixedVsFloatingSwap> make(
        SwapType swap_type, std::vector<Real> fixed_nominals, Schedule fixed_schedule,
        std::optional<DayCounter> fixed_day_count, std::vector<Real> floating_nominals, Schedule float_schedule,
        std::shared_ptr<IborIndex> index, Real fixed_rate, Real spread, DayCounter floating_day_count,
        std::optional<BusinessDayConvention> payment_convention, std::uint32_t payment_lag,
        std::optional<Calendar> payment_calendar, Leg floating_leg, FloatingSetup floating_setup,
        std::shared_ptr<Settings> settings);

    // After calculating: the fixed rate (floating spread) that zeroes the NPV,
    // or "result not available" (no NPV or BPS from the engine, a leg without
    // sensitivity, or an expired swap).
    [[nodiscard]] Real fair_rate() const;
    [[nodiscard]] Real fair_spread() const;
    // The signed BPS of leg 0 and leg 1.
    [[nodiscard]] Real fixed_leg_bps() const { return leg_bps(0); }
    [[nodiscard]] Real floating_leg_bps() const { return leg_bps(1); }
    // Without calculating: the first fixed nominal, or "nominal is not
    // constant".
    [[nodiscard]] Real nominal() const;

    [[nodiscard]] SwapType swap_type() const noexcept { return swap_type_; }
    [[nodiscard]] Real fixed_rate() const noexcept { return fixed_rate_; }
    [[nodiscard]] Real spread() const noexcept { return spread_; }
    [[nodiscard]] const std::vector<Real>& fixed_nominals() const noexcept { return fixed_nominals_; }
    [[nodiscard]] const std::vector<Real>& floating_nominals() const noexcept { return floating_nominals_; }
    [[nodiscard]] const Schedule& fixed_schedule() const noexcept { return fixed_schedule_; }
    [[nodiscard]] const Schedule& float_schedule() const noexcept { return float_schedule_; }
    [[nodiscard]] const DayCounter& fixed_day_count() const noexcept { return fixed_day_count_; }
    [[nodiscard]] const DayCounter& floating_day_count() const noexcept { return floating_day_count_; }
    [[nodiscard]] const std::shared_ptr<IborIndex>& index() const noexcept { return index_; }
    [[nodiscard]] BusinessDayConvention payment_convention() const noexcept { return payment_convention_; }
    [[nodiscard]] bool constant_nominal() const noexcept { return constant_nominal_; }
    // Set on vanilla IBOR swaps only.
    [[nodiscard]] bool vanilla_ibor() const noexcept { return vanilla_ibor_; }
    [[nodiscard]] const Leg& fixed_leg() const { return leg(0); }
    [[nodiscard]] const Leg& floating_leg() const { return leg(1); }
    // Fills a record the way this swap's own engine call does; instruments
    // built on a swap (the swaption) hand its part of their record here.
    void fill_arguments(FixedVsFloatingSwapArguments& arguments) const { setup_arguments(arguments); }

protected:
    // The swap's expired state, without fair values.
    void setup_expired() const override;
    // Plain SwapArguments get the swap part only; FixedVsFloatingSwapArguments
    // also the fixed lists ("non-coupon flow on the fixed leg") and, through
    // the floating setup, the floating ones; any other record: "wrong
    // argument type".
    void setup_arguments(Arguments& arguments) const override;
    // The swap's results, then the fair rate and spread.
    void fetch_results(const Results& results) const override;

    void mark_vanilla_ibor() noexcept { vanilla_ibor_ = true; }

private:
    SwapType swap_type_;
    std::vector<Real> fixed_nominals_;
    Schedule fixed_schedule_;
    std::vector<Real> floating_nominals_;
    Schedule float_schedule_;
    DayCounter fixed_day_count_;
    std::shared_ptr<IborIndex> index_;
    DayCounter floating_day_count_;
    FloatingSetup floating_setup_;
    Real fixed_rate_;
    Real spread_;
    bool constant_nominal_;
    bool vanilla_ibor_ = false;
    BusinessDayConvention payment_convention_;
    mutable std::optional<Real> fair_rate_;
    mutable std::optional<Real> fair_spread_;
};

}  // namespace orvane
