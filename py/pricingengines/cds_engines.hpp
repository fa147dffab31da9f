// The Python CDS engines and the ISDA engine's enumerations (submodule
// `pricingengines`). Engines expose nothing of their own: they carry a core
// engine to the contracts they are attached to.
#pragma once

#include <Python.h>

#include <cstdint>
#include <memory>

#include "core/pricingengines/credit/isda_cds_engine.hpp"
#include "core/pricingengines/credit/mid_point_cds_engine.hpp"
#include "py/toolkit/enums.hpp"

namespace orvane::py {

struct PyMidPointCdsEngine {
    static constexpr const char* python_module = "orvane.pricingengines";
    static constexpr const char* python_name = "MidPointCdsEngine";
    static PyTypeObject* create_type();

    std::shared_ptr<MidPointCdsEngine> inner;
};

struct PyIsdaCdsEngine {
    static constexpr const char* python_module = "orvane.pricingengines";
    static constexpr const char* python_name = "IsdaCdsEngine";
    static PyTypeObject* create_type();

    std::shared_ptr<IsdaCdsEngine> inner;
};

// The members carry the core enumerations' integers.
enum class PyNumericalFix : std::uint8_t { NoFix = 0, Taylor = 1 };
enum class PyAccrualBias : std::uint8_t { HalfDayBias = 0, NoBias = 1 };
enum class PyForwardsInCouponPeriod : std::uint8_t { Flat = 0, Piecewise = 1 };

template <>
struct EnumTraits<PyNumericalFix> {
    static const EnumDef def;
};
template <>
struct EnumTraits<PyAccrualBias> {
    static const EnumDef def;
};
template <>
struct EnumTraits<PyForwardsInCouponPeriod> {
    static const EnumDef def;
};

}  // namespace orvane::py
