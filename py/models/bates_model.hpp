// The Python BatesModel (submodule `models`): the eight-parameter Bates model
// seeded from a BatesProcess, calibrated to HestonModelHelper instruments.
// It holds the one shared core model; BatesEngine objects and the engines of
// its calibrations share it and see set_params and fitted values at once.
#pragma once

#include <Python.h>

#include <memory>

#include "core/models/equity/bates_model.hpp"
#include "core/patterns/cell.hpp"

namespace orvane::py {

struct PyBatesModel {
    static constexpr const char* python_module = "orvane.models";
    static constexpr const char* python_name = "BatesModel";
    static PyTypeObject* create_type();

    std::shared_ptr<Cell<BatesModel>> model;
};

}  // namespace orvane::py
