// The Python HestonProcess (submodule `processes`): the square-root
// stochastic-variance process on a private spot quote and flat curves, built
// from numbers and never changed. Holds one shared core process for life;
// models and engines share it.
#pragma once

#include <Python.h>

#include <memory>

#include "core/processes/heston_process.hpp"

namespace orvane::py {

struct PyHestonProcess {
    static constexpr const char* python_module = "orvane.processes";
    static constexpr const char* python_name = "HestonProcess";
    static PyTypeObject* create_type();

    std::shared_ptr<HestonProcess> inner;
};

}  // namespace orvane::py
