// The Python VarianceSwap (submodule `instruments`): a spot-start contract on
// annualized variance, valued lazily by a replicating or a Monte Carlo
// variance-swap engine.
#pragma once

#include <Python.h>

#include <memory>

#include "core/instruments/variance_swap.hpp"

namespace orvane::py {

// The term getters, is_calculated() and is_expired() take the object shared;
// every other method exclusively.
struct PyVarianceSwap {
    static constexpr const char* python_module = "orvane.instruments";
    static constexpr const char* python_name = "VarianceSwap";
    static PyTypeObject* create_type();

    std::shared_ptr<VarianceSwap> inner;
};

}  // namespace orvane::py
