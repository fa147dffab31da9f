// The Python bootstrapped yield curves (submodule `termstructures`): the
// string-dispatch PiecewiseYieldCurve and the six named classes, each fixing
// one convention and interpolation. All are YieldTermStructure subclasses; the
// named ones also keep the concrete core curve, for data() and dates().
#pragma once

#include <Python.h>

#include <memory>
#include <variant>

#include "core/termstructures/yield/piecewise_yield_curve.hpp"
#include "py/termstructures/yield_term_structure.hpp"

namespace orvane::py {

struct PyPiecewiseYieldCurve : PyYieldTermStructure {
    using bound_base = PyYieldTermStructure;
    static constexpr const char* python_name = "PiecewiseYieldCurve";
    static PyTypeObject* create_type();
    // the callables of a global bootstrap, kept for its strategy
    HeldObjectsOwner held;
};

// A named class: the handle (in the base) and the same curve, typed.
template <class Curve>
struct PyNamedPiecewiseCurve : PyYieldTermStructure {
    using bound_base = PyYieldTermStructure;
    std::shared_ptr<Curve> curve;
};

struct PyPiecewiseLogLinearDiscount : PyNamedPiecewiseCurve<PiecewiseYieldCurve<Discount, LogLinear>> {
    static constexpr const char* python_name = "PiecewiseLogLinearDiscount";
    static PyTypeObject* create_type();
};

struct PyPiecewiseLinearZero : PyNamedPiecewiseCurve<PiecewiseYieldCurve<ZeroYield, Linear>> {
    static constexpr const char* python_name = "PiecewiseLinearZero";
    static PyTypeObject* create_type();
};

struct PyPiecewiseCubicZero : PyNamedPiecewiseCurve<PiecewiseYieldCurve<ZeroYield, Cubic>> {
    static constexpr const char* python_name = "PiecewiseCubicZero";
    static PyTypeObject* create_type();
};

struct PyPiecewiseLinearForward : PyNamedPiecewiseCurve<PiecewiseYieldCurve<ForwardRate, Linear>> {
    static constexpr const char* python_name = "PiecewiseLinearForward";
    static PyTypeObject* create_type();
};

struct PyPiecewiseFlatForward : PyNamedPiecewiseCurve<PiecewiseYieldCurve<ForwardRate, BackwardFlat>> {
    static constexpr const char* python_name = "PiecewiseFlatForward";
    static PyTypeObject* create_type();
};

// The convex-monotone curve, bootstrapped iteratively or locally.
using ConvexMonotoneCurve = std::variant<std::shared_ptr<PiecewiseYieldCurve<ForwardRate, ConvexMonotone>>,
                                         std::shared_ptr<PiecewiseYieldCurve<ForwardRate, ConvexMonotone, LocalBootstrap>>>;

struct PyPiecewiseConvexMonotoneForward : PyYieldTermStructure {
    using bound_base = PyYieldTermStructure;
    static constexpr const char* python_name = "PiecewiseConvexMonotoneForward";
    static PyTypeObject* create_type();
    ConvexMonotoneCurve curve;
};

}  // namespace orvane::py
