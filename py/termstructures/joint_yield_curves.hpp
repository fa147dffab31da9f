// The Python IborIborBasisSwapRateHelper, a RateHelper on the quoted spread
// between two IBOR indexes that also keeps its construction inputs as a
// template, and JointYieldCurves, which fits the forwarding curves of the two
// indexes together (submodule `termstructures`).
#pragma once

#include <Python.h>

#include "core/termstructures/yield/ibor_ibor_basis_swap_rate_helper.hpp"
#include "core/termstructures/yield/joint_yield_curves.hpp"
#include "py/termstructures/rate_helper.hpp"

namespace orvane::py {

// The RateHelper part holds the core helper built at construction; the
// template shares its quote handle, indexes and discount handle.
struct PyIborIborBasisSwapRateHelper : PyRateHelper {
    using bound_base = PyRateHelper;
    static constexpr const char* python_name = "IborIborBasisSwapRateHelper";
    static PyTypeObject* create_type();

    PyIborIborBasisSwapRateHelper(std::shared_ptr<RateHelper> helper, BasisSwapHelperConfig config)
        : PyRateHelper{std::move(helper)}, config(std::move(config)) {}
    BasisSwapHelperConfig config;
};

struct PyJointYieldCurves {
    static constexpr const char* python_module = "orvane.termstructures";
    static constexpr const char* python_name = "JointYieldCurves";
    static PyTypeObject* create_type();

    JointYieldCurves inner;
};

}  // namespace orvane::py
