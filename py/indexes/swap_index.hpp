// The Python swap index (submodule `indexes`): an index whose fixing is the
// fair rate of a vanilla swap assembled on the fly. The swaption bindings
// read the at-the-money forward off two of these.
#pragma once

#include <Python.h>

#include <memory>

#include "core/indexes/swap_index.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// Holds only the shared core index; the Python arguments are not retained.
struct PySwapIndex {
    static constexpr const char* python_module = "orvane.indexes";
    static constexpr const char* python_name = "SwapIndex";
    static PyTypeObject* create_type();

    std::shared_ptr<SwapIndex> inner;
};

}  // namespace orvane::py
