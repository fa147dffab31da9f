// The Python Fourier Heston engines (submodule `pricingengines`):
// CosHestonEngine with its inspectors, ExponentialFittingHestonEngine and
// the ExponentialFittingControlVariate enumeration. Each holds one shared
// core engine on the very core model of its HestonModel argument.
#pragma once

#include <Python.h>

#include <cstdint>
#include <memory>

#include "core/pricingengines/pricing_engine.hpp"
#include "core/pricingengines/vanilla/cos_heston_engine.hpp"
#include "core/pricingengines/vanilla/exponential_fitting_heston_engine.hpp"
#include "py/toolkit/enums.hpp"

namespace orvane::py {

// Values equal the core's, so a member passes to the core unchanged.
enum class PyExponentialFittingControlVariate : std::uint8_t {
    Optimal = 0,
    AndersenPiterbarg = 1,
    AndersenPiterbargOptCV = 2,
    AsymptoticChF = 3,
    AngledContour = 4,
    AngledContourNoCV = 5,
};

template <>
struct EnumTraits<PyExponentialFittingControlVariate> {
    static const EnumDef def;
};

[[nodiscard]] inline ExponentialFittingControlVariate to_core(PyExponentialFittingControlVariate v) noexcept {
    return static_cast<ExponentialFittingControlVariate>(static_cast<std::uint8_t>(v));
}

struct PyCosHestonEngine {
    static constexpr const char* python_module = "orvane.pricingengines";
    static constexpr const char* python_name = "CosHestonEngine";
    static PyTypeObject* create_type();

    // Shared by every option the engine object is attached to.
    std::shared_ptr<CosHestonEngine> engine;
};

struct PyExponentialFittingHestonEngine {
    static constexpr const char* python_module = "orvane.pricingengines";
    static constexpr const char* python_name = "ExponentialFittingHestonEngine";
    static PyTypeObject* create_type();

    std::shared_ptr<PricingEngine> engine;
};

}  // namespace orvane::py
