// The Python Black and Bachelier cap/floor engines (submodule
// `pricingengines`): one shared core engine each, installed (never copied)
// on every CapFloor it is given to.
#pragma once

#include <Python.h>

#include <memory>

#include "core/pricingengines/capfloor/bachelier_cap_floor_engine.hpp"
#include "core/pricingengines/capfloor/black_cap_floor_engine.hpp"

namespace orvane::py {

struct PyBlackCapFloorEngine {
    static constexpr const char* python_module = "orvane.pricingengines";
    static constexpr const char* python_name = "BlackCapFloorEngine";
    static PyTypeObject* create_type();

    std::shared_ptr<BlackCapFloorEngine> engine;
};

struct PyBachelierCapFloorEngine {
    static constexpr const char* python_module = "orvane.pricingengines";
    static constexpr const char* python_name = "BachelierCapFloorEngine";
    static PyTypeObject* create_type();

    std::shared_ptr<BachelierCapFloorEngine> engine;
};

}  // namespace orvane::py
