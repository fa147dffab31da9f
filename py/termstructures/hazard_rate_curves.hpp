// The Python hazard-rate node curves (submodule `termstructures`):
// InterpolatedHazardRateCurve on given nodes and PiecewiseDefaultCurve
// bootstrapped from CDS helpers, both backward-flat in the hazard rate.
#pragma once

#include <Python.h>

#include <memory>

#include "core/termstructures/credit/interpolated_hazard_rate_curve.hpp"
#include "core/termstructures/credit/piecewise_default_curve.hpp"
#include "py/termstructures/default_probability_term_structure.hpp"

namespace orvane::py {

// The base's handle and a typed reference to the same core curve, through
// which the node accessors read.
struct PyInterpolatedHazardRateCurve : PyDefaultProbabilityTermStructure {
    using bound_base = PyDefaultProbabilityTermStructure;
    static constexpr const char* python_name = "InterpolatedHazardRateCurve";
    static PyTypeObject* create_type();

    std::shared_ptr<InterpolatedHazardRateCurve<BackwardFlat>> curve;
};

struct PyPiecewiseDefaultCurve : PyDefaultProbabilityTermStructure {
    using bound_base = PyDefaultProbabilityTermStructure;
    static constexpr const char* python_name = "PiecewiseDefaultCurve";
    static PyTypeObject* create_type();

    std::shared_ptr<PiecewiseDefaultCurve<HazardRate, BackwardFlat>> curve;
};

}  // namespace orvane::py
