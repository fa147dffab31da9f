// The Python Black volatility structures (submodule `termstructures`): the
// query base BlackVolTermStructure, BlackConstantVol, BlackVarianceCurve,
// BlackVarianceSurface and the BlackVolTimeExtrapolation enumeration.
#pragma once

#include <Python.h>

#include <cstdint>

#include "core/patterns/handle.hpp"
#include "core/termstructures/volatility/black_vol_term_structure.hpp"
#include "py/toolkit/enums.hpp"

namespace orvane::py {

// Holds one handle, linked at construction and never relinked; concrete
// structures only construct it.
struct PyBlackVolTermStructure {
    static constexpr const char* python_module = "orvane.termstructures";
    static constexpr const char* python_name = "BlackVolTermStructure";
    static PyTypeObject* create_type();

    Handle<BlackVolTermStructure> handle;
};

struct PyBlackConstantVol : PyBlackVolTermStructure {
    using bound_base = PyBlackVolTermStructure;
    static constexpr const char* python_name = "BlackConstantVol";
    static PyTypeObject* create_type();
};

struct PyBlackVarianceCurve : PyBlackVolTermStructure {
    using bound_base = PyBlackVolTermStructure;
    static constexpr const char* python_name = "BlackVarianceCurve";
    static PyTypeObject* create_type();
};

struct PyBlackVarianceSurface : PyBlackVolTermStructure {
    using bound_base = PyBlackVolTermStructure;
    static constexpr const char* python_name = "BlackVarianceSurface";
    static PyTypeObject* create_type();
};

// Values equal the core's.
enum class PyBlackVolTimeExtrapolation : std::uint8_t { FlatVolatility = 0, UseInterpolator = 1, LinearVariance = 2 };

template <>
struct EnumTraits<PyBlackVolTimeExtrapolation> {
    static const EnumDef def;
};

}  // namespace orvane::py
