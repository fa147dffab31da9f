// The Python long-end rate helpers (submodule `termstructures`):
// SwapRateHelper, OISRateHelper and FixedRateBondHelper, bound subclasses of
// RateHelper that only construct their core helper.
#pragma once

#include <Python.h>

#include "py/termstructures/rate_helper.hpp"

namespace orvane::py {

struct PySwapRateHelper : PyRateHelper {
    using bound_base = PyRateHelper;
    static constexpr const char* python_name = "SwapRateHelper";
    static PyTypeObject* create_type();
};

struct PyOISRateHelper : PyRateHelper {
    using bound_base = PyRateHelper;
    static constexpr const char* python_name = "OISRateHelper";
    static PyTypeObject* create_type();
};

struct PyFixedRateBondHelper : PyRateHelper {
    using bound_base = PyRateHelper;
    static constexpr const char* python_name = "FixedRateBondHelper";
    static PyTypeObject* create_type();
};

}  // namespace orvane::py
