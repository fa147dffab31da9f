// The Python vanilla swap (submodule `instruments`): SwapType, VanillaSwap
// (fixed against IBOR, valued by a discounting engine the caller attaches)
// and MakeVanillaSwap (market conventions; each build() returns a new swap
// already carrying its engine).
#pragma once

#include <Python.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "core/indexes/ibor_index.hpp"
#include "core/instruments/fixed_vs_floating_swap.hpp"
#include "core/instruments/make_vanilla_swap.hpp"
#include "core/instruments/swap_type.hpp"
#include "core/settings.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// Payer = 0 (core +1, pays the fixed leg), Receiver = 1 (core -1).
enum class PySwapType : std::uint8_t { Payer = 0, Receiver = 1 };

template <>
struct EnumTraits<PySwapType> {
    static const EnumDef def;
};

SwapType swap_type_to_inner(PySwapType t);
PySwapType swap_type_from_inner(SwapType t);

// Holds the shared core swap; other bindings built on the swap share it.
struct PyVanillaSwap {
    static constexpr const char* python_module = "orvane.instruments";
    static constexpr const char* python_name = "VanillaSwap";
    static PyTypeObject* create_type();

    std::shared_ptr<FixedVsFloatingSwap> inner;
};

// The core builder, configured at construction and never changed after;
// each build() builds from a copy.
struct PyMakeVanillaSwap {
    static constexpr const char* python_module = "orvane.instruments";
    static constexpr const char* python_name = "MakeVanillaSwap";
    static PyTypeObject* create_type();

    MakeVanillaSwap builder;
};

}  // namespace orvane::py
