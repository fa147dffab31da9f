// The Python Settings (package root): the evaluation context that every
// index, curve, helper, instrument and engine binding takes.
#pragma once

#include <Python.h>

#include <memory>

#include "core/settings.hpp"

namespace orvane::py {

struct PySettings {
    static constexpr const char* python_module = "orvane";
    static constexpr const char* python_name = "Settings";
    static PyTypeObject* create_type();

    // Bindings taking a `settings` argument keep a further reference to this
    // same core object.
    std::shared_ptr<Settings> inner;
};

}  // namespace orvane::py
