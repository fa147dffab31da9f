// The Python BMA swap (submodule `instruments`): an IBOR leg (leg 0), scaled
// by a fraction and shifted by a spread, against averaged BMA coupons (leg 1).
#pragma once

#include <Python.h>

#include <memory>

#include "core/instruments/bma_swap.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// Owns its core swap; valuation methods take the object exclusively.
struct PyBMASwap {
    static constexpr const char* python_module = "orvane.instruments";
    static constexpr const char* python_name = "BMASwap";
    static PyTypeObject* create_type();

    std::shared_ptr<BMASwap> inner;
};

}  // namespace orvane::py
