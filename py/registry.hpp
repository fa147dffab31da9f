// The package's public surface, in registration order.
//
// Each entry makes one public object (a class or function) for its module;
// the module body adds it under its name and appends the name to __all__.
// Later bindings insert their entries at their place in these tables. The
// bindings themselves are declared with the toolkit: py/toolkit/toolkit.hpp.
#pragma once

#include <Python.h>

#include <vector>

namespace orvane::py {

struct Entry {
    const char* name;
    // Returns a new reference to the object, or nullptr with a Python error set.
    PyObject* (*make)(PyObject* module);
};

struct Submodule {
    const char* name;
    std::vector<Entry> entries;
    const char* doc = nullptr;  // the module's __doc__, where it has one
};

// Package-level functions, then Settings.
const std::vector<Entry>& root_entries();
// The fifteen submodules in creation order.
const std::vector<Submodule>& submodules();

}  // namespace orvane::py
