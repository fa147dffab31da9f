// The Python FlatHazardRate (submodule `termstructures`): one hazard rate for
// every maturity, on a pinned or a moving reference date, with optional
// survival jumps.
#pragma once

#include <Python.h>

#include "py/termstructures/default_probability_term_structure.hpp"

namespace orvane::py {

// Adds only its six constructors to the base: everything lives in the core
// curve behind the base's handle.
struct PyFlatHazardRate : PyDefaultProbabilityTermStructure {
    using bound_base = PyDefaultProbabilityTermStructure;
    static constexpr const char* python_name = "FlatHazardRate";
    static PyTypeObject* create_type();
};

}  // namespace orvane::py
