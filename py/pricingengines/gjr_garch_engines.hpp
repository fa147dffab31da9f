// The Python GJR-GARCH option engines (submodule `pricingengines`):
// AnalyticGJRGARCHEngine on a GJRGARCHModel (follows the model's parameter
// changes) and MCEuropeanGJRGARCHEngine on a GJRGARCHProcess (keeps the very
// process it was given). Each holds the one core engine it built.
#pragma once

#include <Python.h>

#include <memory>

#include "core/pricingengines/vanilla/analytic_gjr_garch_engine.hpp"
#include "core/pricingengines/vanilla/mc_european_gjr_garch_engine.hpp"

namespace orvane::py {

struct PyAnalyticGJRGARCHEngine {
    static constexpr const char* python_module = "orvane.pricingengines";
    static constexpr const char* python_name = "AnalyticGJRGARCHEngine";
    static PyTypeObject* create_type();

    std::shared_ptr<AnalyticGjrGarchEngine> engine;
};

struct PyMCEuropeanGJRGARCHEngine {
    static constexpr const char* python_module = "orvane.pricingengines";
    static constexpr const char* python_name = "MCEuropeanGJRGARCHEngine";
    static PyTypeObject* create_type();

    std::shared_ptr<MCEuropeanGjrGarchEngine> engine;
};

}  // namespace orvane::py
