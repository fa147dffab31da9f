// The Python optionlet (caplet) volatility structures (submodule
// `termstructures`): the query base OptionletVolatilityStructure, the flat
// ConstantOptionletVolatility and OptionletSmileSection, the snapshot of one
// expiry's smile that the base hands out. The cap/floor engines and the
// Black IBOR coupon pricer take the handle; the moving forms also carry the
// record of how their reference date moves.
#pragma once

#include <Python.h>

#include <memory>

#include "core/patterns/handle.hpp"
#include "core/termstructures/volatility/optionlet/optionlet_volatility_structure.hpp"
#include "core/termstructures/volatility/smile_section.hpp"
#include "py/termstructures/moving_optionlet_reference.hpp"

namespace orvane::py {

// Holds one handle, linked at construction and never relinked; engines and
// pricers take their own copy of it.
struct PyOptionletVolatilityStructure {
    static constexpr const char* python_module = "orvane.termstructures";
    static constexpr const char* python_name = "OptionletVolatilityStructure";
    static PyTypeObject* create_type();

    Handle<OptionletVolatilityStructure> handle;
    // Present only on ConstantOptionletVolatility.moving and
    // moving_with_quote: read by the coupon pricer and the bond guards.
    std::shared_ptr<const MovingOptionletReference> moving_metadata;
};

struct PyConstantOptionletVolatility : PyOptionletVolatilityStructure {
    using bound_base = PyOptionletVolatilityStructure;
    static constexpr const char* python_name = "ConstantOptionletVolatility";
    static PyTypeObject* create_type();
};

struct PyOptionletSmileSection {
    static constexpr const char* python_module = "orvane.termstructures";
    static constexpr const char* python_name = "OptionletSmileSection";
    static PyTypeObject* create_type();

    std::shared_ptr<SmileSection> section;
};

}  // namespace orvane::py
