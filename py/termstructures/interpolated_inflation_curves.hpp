// The Python inflation curves on explicit nodes (submodule `termstructures`):
// InterpolatedZeroInflationCurve and InterpolatedYoYInflationCurve, linear
// in rate against time. Each only constructs its base; the rate queries are
// the base's.
#pragma once

#include <Python.h>

#include <memory>

#include "core/termstructures/inflation/interpolated_yoy_inflation_curve.hpp"
#include "core/termstructures/inflation/interpolated_zero_inflation_curve.hpp"
#include "py/termstructures/inflation_term_structure.hpp"

namespace orvane::py {

// The base's handle and a typed reference to the same core curve, through
// which the node accessors read.
struct PyInterpolatedZeroInflationCurve : PyZeroInflationTermStructure {
    using bound_base = PyZeroInflationTermStructure;
    static constexpr const char* python_name = "InterpolatedZeroInflationCurve";
    static PyTypeObject* create_type();

    std::shared_ptr<InterpolatedZeroInflationCurve<Linear>> curve;
};

struct PyInterpolatedYoYInflationCurve : PyYoYInflationTermStructure {
    using bound_base = PyYoYInflationTermStructure;
    static constexpr const char* python_name = "InterpolatedYoYInflationCurve";
    static PyTypeObject* create_type();

    std::shared_ptr<InterpolatedYoYInflationCurve<Linear>> curve;
};

}  // namespace orvane::py
