// The Python HullWhite model and SwaptionHelper (submodule `models`).
//
// HullWhite holds the shared core model: every engine built on the object
// (tree cap/floor, tree and Jamshidian swaption engines, the engines a
// calibration installs) shares it and sees fitted parameters at once.
#pragma once

#include <Python.h>

#include <memory>

#include "core/models/shortrate/calibrationhelpers/swaption_helper.hpp"
#include "core/models/shortrate/hull_white.hpp"
#include "core/patterns/cell.hpp"

namespace orvane::py {

struct PyHullWhite {
    static constexpr const char* python_module = "orvane.models";
    static constexpr const char* python_name = "HullWhite";
    static PyTypeObject* create_type();

    std::shared_ptr<Cell<HullWhite>> model;
};

struct PySwaptionHelper {
    static constexpr const char* python_module = "orvane.models";
    static constexpr const char* python_name = "SwaptionHelper";
    static PyTypeObject* create_type();

    // Shared with the calibrations that install engines on it.
    std::shared_ptr<SwaptionHelper> inner;
};

// The docstring of a calibration helper's calibration_error($self), shared by
// every Black-quoted helper class (the swaption and Heston model helpers).
extern const char* const HELPER_CALIBRATION_ERROR_DOC;

}  // namespace orvane::py
