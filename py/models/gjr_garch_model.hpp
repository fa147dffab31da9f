// The Python GJRGARCHModel (submodule `models`): the six-parameter GJR-GARCH
// model on the market of the process it was seeded from. The core model
// replaces its FullTruncation process on every parameter change; engines
// built on the object share the core model and follow it.
#pragma once

#include <Python.h>

#include <memory>

#include "core/models/equity/gjr_garch_model.hpp"
#include "core/patterns/cell.hpp"

namespace orvane::py {

struct PyGJRGARCHModel {
    static constexpr const char* python_module = "orvane.models";
    static constexpr const char* python_name = "GJRGARCHModel";
    static PyTypeObject* create_type();

    std::shared_ptr<Cell<GjrGarchModel>> model;
};

}  // namespace orvane::py
