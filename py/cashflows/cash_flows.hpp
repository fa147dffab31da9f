// The leg functions of the submodule `cashflows`: npv, npv_at_z_spread and
// z_spread value a Leg on a Python yield curve under an explicit Settings.
// A guarded leg (one handed out by a floating-rate bond) re-checks the dates
// of every surviving flow before the core values it.
#pragma once

#include <Python.h>

namespace orvane::py {

PyObject* npv_entry(PyObject* module);
PyObject* npv_at_z_spread_entry(PyObject* module);
PyObject* z_spread_entry(PyObject* module);

}  // namespace orvane::py
