// The Python BMA swap rate helper (submodule `termstructures`), a bound
// subclass of RateHelper quoting the fair Ibor fraction of a municipal swap.
#pragma once

#include <Python.h>

#include "py/termstructures/rate_helper.hpp"

namespace orvane::py {

struct PyBMASwapRateHelper : PyRateHelper {
    using bound_base = PyRateHelper;
    static constexpr const char* python_name = "BMASwapRateHelper";
    static PyTypeObject* create_type();
};

}  // namespace orvane::py
