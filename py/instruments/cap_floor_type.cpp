/*
 * Publishes CapFloorType to Python and converts it to the core enumeration for the cap/floor
 * bindings.
 */
#include "py/instruments/cap_floor_type.hpp"

namespace orvane::py {

// These numbers must match the enumerators of PyCapFloorType.
const EnumDef EnumTraits<PyCapFloorType>::def{
    "orvane.instruments",
    "CapFloorType",
    "Whether a cap/floor instrument caps, floors or collars its floating leg.\n\n"
    "A Collar is long the cap and short the floor. It is built only by the\n"
    "constructors that take the coupons or the schedule directly (the cap/floor\n"
    "collar constructors, an overnight cap/floor of kind Collar, and the\n"
    "year-on-year inflation cap/floor's collar and new); the market builders\n"
    "carry a single strike and refuse it.",
    {{"Cap", 0}, {"Floor", 1}, {"Collar", 2}},
};

CapFloorType cap_floor_type_to_inner(PyCapFloorType t) {
    switch (t) {
        case PyCapFloorType::Floor:
            return CapFloorType::Floor;
        case PyCapFloorType::Collar:
            return CapFloorType::Collar;
        case PyCapFloorType::Cap:
            // Cap leaves the switch so that the final return closes the function for any value: 1
            // gives Floor, 0 gives Cap.
            break;
    }
    return CapFloorType::Cap;
}

}  // namespace orvane::py
