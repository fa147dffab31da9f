// The Python SabrSmileSection (submodule `termstructures`): one expiry's
// Hagan SABR smile at parameters the caller knows.
#pragma once

#include <Python.h>

#include <memory>

#include "core/termstructures/volatility/sabr_smile_section.hpp"

namespace orvane::py {

// Owns its core section; nothing else shares it.
struct PySabrSmileSection {
    static constexpr const char* python_module = "orvane.termstructures";
    static constexpr const char* python_name = "SabrSmileSection";
    static PyTypeObject* create_type();

    std::shared_ptr<SabrSmileSection> section;
};

}  // namespace orvane::py
