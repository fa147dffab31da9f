// Adding public names to a module: every name also goes to the module's __all__.
#pragma once

#include <Python.h>

namespace orvane::py {

// Sets module.name = value (borrowed) and appends name to module.__all__,
// creating the list on first use. Returns 0, or -1 with a Python error set.
int add_public(PyObject* module, const char* name, PyObject* value);

}  // namespace orvane::py
