/*
 * Defines the enum's Python name, help text and members, whose numbers must equal
 * PyVolatilityType's, since to_core casts those straight to the core type.
 */
#include "py/termstructures/volatility_type.hpp"

namespace orvane::py {

const EnumDef EnumTraits<PyVolatilityType>::def{
    "orvane.termstructures",
    "VolatilityType",
    "Whether a surface quotes shifted-lognormal (Black) or normal (Bachelier)\n"
    "volatilities.\n\n"
    "Nothing checks the type against the engine that later reads the surface:\n"
    "a mismatch with an engine's formula shows up only at pricing time.",
    {{"ShiftedLognormal", 0}, {"Normal", 1}},
};

}  // namespace orvane::py
