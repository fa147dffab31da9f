// The Python yield curves built from explicit inputs (submodule
// `termstructures`): FlatForward, ZeroCurve, DiscountCurve, ForwardCurve.
// Each only constructs a YieldTermStructure; the queries are the base's.
#pragma once

#include <Python.h>

#include "py/termstructures/yield_term_structure.hpp"

namespace orvane::py {

struct PyFlatForward : PyYieldTermStructure {
    using bound_base = PyYieldTermStructure;
    static constexpr const char* python_name = "FlatForward";
    static PyTypeObject* create_type();
};

struct PyZeroCurve : PyYieldTermStructure {
    using bound_base = PyYieldTermStructure;
    static constexpr const char* python_name = "ZeroCurve";
    static PyTypeObject* create_type();
};

struct PyDiscountCurve : PyYieldTermStructure {
    using bound_base = PyYieldTermStructure;
    static constexpr const char* python_name = "DiscountCurve";
    static PyTypeObject* create_type();
};

struct PyForwardCurve : PyYieldTermStructure {
    using bound_base = PyYieldTermStructure;
    static constexpr const char* python_name = "ForwardCurve";
    static PyTypeObject* create_type();
};

}  // namespace orvane::py
