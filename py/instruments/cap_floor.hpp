// The Python CapFloor (submodule `instruments`): a cap, floor or collar
// over IBOR coupons (the market builder or a caller-built IborLeg) or over a
// compounded overnight schedule, valued lazily by a Black, Bachelier or tree
// engine shared with other instruments.
#pragma once

#include <Python.h>

#include <memory>

#include "core/instruments/cap_floor.hpp"

namespace orvane::py {

// Valuation and engine setters take the Python object exclusively.
struct PyCapFloor {
    static constexpr const char* python_module = "orvane.instruments";
    static constexpr const char* python_name = "CapFloor";
    static PyTypeObject* create_type();

    std::shared_ptr<CapFloor> inner;
};

}  // namespace orvane::py
