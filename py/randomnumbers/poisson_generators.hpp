// The Poisson classes of the `randomnumbers` submodule.
#pragma once

#include <Python.h>

#include "core/math/randomnumbers/pseudo_random.hpp"

namespace orvane::py {

// Copying this struct is what the Python copy() does, so its state has to stay copyable by value.
struct PyPoissonRandomGenerator {
    static constexpr const char* python_module = "orvane.randomnumbers";
    static constexpr const char* python_name = "PoissonRandomGenerator";
    static PyTypeObject* create_type();

    PoissonScalarGenerator inner;
};

struct PyPoissonRandomSequenceGenerator {
    static constexpr const char* python_module = "orvane.randomnumbers";
    static constexpr const char* python_name = "PoissonRandomSequenceGenerator";
    static PyTypeObject* create_type();

    // Brace-initialised from PoissonPseudoRandom::with_lambda, so the two types must stay
    // compatible.
    PoissonPseudoRandom::rsg_type inner;
};

}  // namespace orvane::py
