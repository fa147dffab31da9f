// The Python optionlet strippers (submodule `termstructures`): caplet
// volatilities bootstrapped from cap term volatilities (OptionletStripper1),
// corrected to the at-the-money term volatilities (OptionletStripper2), and
// served as a caplet surface by StrippedOptionletAdapter.
#pragma once

#include <Python.h>

#include <memory>

#include "core/termstructures/volatility/optionlet/optionlet_stripper1.hpp"
#include "core/termstructures/volatility/optionlet/optionlet_stripper2.hpp"
#include "py/termstructures/optionlet_volatility.hpp"

namespace orvane::py {

// Strips lazily inside the core object and caches until the surface, the
// index or the curve moves.
struct PyOptionletStripper1 {
    static constexpr const char* python_module = "orvane.termstructures";
    static constexpr const char* python_name = "OptionletStripper1";
    static PyTypeObject* create_type();

    std::shared_ptr<OptionletStripper1> inner;
};

struct PyOptionletStripper2 {
    static constexpr const char* python_module = "orvane.termstructures";
    static constexpr const char* python_name = "OptionletStripper2";
    static PyTypeObject* create_type();

    std::shared_ptr<OptionletStripper2> inner;
};

// Its reference date moves with its Settings, yet it carries no moving
// record: only the flat moving surfaces do.
struct PyStrippedOptionletAdapter : PyOptionletVolatilityStructure {
    using bound_base = PyOptionletVolatilityStructure;
    static constexpr const char* python_name = "StrippedOptionletAdapter";
    static PyTypeObject* create_type();
};

}  // namespace orvane::py
