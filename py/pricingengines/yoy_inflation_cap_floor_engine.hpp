// The Python YoYInflationCapFloorEngine (submodule `pricingengines`): one
// shared core engine, built only by the static makers black, unit_displaced
// and bachelier, and installed (never copied) on every year-on-year
// cap/floor it is given to.
#pragma once

#include <Python.h>

#include <memory>

#include "core/pricingengines/inflation/yoy_inflation_cap_floor_engine.hpp"

namespace orvane::py {

struct PyYoYInflationCapFloorEngine {
    static constexpr const char* python_module = "orvane.pricingengines";
    static constexpr const char* python_name = "YoYInflationCapFloorEngine";
    static PyTypeObject* create_type();

    std::shared_ptr<YoYInflationCapFloorEngine> engine;
};

}  // namespace orvane::py
