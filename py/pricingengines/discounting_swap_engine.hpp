// The Python DiscountingSwapEngine (submodule `pricingengines`): the engine
// the inflation swaps take in set_engine and price.
#pragma once

#include <Python.h>

#include <memory>

#include "core/pricingengines/swap/discounting_swap_engine.hpp"

namespace orvane::py {

// One shared core engine, installed on every swap given this object.
struct PyDiscountingSwapEngine {
    static constexpr const char* python_module = "orvane.pricingengines";
    static constexpr const char* python_name = "DiscountingSwapEngine";
    static PyTypeObject* create_type();

    std::shared_ptr<DiscountingSwapEngine> engine;
};

}  // namespace orvane::py
