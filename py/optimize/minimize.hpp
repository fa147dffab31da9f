// The `optimize` submodule: minimize, the OptimizeResult class and the Status
// enumeration, plus the option helpers that the Python global calibration
// classes share with minimize.
#pragma once

#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "optimize/outcome.hpp"
#include "py/toolkit/enums.hpp"

namespace orvane::py {

// Why a run stopped; the values are the library's Termination values.
enum class PyStatus : std::uint8_t {
    ConvergedXTol = 0,
    ConvergedFTol = 1,
    ConvergedGTol = 2,
    MaxIterations = 3,
    MaxEvaluations = 4,
    Cancelled = 5,
    Nonfinite = 6,
    LineSearchFailed = 7,
    Infeasible = 8,
};

template <>
struct EnumTraits<PyStatus> {
    static const EnumDef def;
};

// The outcome of a run: a library Minimize without its multipliers.
struct PyOptimizeResult {
    static constexpr const char* python_module = "orvane.optimize";
    static constexpr const char* python_name = "OptimizeResult";
    // Immutable after creation: any thread may read it.
    static constexpr bool unsendable = false;
    static PyTypeObject* create_type();
    // A new OptimizeResult (new reference) copied from a library result; the
    // multipliers are dropped. Throws on failure.
    static PyObject* from_core(const opt::Minimize& result);

    std::vector<double> x;
    double fun;
    std::size_t nit;
    std::size_t nfev;
    std::size_t njev;
    opt::Termination termination;
    bool success;
    std::string message;
};

// Raises ValueError "option {name} must be an integer, not bool" when the
// value's type is exactly bool.
void reject_global_bool(PyObject* value, std::string_view name);
// A seed option: refuses a bool, then converts to an unsigned 64-bit integer
// (OverflowError for a negative or wider value, TypeError for a non-integer).
std::uint64_t strict_global_seed(PyObject* value);

// Registry maker of the module function minimize (new reference, or null
// with a Python error set).
PyObject* minimize_entry(PyObject* module);

}  // namespace orvane::py
