// The Python CapFloorType (submodule `instruments`): whether a cap/floor
// instrument caps, floors or collars its floating leg. Shared by every
// cap/floor binding; the year-on-year inflation cap/floor passes it to the
// core unchanged.
#pragma once

#include <cstdint>

#include "core/instruments/cap_floor.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// Python values equal the core's: Cap 0, Floor 1, Collar 2.
enum class PyCapFloorType : std::uint8_t { Cap = 0, Floor = 1, Collar = 2 };

template <>
struct EnumTraits<PyCapFloorType> {
    static const EnumDef def;
};

CapFloorType cap_floor_type_to_inner(PyCapFloorType t);

}  // namespace orvane::py
