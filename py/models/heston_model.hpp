// The Python HestonModel (submodule `models`): the five-parameter Heston
// model seeded from a HestonProcess, and its three calibrations (analytic,
// COS and exponentially fitted engines).
//
// It holds the one shared core model: every engine built on the object (the
// calibrations' engines, CosHestonEngine, ExponentialFittingHestonEngine,
// VanillaOption.set_heston_engine) shares it and sees fitted parameters at once.
#pragma once

#include <Python.h>

#include <memory>

#include "core/models/equity/heston_model.hpp"
#include "core/patterns/cell.hpp"

namespace orvane::py {

struct PyHestonModel {
    static constexpr const char* python_module = "orvane.models";
    static constexpr const char* python_name = "HestonModel";
    static PyTypeObject* create_type();

    std::shared_ptr<Cell<HestonModel>> model;
};

}  // namespace orvane::py
