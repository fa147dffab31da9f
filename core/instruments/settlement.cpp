/*
 * Turns settlement enumerators into text and refuses a settlement type paired with a method of the
 * other kind. Both display overloads append to the caller's string and keep what it already holds.
 */
#include "core/instruments/settlement.hpp"

#include "core/error.hpp"

namespace orvane {

void display(std::string& out, SettlementType type) {
    out += type == SettlementType::Cash ? "Cash" : "Physical";
}

void display(std::string& out, SettlementMethod method) {
    switch (method) {
        case SettlementMethod::PhysicalOTC: out += "PhysicalOTC"; return;
        case SettlementMethod::PhysicalCleared: out += "PhysicalCleared"; return;
        case SettlementMethod::CollateralizedCashPrice: out += "CollateralizedCashPrice"; return;
        case SettlementMethod::ParYieldCurve: out += "ParYieldCurve"; return;
    }
    // Each case above returns, so only a value outside the enumerators gets here.
    out += "ParYieldCurve";
}

void check_type_and_method_consistency(SettlementType type, SettlementMethod method) {
    // Methods split in two: whatever is not listed here counts as a cash method.
    const bool physical_method =
        method == SettlementMethod::PhysicalOTC || method == SettlementMethod::PhysicalCleared;
    if (type == SettlementType::Cash) {
        ORV_REQUIRE(!physical_method, "invalid settlement method for cash settlement");
    } else {
        ORV_REQUIRE(physical_method, "invalid settlement method for physical settlement");
    }
}

}  // namespace orvane
