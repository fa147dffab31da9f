// The Python swaption volatility structures (submodule `termstructures`):
// the query base SwaptionVolatilityStructure, ConstantSwaptionVolatility and
// SwaptionVolatilityMatrix.
#pragma once

#include <Python.h>

#include "core/patterns/handle.hpp"
#include "core/termstructures/volatility/swaption/swaption_volatility_structure.hpp"

namespace orvane::py {

// Holds one handle, linked at construction and never relinked; swaption
// engines and cubes take their own reference to it.
struct PySwaptionVolatilityStructure {
    static constexpr const char* python_module = "orvane.termstructures";
    static constexpr const char* python_name = "SwaptionVolatilityStructure";
    static PyTypeObject* create_type();

    Handle<SwaptionVolatilityStructure> vol_handle;
};

struct PyConstantSwaptionVolatility : PySwaptionVolatilityStructure {
    using bound_base = PySwaptionVolatilityStructure;
    static constexpr const char* python_name = "ConstantSwaptionVolatility";
    static PyTypeObject* create_type();
};

struct PySwaptionVolatilityMatrix : PySwaptionVolatilityStructure {
    using bound_base = PySwaptionVolatilityStructure;
    static constexpr const char* python_name = "SwaptionVolatilityMatrix";
    static PyTypeObject* create_type();
};

}  // namespace orvane::py
