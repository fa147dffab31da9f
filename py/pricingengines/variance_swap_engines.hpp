// The Python variance-swap engines (submodule `pricingengines`):
// ReplicatingVarianceSwapEngine (a strike strip of calls and puts) and
// MCVarianceSwapEngine (simulated integrated diffusion variance), both on a
// Black-Scholes process they share. Each holds the one core engine it built.
#pragma once

#include <Python.h>

#include <memory>

#include "core/pricingengines/forward/mc_variance_swap_engine.hpp"
#include "core/pricingengines/forward/replicating_variance_swap_engine.hpp"

namespace orvane::py {

struct PyReplicatingVarianceSwapEngine {
    static constexpr const char* python_module = "orvane.pricingengines";
    static constexpr const char* python_name = "ReplicatingVarianceSwapEngine";
    static PyTypeObject* create_type();

    std::shared_ptr<ReplicatingVarianceSwapEngine> engine;
};

struct PyMCVarianceSwapEngine {
    static constexpr const char* python_module = "orvane.pricingengines";
    static constexpr const char* python_name = "MCVarianceSwapEngine";
    static PyTypeObject* create_type();

    std::shared_ptr<MCVarianceSwapEngine> engine;
};

}  // namespace orvane::py
