// The Python CreditDefaultSwap and its enumerations ProtectionSide and
// PricingModel (submodule `instruments`).
#pragma once

#include <Python.h>

#include <cstdint>
#include <memory>

#include "core/instruments/credit_default_swap.hpp"
#include "py/toolkit/enums.hpp"

namespace orvane::py {

// Every constructor builds a new core contract: Python objects never share one.
struct PyCreditDefaultSwap {
    static constexpr const char* python_module = "orvane.instruments";
    static constexpr const char* python_name = "CreditDefaultSwap";
    static PyTypeObject* create_type();

    std::shared_ptr<CreditDefaultSwap> inner;
};

// The members carry the core enumerations' integers.
enum class PyProtectionSide : std::uint8_t { Buyer = 0, Seller = 1 };
enum class PyPricingModel : std::uint8_t { Midpoint = 0, Isda = 1 };

template <>
struct EnumTraits<PyProtectionSide> {
    static const EnumDef def;
};
template <>
struct EnumTraits<PyPricingModel> {
    static const EnumDef def;
};

}  // namespace orvane::py
