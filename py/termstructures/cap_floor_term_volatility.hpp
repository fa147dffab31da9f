// The Python cap/floor term volatilities (submodule `termstructures`): the
// market quotes of whole caps by length (and strike), CapFloorTermVolSurface
// and the at-the-money CapFloorTermVolCurve. Neither is a caplet surface:
// they are the inputs of the optionlet strippers, which share the core
// objects.
#pragma once

#include <Python.h>

#include <memory>

#include "core/termstructures/volatility/capfloor/cap_floor_term_vol_curve.hpp"
#include "core/termstructures/volatility/capfloor/cap_floor_term_vol_surface.hpp"

namespace orvane::py {

struct PyCapFloorTermVolSurface {
    static constexpr const char* python_module = "orvane.termstructures";
    static constexpr const char* python_name = "CapFloorTermVolSurface";
    static PyTypeObject* create_type();

    std::shared_ptr<CapFloorTermVolSurface> inner;
};

struct PyCapFloorTermVolCurve {
    static constexpr const char* python_module = "orvane.termstructures";
    static constexpr const char* python_name = "CapFloorTermVolCurve";
    static PyTypeObject* create_type();

    std::shared_ptr<CapFloorTermVolCurve> inner;
};

}  // namespace orvane::py
