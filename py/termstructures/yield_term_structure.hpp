// The Python YieldTermStructure (submodule `termstructures`): the base of
// every Python yield curve, and the curve arguments of every binding that
// takes one.
#pragma once

#include <Python.h>

#include "core/patterns/handle.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// Holds one curve handle (link and retained owner). Concrete curves are bound
// subclasses that only construct it.
struct PyYieldTermStructure {
    static constexpr const char* python_module = "orvane.termstructures";
    static constexpr const char* python_name = "YieldTermStructure";
    static PyTypeObject* create_type();

    Handle<YieldTermStructure> handle;
};

// A `YieldTermStructure` argument (any curve class): a clone of the curve's
// handle, sharing its link and owner, so the taker sees every later change
// of that curve (extrapolation flag included).
struct CurveArg {
    Handle<YieldTermStructure> handle;
};
// A `YieldTermStructure` or None: None gives a new empty handle.
struct OptionalCurveArg {
    Handle<YieldTermStructure> handle;
};

template <>
struct Arg<CurveArg> {
    static CurveArg load(PyObject* o, const char* arg) {
        return CurveArg{Ref<PyYieldTermStructure>::acquire(o, arg)->handle};
    }
};
template <>
struct Arg<OptionalCurveArg> {
    static OptionalCurveArg load(PyObject* o, const char* arg) {
        if (o == Py_None) return OptionalCurveArg{Handle<YieldTermStructure>::empty()};
        return OptionalCurveArg{Ref<PyYieldTermStructure>::acquire(o, arg)->handle};
    }
};

}  // namespace orvane::py
