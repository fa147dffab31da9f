// The low-discrepancy classes of the `randomnumbers` submodule: the Sobol
// direction-integer sets, Sobol and Halton points and Gaussian draws from
// Sobol points. Each object owns its generator by value; no seed generator is
// involved anywhere.
#pragma once

#include <Python.h>

#include <cstdint>

#include "core/math/randomnumbers/generic_low_discrepancy.hpp"
#include "core/math/randomnumbers/halton_rsg.hpp"
#include "core/math/randomnumbers/sobol_rsg.hpp"
#include "py/toolkit/enums.hpp"

namespace orvane::py {

// Same values as the core enumeration.
enum class PyDirectionIntegers : std::uint8_t {
    Unit = 0,
    Jaeckel = 1,
    SobolLevitan = 2,
    SobolLevitanLemieux = 3,
    JoeKuoD5 = 4,
    JoeKuoD6 = 5,
    JoeKuoD7 = 6,
    Kuo = 7,
    Kuo2 = 8,
    Kuo3 = 9,
};

template <>
struct EnumTraits<PyDirectionIntegers> {
    static const EnumDef def;
};

struct PySobolRsg {
    static constexpr const char* python_module = "orvane.randomnumbers";
    static constexpr const char* python_name = "SobolRsg";
    static PyTypeObject* create_type();

    SobolRsg inner;
};

struct PyHaltonRsg {
    static constexpr const char* python_module = "orvane.randomnumbers";
    static constexpr const char* python_name = "HaltonRsg";
    static PyTypeObject* create_type();

    HaltonRsg inner;
};

struct PyGaussianLowDiscrepancySequenceGenerator {
    static constexpr const char* python_module = "orvane.randomnumbers";
    static constexpr const char* python_name = "GaussianLowDiscrepancySequenceGenerator";
    static PyTypeObject* create_type();

    GenericLowDiscrepancy<>::rsg_type inner;
};

}  // namespace orvane::py
