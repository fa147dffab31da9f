// The Python VolatilityType (submodule `termstructures`): the quoting
// convention every volatility binding takes as an argument.
#pragma once

#include <cstdint>

#include "core/termstructures/volatility/volatility_type.hpp"
#include "py/toolkit/enums.hpp"

namespace orvane::py {

// Values equal the core's, so a member passes to the core unchanged.
enum class PyVolatilityType : std::uint8_t { ShiftedLognormal = 0, Normal = 1 };

template <>
struct EnumTraits<PyVolatilityType> {
    static const EnumDef def;
};

[[nodiscard]] inline VolatilityType to_core(PyVolatilityType t) noexcept {
    return static_cast<VolatilityType>(static_cast<std::uint8_t>(t));
}

}  // namespace orvane::py
