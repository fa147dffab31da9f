/*
 * Values a bond's leg twice on one discount curve: as at the curve's reference date for the NPV,
 * and as at the bond's settlement date for the settlement value. The constructor ties the engine
 * to one Settings object and starts observing the curve handle. Each calculation then reads the
 * leg and the settlement date from the arguments and writes both values, with the valuation date,
 * to the results.
 */
#include "core/pricingengines/bond/discounting_bond_engine.hpp"

#include <utility>

#include "core/cashflows/cash_flows.hpp"
#include "core/error.hpp"
#include "core/settings.hpp"
#include "core/types.hpp"
#include "support/assert.hpp"

namespace orvane {

DiscountingBondEngine::DiscountingBondEngine(Handle<YieldTermStructure> discount_curve,
                                             std::optional<bool> include_settlement_date_flows,
                                             std::shared_ptr<Settings> settings)
    : discount_curve_(std::move(discount_curve)),
      settings_(std::move(settings)),
      include_settlement_date_flows_(include_settlement_date_flows) {
    // The checks read the members because the initialiser list has already moved from the
    // parameters.
    ORV_ASSERT(settings_ != nullptr, "a discounting bond engine needs a Settings object");
    // a curve moving on another Settings rolls on another evaluation date
    ORV_REQUIRE(share_settings(followed_settings(discount_curve_), settings_), "engine and discount curve must share settings");
    discount_curve_.register_observer(forwarder());
}

std::shared_ptr<DiscountingBondEngine> DiscountingBondEngine::make(Handle<YieldTermStructure> discount_curve,
                                                                   std::optional<bool> include_settlement_date_flows,
                                                                   std::shared_ptr<Settings> settings) {
    return std::make_shared<DiscountingBondEngine>(std::move(discount_curve), include_settlement_date_flows,
                                                   std::move(settings));
}

void DiscountingBondEngine::calculate() {
    ORV_REQUIRE(!discount_curve_.is_empty(), "discounting term structure handle is empty");
    // One reference for the whole calculation.
    const std::shared_ptr<YieldTermStructure> curve = discount_curve_.current_link();
    const Date ref = curve->reference_date();
    // With reference and settlement on the same day, true lets the NPV keep a flow paid that day,
    // so the settlement value, which passes false, needs its own valuation.
    const bool include = include_settlement_date_flows_.value_or(settings_->include_reference_date_events());
    ORV_REQUIRE(arguments_.settlement_date.has_value(), "no settlement date provided");
    const Date settlement = *arguments_.settlement_date;
    const Leg& flows = arguments_.cashflows;

    Real value = 0.0;
    if (!flows.empty()) {
        const LegMeasures m = CashFlows::measure(flows, *curve, *settings_, include, ref, ref);
        // Dividing by the discount at the NPV date restates the sum as at that date: 95 with a
        // discount of 0.95 gives 100.
        value = m.npv / m.npv_date_discount;
    }
    // The same flows at the same date need no second pass.
    const Real settlement_value = settlement == ref && !include
                                      ? value
                                      : CashFlows::npv(flows, *curve, *settings_, false, settlement, settlement);

    // Written only after both valuations have succeeded, so a failure above leaves no half-filled
    // results.
    results_.npv = value;
    results_.valuation_date = ref;
    results_.settlement_value = settlement_value;
}

}  // namespace orvane
