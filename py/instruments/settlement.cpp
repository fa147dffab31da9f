/*
 * Defines the name and number tables through which Python sees the two settlement enums, with
 * docstrings that say which method suits which type.
 */
#include "py/instruments/settlement.hpp"

namespace orvane::py {

// Each number must equal its PySettlementType enumerator, such as Cash with 1, because to_core
// casts the value straight to the core enum.
const EnumDef EnumTraits<PySettlementType>::def{
    "orvane.instruments",
    "SettlementType",
    "How a swaption settles on exercise.\n\n"
    "Physical enters the underlying swap; Cash pays its value. The settlement\n"
    "method must suit the type (see SettlementMethod).",
    {{"Physical", 0}, {"Cash", 1}},
};

const EnumDef EnumTraits<PySettlementMethod>::def{
    "orvane.instruments",
    "SettlementMethod",
    "The settlement mechanics under a settlement type.\n\n"
    "Physical settlement pairs with PhysicalOTC or PhysicalCleared, Cash\n"
    "settlement with CollateralizedCashPrice or ParYieldCurve. The pair is\n"
    "checked when the swaption is priced, not when it is built, so a\n"
    "mismatched pair only surfaces from npv().",
    {{"PhysicalOTC", 0}, {"PhysicalCleared", 1}, {"CollateralizedCashPrice", 2}, {"ParYieldCurve", 3}},
};

}  // namespace orvane::py
