// The Python seasonality corrections (submodule `termstructures`):
// MultiplicativePriceSeasonality and its subclass KerkhofSeasonality.
#pragma once

#include <Python.h>

#include <memory>

#include "core/termstructures/inflation/kerkhof_seasonality.hpp"
#include "core/termstructures/inflation/multiplicative_price_seasonality.hpp"

namespace orvane::py {

// The multiplicative correction and, for a KerkhofSeasonality, the Kerkhof
// one too (two separate core classes). The accessors read the multiplicative
// part; a curve is given the Kerkhof part when there is one.
struct PyMultiplicativePriceSeasonality {
    static constexpr const char* python_module = "orvane.termstructures";
    static constexpr const char* python_name = "MultiplicativePriceSeasonality";
    static PyTypeObject* create_type();

    // The correction a curve installs.
    [[nodiscard]] std::shared_ptr<const Seasonality> installed() const {
        if (kerkhof) return kerkhof;
        return multiplicative;
    }

    std::shared_ptr<const MultiplicativePriceSeasonality> multiplicative;
    std::shared_ptr<const KerkhofSeasonality> kerkhof;
};

struct PyKerkhofSeasonality : PyMultiplicativePriceSeasonality {
    using bound_base = PyMultiplicativePriceSeasonality;
    static constexpr const char* python_name = "KerkhofSeasonality";
    static PyTypeObject* create_type();
};

}  // namespace orvane::py
