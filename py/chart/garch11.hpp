// The chart submodule's GARCH(1,1) functions (registry makers) and their
// result classes.
#pragma once

#include <Python.h>

#include "core/chart/garch11.hpp"

namespace orvane::py {

// Holds the core record by value in `inner`, so each Python result object owns its data for as
// long as Python keeps the object.
struct PyGarch11Result {
    static constexpr const char* python_module = "orvane.chart";
    static constexpr const char* python_name = "Garch11Result";
    static constexpr bool unsendable = false;
    static PyTypeObject* create_type();

    chart::Garch11Result inner;
};

struct PyGarch11FitResult {
    static constexpr const char* python_module = "orvane.chart";
    static constexpr const char* python_name = "Garch11FitResult";
    static constexpr bool unsendable = false;
    static PyTypeObject* create_type();

    chart::Garch11FitResult inner;
};

// These share one signature, so a registry can hold them as function pointers of a single type.
PyObject* garch11_filter_entry(PyObject*);
PyObject* garch11_forecast_entry(PyObject*);
PyObject* garch11_fit_entry(PyObject*);

}  // namespace orvane::py
