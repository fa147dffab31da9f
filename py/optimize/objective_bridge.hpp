// The Python objective: the user's callables of one minimize call presented
// to the optimizer library as an objective.
//
// Every callable receives a fresh float64 array holding a copy of the point,
// so it may keep or modify it. A Python exception (or a conversion error of a
// result) sets the Python error indicator and throws ErrorAlreadySet, which
// ends the run and reaches minimize's caller unchanged; a StopIteration from
// the callback is the one exception turned into a stop request.
#pragma once

#include <Python.h>

#include <nanobind/nanobind.h>

#include <cstddef>
#include <span>
#include <vector>

#include "optimize/objective.hpp"
#include "py/toolkit/staged_array.hpp"

namespace orvane::py {

// One constraint dictionary, checked and probed by minimize.
struct PyConstraint {
    nanobind::object fun;
    nanobind::object jac;  // null: no analytic rows
    std::size_t count;     // components, fixed by the probe
    opt::ConstraintKind kind;
};

// fn(x) with a fresh float64 array holding a copy of x, made by `arrays`: a
// new reference, or throws ErrorAlreadySet with the Python error set.
PyObject* call_with_point(PyObject* fn, StagedArray& arrays, std::span<const double> x);

// A constraint function's result as a vector: a real is one component,
// otherwise a non-str sequence of reals ("constraint fun returned an empty
// vector" for an empty one). Used by minimize's probe.
std::vector<double> constraint_values(PyObject* result);

class PythonObjective {
public:
    // n is the dimension; fun is required, jac and callback may be null. The
    // callables are borrowed: the caller keeps them alive for the run.
    PythonObjective(std::size_t n, PyObject* fun, PyObject* jac, PyObject* callback,
                    std::vector<PyConstraint> constraints);

    double value(std::span<const double> x);
    bool gradient(std::span<const double> x, std::span<double> out);
    std::size_t constraint_count() const noexcept { return components_.size(); }
    opt::ConstraintKind constraint_kind(std::size_t i) const noexcept;
    double constraint(std::size_t i, std::span<const double> x);
    bool constraint_jacobian(std::size_t i, std::span<const double> x, std::span<double> out);
    opt::Flow callback(const opt::IterationReport& report);

private:
    struct Component {
        std::size_t constraint;  // index into constraints_
        std::size_t position;    // within that constraint's output
    };

    StagedArray arrays_;
    PyObject* fun_;
    PyObject* jac_;
    PyObject* callback_;
    std::vector<PyConstraint> constraints_;
    std::vector<Component> components_;
};

}  // namespace orvane::py
