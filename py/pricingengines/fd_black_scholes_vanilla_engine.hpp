// The Python finite-difference vanilla engine (submodule `pricingengines`):
// the FdScheme enumeration of the two offered rollback schemes and
// FdBlackScholesVanillaEngine, one shared core engine on the very process of
// its BlackScholesProcess argument.
#pragma once

#include <Python.h>

#include <cstdint>
#include <memory>

#include "core/pricingengines/vanilla/fd_black_scholes_vanilla_engine.hpp"
#include "py/toolkit/enums.hpp"

namespace orvane::py {

enum class PyFdScheme : std::uint8_t { Douglas = 0, ImplicitEuler = 1 };

template <>
struct EnumTraits<PyFdScheme> {
    static const EnumDef def;
};

struct PyFdBlackScholesVanillaEngine {
    static constexpr const char* python_module = "orvane.pricingengines";
    static constexpr const char* python_name = "FdBlackScholesVanillaEngine";
    static PyTypeObject* create_type();

    // Shared by every option the engine object is attached to.
    std::shared_ptr<FdBlackScholesVanillaEngine> engine;
};

}  // namespace orvane::py
