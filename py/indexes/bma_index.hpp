// The Python BMA index (submodule `indexes`): the weekly municipal index.
// Every binding that takes a BMA index takes `const PyBMAIndex&` and shares
// `inner`.
#pragma once

#include <Python.h>

#include <memory>

#include "core/indexes/bma_index.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

struct PyBMAIndex {
    static constexpr const char* python_module = "orvane.indexes";
    static constexpr const char* python_name = "BMAIndex";
    static PyTypeObject* create_type();

    std::shared_ptr<BMAIndex> inner;
};

}  // namespace orvane::py
