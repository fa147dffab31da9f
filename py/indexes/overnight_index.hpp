// The Python overnight indexes (submodule `indexes`): the base
// OvernightIndex and its families Estr, Eonia and Sofr. Every binding that
// takes an overnight index takes `const PyOvernightIndex&`.
#pragma once

#include <Python.h>

#include <memory>

#include "core/indexes/overnight_index.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

struct PyOvernightIndex {
    static constexpr const char* python_module = "orvane.indexes";
    static constexpr const char* python_name = "OvernightIndex";
    static PyTypeObject* create_type();

    std::shared_ptr<OvernightIndex> inner;
};

// Estr and Eonia keep a second reference to the same core index, through
// which their own methods read; Sofr adds nothing.
struct PyEstr : PyOvernightIndex {
    using bound_base = PyOvernightIndex;
    static constexpr const char* python_name = "Estr";
    static PyTypeObject* create_type();
    std::shared_ptr<OvernightIndex> own;
};

struct PyEonia : PyOvernightIndex {
    using bound_base = PyOvernightIndex;
    static constexpr const char* python_name = "Eonia";
    static PyTypeObject* create_type();
    std::shared_ptr<OvernightIndex> own;
};

struct PySofr : PyOvernightIndex {
    using bound_base = PyOvernightIndex;
    static constexpr const char* python_name = "Sofr";
    static PyTypeObject* create_type();
};

}  // namespace orvane::py
