/*
 * Defines the Python-side table for the call/put flag; its numbers must match PyOptionType, not
 * the core enum.
 */
#include "py/instruments/option_type.hpp"

namespace orvane::py {

const EnumDef EnumTraits<PyOptionType>::def{
    "orvane.instruments",
    "OptionType",
    "The call/put flag.\n\n"
    "A fieldless enumeration mirroring the core option type; its integer\n"
    "values are its own.",
    {{"Call", 0}, {"Put", 1}},
};

}  // namespace orvane::py
