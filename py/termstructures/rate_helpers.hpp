// The Python short-end rate helpers (submodule `termstructures`):
// DepositRateHelper, FraRateHelper and FuturesRateHelper, bound subclasses
// of RateHelper that only construct their core helper.
#pragma once

#include <Python.h>

#include <memory>

#include "core/termstructures/yield/futures_rate_helper.hpp"
#include "py/termstructures/rate_helper.hpp"

namespace orvane::py {

struct PyDepositRateHelper : PyRateHelper {
    using bound_base = PyRateHelper;
    static constexpr const char* python_name = "DepositRateHelper";
    static PyTypeObject* create_type();
};

struct PyFraRateHelper : PyRateHelper {
    using bound_base = PyRateHelper;
    static constexpr const char* python_name = "FraRateHelper";
    static PyTypeObject* create_type();
};

// Keeps a typed second reference to the same core helper, for
// convexity_adjustment().
struct PyFuturesRateHelper : PyRateHelper {
    using bound_base = PyRateHelper;
    static constexpr const char* python_name = "FuturesRateHelper";
    static PyTypeObject* create_type();
    std::shared_ptr<FuturesRateHelper> futures;
};

}  // namespace orvane::py
