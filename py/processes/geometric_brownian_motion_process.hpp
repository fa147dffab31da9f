// The Python GeometricBrownianMotionProcess (submodule `processes`): one
// constant-coefficient GBM held by value, with its Euler moments and step.
#pragma once

#include <Python.h>

#include "core/processes/geometric_brownian_motion_process.hpp"

namespace orvane::py {

struct PyGeometricBrownianMotionProcess {
    static constexpr const char* python_module = "orvane.processes";
    static constexpr const char* python_name = "GeometricBrownianMotionProcess";
    static PyTypeObject* create_type();

    GeometricBrownianMotionProcess inner;
};

}  // namespace orvane::py
