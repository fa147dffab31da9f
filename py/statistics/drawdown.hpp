// DrawdownResult and maximum_drawdown of the submodule `statistics`.
#pragma once

#include <Python.h>

#include "core/math/statistics/drawdown.hpp"

namespace orvane::py {

struct PyDrawdownResult {
    static constexpr const char* python_module = "orvane.statistics";
    static constexpr const char* python_name = "DrawdownResult";
    // Immutable after creation: any thread may read it.
    static constexpr bool unsendable = false;
    static PyTypeObject* create_type();

    DrawdownResult value;
};

PyObject* maximum_drawdown_entry(PyObject* module);

}  // namespace orvane::py
