// The Python Currency (submodule `indexes`).
#pragma once

#include <Python.h>

#include "core/indexes/currency.hpp"

namespace orvane::py {

struct PyCurrency {
    static constexpr const char* python_module = "orvane.indexes";
    static constexpr const char* python_name = "Currency";
    static PyTypeObject* create_type();

    Currency inner;  // a copy; bindings taking a Currency copy it again
};

}  // namespace orvane::py
