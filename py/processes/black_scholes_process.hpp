// The Python BlackScholesProcess (submodule `processes`): one shared core
// generalized Black-Scholes process for the life of the object, built from
// numbers (private spot quote, flat curves and constant volatility) or from
// the caller's curve objects (shared and followed).
#pragma once

#include <Python.h>

#include <memory>

#include "core/processes/black_scholes_process.hpp"

namespace orvane::py {

struct PyBlackScholesProcess {
    static constexpr const char* python_module = "orvane.processes";
    static constexpr const char* python_name = "BlackScholesProcess";
    static PyTypeObject* create_type();

    // Engines built on the object share this very process.
    std::shared_ptr<GeneralizedBlackScholesProcess> inner;
};

}  // namespace orvane::py
