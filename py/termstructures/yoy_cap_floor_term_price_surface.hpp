// The Python YoYCapFloorTermPriceSurface (submodule `termstructures`): a
// quoted grid of year-on-year cap and floor prices over strike and maturity,
// whose reference date follows the evaluation date of its Settings. The
// K-interpolated optionlet surface strips its one core surface, never a copy.
#pragma once

#include <Python.h>

#include <memory>

#include "core/termstructures/inflation/interpolated_yoy_cap_floor_term_price_surface.hpp"

namespace orvane::py {

struct PyYoYCapFloorTermPriceSurface {
    static constexpr const char* python_module = "orvane.termstructures";
    static constexpr const char* python_name = "YoYCapFloorTermPriceSurface";
    static PyTypeObject* create_type();

    std::shared_ptr<InterpolatedYoYCapFloorTermPriceSurface> inner;
};

}  // namespace orvane::py
