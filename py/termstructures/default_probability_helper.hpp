// The Python credit bootstrap helpers (submodule `termstructures`): the
// DefaultProbabilityHelper base and the CDS helpers SpreadCdsHelper and
// UpfrontCdsHelper, and the helper-list argument of the piecewise credit
// curves.
#pragma once

#include <Python.h>

#include <memory>
#include <vector>

#include "core/termstructures/credit/default_probability_helper.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// Holds one core helper. Concrete helpers are bound subclasses that only
// construct it; curves take the core helpers from a list of these.
struct PyDefaultProbabilityHelper {
    static constexpr const char* python_module = "orvane.termstructures";
    static constexpr const char* python_name = "DefaultProbabilityHelper";
    static PyTypeObject* create_type();

    std::shared_ptr<DefaultProbabilityHelper> inner;
};

struct PySpreadCdsHelper : PyDefaultProbabilityHelper {
    using bound_base = PyDefaultProbabilityHelper;
    static constexpr const char* python_name = "SpreadCdsHelper";
    static PyTypeObject* create_type();
};

struct PyUpfrontCdsHelper : PyDefaultProbabilityHelper {
    using bound_base = PyDefaultProbabilityHelper;
    static constexpr const char* python_name = "UpfrontCdsHelper";
    static PyTypeObject* create_type();
};

// A `DefaultProbabilityHelper` argument (any helper class), as a shared
// reference to its core helper; a sequence of them converts element by
// element.
struct CreditHelperArg {
    std::shared_ptr<DefaultProbabilityHelper> helper;
};

template <>
struct Arg<CreditHelperArg> {
    static CreditHelperArg load(PyObject* o, const char* arg) {
        return CreditHelperArg{Ref<PyDefaultProbabilityHelper>::acquire(o, arg)->inner};
    }
};

// The core helpers of a helper-list argument, in order.
std::vector<std::shared_ptr<DefaultProbabilityHelper>> core_helpers(std::vector<CreditHelperArg>& helpers);

}  // namespace orvane::py
