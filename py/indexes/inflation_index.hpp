// The Python inflation indexes (submodule `indexes`): CpiInterpolationType,
// ZeroInflationIndex and YoYInflationIndex. Each index owns a relinkable
// handle that its core index forecasts through, so link_to reaches the core
// index and everything built on it.
#pragma once

#include <Python.h>

#include <nanobind/nanobind.h>

#include <cstdint>
#include <memory>

#include "core/indexes/cpi.hpp"
#include "core/indexes/inflation_index.hpp"
#include "core/patterns/handle.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// Python values equal the core's: Flat 0, Linear 1.
enum class PyCpiInterpolationType : std::uint8_t { Flat = 0, Linear = 1 };

template <>
struct EnumTraits<PyCpiInterpolationType> {
    static const EnumDef def;
};

CpiInterpolationType cpi_interpolation_to_inner(PyCpiInterpolationType t);

struct PyZeroInflationIndex {
    static constexpr const char* python_module = "orvane.indexes";
    static constexpr const char* python_name = "ZeroInflationIndex";
    static PyTypeObject* create_type();

    // The shared core index; it forecasts through a handle on `curve`'s link.
    std::shared_ptr<ZeroInflationIndex> inner;
    RelinkableHandle<ZeroInflationTermStructure> curve;
};

struct PyYoYInflationIndex {
    static constexpr const char* python_module = "orvane.indexes";
    static constexpr const char* python_name = "YoYInflationIndex";
    static PyTypeObject* create_type();

    std::shared_ptr<YoYInflationIndex> inner;
    RelinkableHandle<YoYInflationTermStructure> curve;
    // The ratio form's Python ZeroInflationIndex, kept so that
    // underlying_index() returns that very object; None for the quoted form.
    // It can hold no reference back, so it closes no cycle.
    nanobind::object underlying;
};

}  // namespace orvane::py
