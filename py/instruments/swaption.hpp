// The Python Swaption (submodule `instruments`): an option to enter a vanilla
// or overnight-indexed swap, sharing (never copying) the swap core of the
// swap object and the exercise object it was built from, valued lazily by a
// shared Black, Bachelier, tree or Jamshidian engine.
#pragma once

#include <Python.h>

#include <memory>

#include "core/instruments/swaption.hpp"

namespace orvane::py {

// Valuation and engine setters take the Python object exclusively.
struct PySwaption {
    static constexpr const char* python_module = "orvane.instruments";
    static constexpr const char* python_name = "Swaption";
    static PyTypeObject* create_type();

    std::shared_ptr<Swaption> inner;
};

}  // namespace orvane::py
