// The Python SettlementType and SettlementMethod (submodule `instruments`):
// how a swaption settles on exercise. Their values are the core's and pass
// to it unchanged; the pair is checked when the swaption is priced.
#pragma once

#include <cstdint>

#include "core/instruments/settlement.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// Physical 0, Cash 1.
enum class PySettlementType : std::uint8_t { Physical = 0, Cash = 1 };
// PhysicalOTC 0, PhysicalCleared 1, CollateralizedCashPrice 2, ParYieldCurve 3.
enum class PySettlementMethod : std::uint8_t {
    PhysicalOTC = 0,
    PhysicalCleared = 1,
    CollateralizedCashPrice = 2,
    ParYieldCurve = 3,
};

template <>
struct EnumTraits<PySettlementType> {
    static const EnumDef def;
};
template <>
struct EnumTraits<PySettlementMethod> {
    static const EnumDef def;
};

[[nodiscard]] inline SettlementType to_core(PySettlementType t) noexcept {
    return static_cast<SettlementType>(static_cast<std::int32_t>(t));
}
[[nodiscard]] inline SettlementMethod to_core(PySettlementMethod m) noexcept {
    return static_cast<SettlementMethod>(static_cast<std::int32_t>(m));
}

}  // namespace orvane::py
