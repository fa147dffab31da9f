// The Python Merton76Process (submodule `processes`): a Black-Scholes process
// on the caller's spot quote, curves and volatility, plus three live jump
// quotes, all shared and followed. Holds one shared core process for life;
// the jump-diffusion engine shares it.
#pragma once

#include <Python.h>

#include <memory>

#include "core/processes/merton76_process.hpp"

namespace orvane::py {

struct PyMerton76Process {
    static constexpr const char* python_module = "orvane.processes";
    static constexpr const char* python_name = "Merton76Process";
    static PyTypeObject* create_type();

    std::shared_ptr<Merton76Process> inner;
};

}  // namespace orvane::py
