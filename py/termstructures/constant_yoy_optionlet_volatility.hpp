// The Python ConstantYoYOptionletVolatility (submodule `termstructures`): a
// flat year-on-year optionlet volatility whose reference date follows the
// evaluation date of its Settings. The year-on-year cap/floor engines and
// coupon pricers take handles on its one core surface, never a copy.
#pragma once

#include <Python.h>

#include <memory>

#include "core/patterns/handle.hpp"
#include "core/termstructures/volatility/inflation/constant_yoy_optionlet_volatility.hpp"
#include "core/termstructures/volatility/inflation/yoy_optionlet_volatility_surface.hpp"

namespace orvane::py {

struct PyConstantYoYOptionletVolatility {
    static constexpr const char* python_module = "orvane.termstructures";
    static constexpr const char* python_name = "ConstantYoYOptionletVolatility";
    static PyTypeObject* create_type();

    std::shared_ptr<ConstantYoYOptionletVolatility> inner;

    // A new handle on this object's core surface: every engine and pricer
    // built on one Python surface reads the same quote and dates.
    [[nodiscard]] Handle<YoYOptionletVolatilitySurface> handle() const {
        return Handle<YoYOptionletVolatilitySurface>(inner);
    }
};

}  // namespace orvane::py
