// How a swaption settles on exercise: physically (entering the swap) or in
// cash, and the mechanics under each. Physical pairs with PhysicalOTC or
// PhysicalCleared, Cash with CollateralizedCashPrice or ParYieldCurve.
#pragma once

#include <cstdint>
#include <string>

namespace orvane {

enum class SettlementType : std::int32_t {
    Physical = 0,
    Cash = 1,
};

enum class SettlementMethod : std::int32_t {
    PhysicalOTC = 0,
    PhysicalCleared = 1,
    CollateralizedCashPrice = 2,
    ParYieldCurve = 3,
};

void display(std::string& out, SettlementType type);
void display(std::string& out, SettlementMethod method);

// "invalid settlement method for cash settlement" for Cash with a physical
// method; "invalid settlement method for physical settlement" for Physical
// with a cash method.
void check_type_and_method_consistency(SettlementType type, SettlementMethod method);

}  // namespace orvane
