// The package-level simulators (registry makers): seeded Gaussian draws and
// GBM, Heston, Ornstein-Uhlenbeck, Merton and GJR-GARCH paths as NumPy arrays.
//
// Each converts its arguments, runs its own checks and the kernel's length
// rule in its fixed order, applies the output budget (output_budget.hpp),
// then lets its core kernel write straight into the result array.
#pragma once

#include <Python.h>

namespace orvane::py {

PyObject* gaussian_draws_entry(PyObject*);
PyObject* simulate_gbm_entry(PyObject*);
PyObject* simulate_heston_entry(PyObject*);
PyObject* simulate_ou_entry(PyObject*);
PyObject* simulate_merton_entry(PyObject*);
PyObject* simulate_gjr_entry(PyObject*);

}  // namespace orvane::py
