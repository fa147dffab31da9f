// The Python DefaultProbabilityTermStructure (submodule `termstructures`):
// the base of every Python credit curve, and the curve argument of the CDS
// engines.
#pragma once

#include <Python.h>

#include <span>
#include <utility>
#include <vector>

#include "core/patterns/handle.hpp"
#include "core/termstructures/credit/default_probability_term_structure.hpp"

namespace orvane::py {

// Holds one handle, strongly linked to the core curve and never relinked.
// Concrete curves are bound subclasses that only construct it; queries are
// the base's and serve every subclass.
struct PyDefaultProbabilityTermStructure {
    static constexpr const char* python_module = "orvane.termstructures";
    static constexpr const char* python_name = "DefaultProbabilityTermStructure";
    static PyTypeObject* create_type();

    Handle<DefaultProbabilityTermStructure> handle;
};

// The (date, value) node pairs of a node curve, over as many nodes as both
// lists have.
std::vector<std::pair<Date, double>> node_pairs(std::span<const Date> dates, std::span<const double> values);

}  // namespace orvane::py
