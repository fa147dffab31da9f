// The Python HestonModelHelper (submodule `models`): one European option
// quoted by a Black volatility, on a private market built from numbers (its
// own volatility quote and flat risk-free and dividend curves), so no handle
// crosses the Python boundary. The Heston, Bates and GJR-GARCH calibrations
// install their engine on it; the engine stays for calibration_error().
#pragma once

#include <Python.h>

#include <memory>
#include <vector>

#include "core/models/equity/heston_model_helper.hpp"
#include "core/pricingengines/pricing_engine.hpp"
#include "py/toolkit/instance.hpp"

namespace orvane::py {

struct PyHestonModelHelper {
    static constexpr const char* python_module = "orvane.models";
    static constexpr const char* python_name = "HestonModelHelper";
    static PyTypeObject* create_type();

    // Shared with the calibrations that install engines on it.
    std::shared_ptr<HestonModelHelper> inner;
};

// Installs `engine` on every helper, in list order (replacing each one's
// previous engine), and returns their core objects in the same order: the
// instrument list a model calibration takes. Helpers on two Settings, or on
// another than `model_settings` (what the model's curves follow), are
// refused first and take no engine.
[[nodiscard]] std::vector<std::shared_ptr<CalibrationHelper>> install_engine(
    const std::vector<Ref<PyHestonModelHelper>>& helpers, const std::shared_ptr<PricingEngine>& engine,
    const Settings* model_settings);

}  // namespace orvane::py
