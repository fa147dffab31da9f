// The Python ConvergenceStatistics and convergence_table (submodule `statistics`).
#pragma once

#include <Python.h>

#include "core/math/statistics/convergence_statistics.hpp"

namespace orvane::py {

// The static members describe the Python type, and only inner is stored in each object.
struct PyConvergenceStatistics {
    static constexpr const char* python_module = "orvane.statistics";
    static constexpr const char* python_name = "ConvergenceStatistics";
    static PyTypeObject* create_type();

    // Held by value, so no two Python objects share an accumulator.
    ConvergenceStatistics inner;
};

PyObject* convergence_table_entry(PyObject* module);

}  // namespace orvane::py
