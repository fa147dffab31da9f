// The Python KInterpolatedYoYOptionletVolatilitySurface (submodule
// `termstructures`): year-on-year optionlet volatilities stripped out of a
// YoYCapFloorTermPriceSurface, one slice per date interpolated linearly in
// strike. The stripping engine, the stripper and the relinkable handle they
// share live inside the core surface; Python never sees them.
#pragma once

#include <Python.h>

#include <memory>

#include "core/termstructures/volatility/inflation/k_interpolated_yoy_optionlet_volatility_surface.hpp"

namespace orvane::py {

struct PyKInterpolatedYoYOptionletVolatilitySurface {
    static constexpr const char* python_module = "orvane.termstructures";
    static constexpr const char* python_name = "KInterpolatedYoYOptionletVolatilitySurface";
    static PyTypeObject* create_type();

    std::shared_ptr<KInterpolatedYoYOptionletVolatilitySurface> inner;
};

}  // namespace orvane::py
