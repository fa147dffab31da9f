// The Python OptionType (submodule `instruments`): the call/put flag.
#pragma once

#include <cstdint>

#include "core/instruments/option_type.hpp"
#include "py/toolkit/enums.hpp"

namespace orvane::py {

// Python values 0 and 1; the core keeps its own representation (Call 1,
// Put -1), so members are mapped, never cast.
enum class PyOptionType : std::uint8_t { Call = 0, Put = 1 };

template <>
struct EnumTraits<PyOptionType> {
    static const EnumDef def;
};

[[nodiscard]] inline OptionType to_core(PyOptionType t) noexcept {
    return t == PyOptionType::Put ? OptionType::Put : OptionType::Call;
}

// A core put is Put; anything else is Call.
[[nodiscard]] inline PyOptionType from_core(OptionType t) noexcept {
    return t == OptionType::Put ? PyOptionType::Put : PyOptionType::Call;
}

}  // namespace orvane::py
