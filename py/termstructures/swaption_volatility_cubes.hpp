// The Python swaption volatility cubes (submodule `termstructures`):
// InterpolatedSwaptionVolatilityCube and SabrSwaptionVolatilityCube. Both are
// SwaptionVolatilityStructure subclasses: the inherited queries and the
// swaption engines reach the cube through the base's handle, and
// atm_strike_from_tenor through a second reference to the concrete cube.
#pragma once

#include <Python.h>

#include <memory>

#include "core/termstructures/volatility/swaption/interpolated_swaption_volatility_cube.hpp"
#include "core/termstructures/volatility/swaption/sabrvolcube/sabr_swaption_volatility_cube.hpp"
#include "py/termstructures/swaption_volatility.hpp"

namespace orvane::py {

struct PyInterpolatedSwaptionVolatilityCube : PySwaptionVolatilityStructure {
    using bound_base = PySwaptionVolatilityStructure;
    static constexpr const char* python_name = "InterpolatedSwaptionVolatilityCube";
    static PyTypeObject* create_type();

    std::shared_ptr<InterpolatedSwaptionVolatilityCube> cube;
};

struct PySabrSwaptionVolatilityCube : PySwaptionVolatilityStructure {
    using bound_base = PySwaptionVolatilityStructure;
    static constexpr const char* python_name = "SabrSwaptionVolatilityCube";
    static PyTypeObject* create_type();

    std::shared_ptr<SabrSwaptionVolatilityCube> cube;
};

}  // namespace orvane::py
