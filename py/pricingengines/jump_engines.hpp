// The Python jump engines (submodule `pricingengines`): BatesEngine on a
// BatesModel and JumpDiffusionEngine on a Merton76Process, each one shared
// core engine on the very core model or process of its argument.
#pragma once

#include <Python.h>

#include <memory>

#include "core/pricingengines/pricing_engine.hpp"

namespace orvane::py {

struct PyBatesEngine {
    static constexpr const char* python_module = "orvane.pricingengines";
    static constexpr const char* python_name = "BatesEngine";
    static PyTypeObject* create_type();

    // Shared by every option the engine object is attached to.
    std::shared_ptr<PricingEngine> engine;
};

struct PyJumpDiffusionEngine {
    static constexpr const char* python_module = "orvane.pricingengines";
    static constexpr const char* python_name = "JumpDiffusionEngine";
    static PyTypeObject* create_type();

    std::shared_ptr<PricingEngine> engine;
};

}  // namespace orvane::py
