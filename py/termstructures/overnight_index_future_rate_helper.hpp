// The Python overnight-index future helpers (submodule `termstructures`):
// OvernightIndexFutureRateHelper (explicit reference dates) and
// SofrFutureRateHelper (a listed SOFR contract named by month and year),
// bound subclasses of RateHelper over the one core helper type.
#pragma once

#include <Python.h>

#include "py/termstructures/rate_helper.hpp"

namespace orvane::py {

struct PyOvernightIndexFutureRateHelper : PyRateHelper {
    using bound_base = PyRateHelper;
    static constexpr const char* python_name = "OvernightIndexFutureRateHelper";
    static PyTypeObject* create_type();
};

struct PySofrFutureRateHelper : PyRateHelper {
    using bound_base = PyRateHelper;
    static constexpr const char* python_name = "SofrFutureRateHelper";
    static PyTypeObject* create_type();
};

}  // namespace orvane::py
