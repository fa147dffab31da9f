// The Python GJRGARCHProcess (submodule `processes`): the diffusion
// approximation of a GJR-GARCH(1,1) variance on the caller's spot quote and
// curves, shared and followed. Holds one shared core process for life; the
// GJR-GARCH model and engines share it.
#pragma once

#include <Python.h>

#include <memory>

#include "core/processes/gjr_garch_process.hpp"

namespace orvane::py {

struct PyGJRGARCHProcess {
    static constexpr const char* python_module = "orvane.processes";
    static constexpr const char* python_name = "GJRGARCHProcess";
    static PyTypeObject* create_type();

    std::shared_ptr<GjrGarchProcess> inner;
};

}  // namespace orvane::py
