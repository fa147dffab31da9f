// The Python BatesProcess (submodule `processes`): Heston variance with
// independent lognormal jumps on the caller's spot quote and curves, shared
// and followed, checked once when it is built. Holds one shared core process
// for life; the Bates model and engines share it.
#pragma once

#include <Python.h>

#include <memory>

#include "core/processes/bates_process.hpp"

namespace orvane::py {

struct PyBatesProcess {
    static constexpr const char* python_module = "orvane.processes";
    static constexpr const char* python_name = "BatesProcess";
    static PyTypeObject* create_type();

    std::shared_ptr<BatesProcess> inner;
};

}  // namespace orvane::py
