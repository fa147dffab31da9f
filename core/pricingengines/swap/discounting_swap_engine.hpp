// DiscountingSwapEngine: values every leg of a swap on one discount curve.
// Per leg it gives the NPV and BPS (each from one pass over the leg, moved to
// the npv date) and the discount factors at the leg's start and end (the
// null real for a date before the curve's reference date); for the swap the
// NPV, the valuation date and the discount factor at that date.
//
// The engine observes its curve handle, so a curve change or a relink
// invalidates the swaps priced on it. Every problem with the curve or the
// dates is reported when a swap is priced.
#pragma once

#include <memory>
#include <optional>

#include "core/instruments/swap.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/generic_engine.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/date.hpp"

namespace orvane {

class Settings;

class DiscountingSwapEngine final : public GenericEngine<SwapArguments, SwapResults> {
public:
    // `include_settlement_date_flows` absent: the settings'
    // include_reference_date_events flag; `settlement_date` and `npv_date`
    // absent: the curve's reference date. Fails only with "engine and
    // discount curve must share settings" for a curve following another
    // Settings object (then nothing registers).
    DiscountingSwapEngine(Handle<YieldTermStructure> discount_curve,
                          std::optional<bool> include_settlement_date_flows, std::optional<Date> settlement_date,
                          std::optional<Date> npv_date, std::shared_ptr<Settings> settings);
    [[nodiscard]] static std::shared_ptr<DiscountingSwapEngine> make(
        Handle<YieldTermStructure> discount_curve, std::optional<bool> include_settlement_date_flows,
        std::optional<Date> settlement_date, std::optional<Date> npv_date, std::shared_ptr<Settings> settings);

    // "discounting term structure handle is empty"; "settlement date ({})
    // before discount curve reference date ({})"; "npv date ({}) before
    // discount curve reference date ({})"; "leg #{n}: {inner}" (n from 1)
    // when a leg cannot be measured. On failure the results stay reset.
    void calculate() override;

    [[nodiscard]] const Handle<YieldTermStructure>& discount_curve() const noexcept { return discount_curve_; }
    [[nodiscard]] std::optional<bool> include_settlement_date_flows() const noexcept {
        return include_settlement_date_flows_;
    }
    [[nodiscard]] std::optional<Date> settlement_date() const noexcept { return settlement_date_; }
    [[nodiscard]] std::optional<Date> npv_date() const noexcept { return npv_date_; }
    [[nodiscard]] const std::shared_ptr<Settings>& settings() const noexcept { return settings_; }

private:
    Handle<YieldTermStructure> discount_curve_;
    std::shared_ptr<Settings> settings_;
    std::optional<bool> include_settlement_date_flows_;
    std::optional<Date> settlement_date_;
    std::optional<Date> npv_date_;
};

}  // namespace orvane
