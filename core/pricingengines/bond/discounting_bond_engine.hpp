// DiscountingBondEngine: values a bond's cash flows on one discount curve.
// The NPV counts the flows still to come at the curve's reference date,
// discounted to it; the settlement value counts those still to come at the
// bond's settlement date (flows paid on it excluded unless the Settings rule
// for today's flows keeps them), discounted to the settlement date.
//
// The engine observes its curve handle, so a curve change or a relink
// invalidates the bonds priced on it.
#pragma once

#include <memory>
#include <optional>

#include "core/instruments/bonds/bond.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/generic_engine.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"

namespace orvane {

class Settings;

class DiscountingBondEngine final : public GenericEngine<BondArguments, BondResults> {
public:
    // `include_settlement_date_flows` absent: the settings'
    // include_reference_date_events flag decides for the NPV. Fails only with
    // "engine and discount curve must share settings" for a curve following
    // another Settings object (then nothing registers); a null `settings` is a
    // fatal fault.
    DiscountingBondEngine(Handle<YieldTermStructure> discount_curve, std::optional<bool> include_settlement_date_flows,
                          std::shared_ptr<Settings> settings);
    [[nodiscard]] static std::shared_ptr<DiscountingBondEngine> make(Handle<YieldTermStructure> discount_curve,
                                                                     std::optional<bool> include_settlement_date_flows,
                                                                     std::shared_ptr<Settings> settings);

    // "discounting term structure handle is empty"; "no settlement date
    // provided"; the curve's and the flows' errors. On failure the results
    // stay reset.
    void calculate() override;

    [[nodiscard]] const Handle<YieldTermStructure>& discount_curve() const noexcept { return discount_curve_; }
    [[nodiscard]] std::optional<bool> include_settlement_date_flows() const noexcept {
        return include_settlement_date_flows_;
    }
    [[nodiscard]] const std::shared_ptr<Settings>& settings() const noexcept { return settings_; }

private:
    Handle<YieldTermStructure> discount_curve_;
    std::shared_ptr<Settings> settings_;
    std::optional<bool> include_settlement_date_flows_;
};

}  // namespace orvane
