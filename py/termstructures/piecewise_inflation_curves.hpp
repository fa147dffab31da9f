// The Python bootstrapped inflation curves (submodule `termstructures`):
// PiecewiseZeroInflationCurve and PiecewiseYoYInflationCurve, linear in rate,
// lazy: the bootstrap runs on the first read and after any change it hears.
#pragma once

#include <Python.h>

#include <memory>

#include "core/termstructures/inflation/piecewise_yoy_inflation_curve.hpp"
#include "core/termstructures/inflation/piecewise_zero_inflation_curve.hpp"
#include "py/termstructures/inflation_term_structure.hpp"

namespace orvane::py {

struct PyPiecewiseZeroInflationCurve : PyZeroInflationTermStructure {
    using bound_base = PyZeroInflationTermStructure;
    static constexpr const char* python_name = "PiecewiseZeroInflationCurve";
    static PyTypeObject* create_type();

    std::shared_ptr<PiecewiseZeroInflationCurve<Linear>> curve;
};

struct PyPiecewiseYoYInflationCurve : PyYoYInflationTermStructure {
    using bound_base = PyYoYInflationTermStructure;
    static constexpr const char* python_name = "PiecewiseYoYInflationCurve";
    static PyTypeObject* create_type();

    std::shared_ptr<PiecewiseYoYInflationCurve<Linear>> curve;
};

}  // namespace orvane::py
