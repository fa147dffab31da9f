// The Python TreeCapFloorEngine and CapHelper (registered in submodule
// `pricingengines`; CapHelper names "orvane.models" as its module).
//
// TreeCapFloorEngine holds one shared core engine on the core model of the
// HullWhite object it was built from; installing it (CapHelper.set_tree_engine,
// the cap/floor instrument's tree-engine setter) shares that engine.
#pragma once

#include <Python.h>

#include <memory>

#include "core/models/shortrate/calibrationhelpers/cap_helper.hpp"
#include "core/pricingengines/capfloor/tree_cap_floor_engine.hpp"

namespace orvane::py {

struct PyTreeCapFloorEngine {
    static constexpr const char* python_module = "orvane.pricingengines";
    static constexpr const char* python_name = "TreeCapFloorEngine";
    static PyTypeObject* create_type();

    std::shared_ptr<TreeCapFloorEngine> engine;
};

struct PyCapHelper {
    static constexpr const char* python_module = "orvane.models";
    static constexpr const char* python_name = "CapHelper";
    static PyTypeObject* create_type();

    // Shared with the calibrations that install engines on it.
    std::shared_ptr<CapHelper> inner;
};

}  // namespace orvane::py
