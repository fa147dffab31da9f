// The Python default-density curves (submodule `termstructures`):
// InterpolatedDefaultDensityCurve on given nodes and
// PiecewiseDefaultDensityCurve bootstrapped from CDS helpers, each with
// backward-flat or linear interpolation of the density.
#pragma once

#include <Python.h>

#include <memory>
#include <variant>
#include <vector>

#include "core/termstructures/credit/interpolated_default_density_curve.hpp"
#include "core/termstructures/credit/piecewise_default_curve.hpp"
#include "py/termstructures/default_probability_term_structure.hpp"

namespace orvane::py {

// The base's handle and copies of the nodes as built; the curve is immutable.
struct PyInterpolatedDefaultDensityCurve : PyDefaultProbabilityTermStructure {
    using bound_base = PyDefaultProbabilityTermStructure;
    static constexpr const char* python_name = "InterpolatedDefaultDensityCurve";
    static PyTypeObject* create_type();

    std::vector<Date> dates;
    std::vector<double> times;
    std::vector<double> densities;
};

// The concrete bootstrapped curve of the chosen interpolation.
using DensityBootstrap = std::variant<std::shared_ptr<PiecewiseDefaultCurve<DefaultDensity, BackwardFlat>>,
                                      std::shared_ptr<PiecewiseDefaultCurve<DefaultDensity, Linear>>>;

struct PyPiecewiseDefaultDensityCurve : PyDefaultProbabilityTermStructure {
    using bound_base = PyDefaultProbabilityTermStructure;
    static constexpr const char* python_name = "PiecewiseDefaultDensityCurve";
    static PyTypeObject* create_type();

    DensityBootstrap curve;
};

}  // namespace orvane::py
