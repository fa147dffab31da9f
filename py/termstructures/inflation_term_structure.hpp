// The Python inflation curve bases (submodule `termstructures`):
// ZeroInflationTermStructure and YoYInflationTermStructure. Every inflation
// curve class is a bound subclass of one of them; the indexes link to them.
#pragma once

#include <Python.h>

#include "core/patterns/handle.hpp"
#include "core/termstructures/inflation/inflation_term_structure.hpp"

namespace orvane::py {

// Holds one handle, strongly linked to the core curve and never relinked.
// Concrete curves are bound subclasses that only construct it; every query
// is the base's and reads the core curve through the handle.
struct PyZeroInflationTermStructure {
    static constexpr const char* python_module = "orvane.termstructures";
    static constexpr const char* python_name = "ZeroInflationTermStructure";
    static PyTypeObject* create_type();

    Handle<ZeroInflationTermStructure> handle;
};

struct PyYoYInflationTermStructure {
    static constexpr const char* python_module = "orvane.termstructures";
    static constexpr const char* python_name = "YoYInflationTermStructure";
    static PyTypeObject* create_type();

    Handle<YoYInflationTermStructure> handle;
};

}  // namespace orvane::py
