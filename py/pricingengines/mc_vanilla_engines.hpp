// The Python Monte Carlo vanilla engines (submodule `pricingengines`):
// MCEuropeanEngine and QMCEuropeanEngine on a Black-Scholes process
// (pseudo-random and Sobol paths), MCEuropeanHestonEngine on a Heston
// process and MCAmericanEngine, least-squares Monte Carlo for American and
// Bermudan exercise. Each is a keyword front for a core builder and holds
// the one engine it built, on the very process of its argument.
#pragma once

#include <Python.h>

#include <memory>

#include "core/math/randomnumbers/generic_low_discrepancy.hpp"
#include "core/math/randomnumbers/pseudo_random.hpp"
#include "core/pricingengines/vanilla/mc_american_engine.hpp"
#include "core/pricingengines/vanilla/mc_european_engine.hpp"
#include "core/pricingengines/vanilla/mc_european_heston_engine.hpp"

namespace orvane::py {

struct PyMCEuropeanEngine {
    static constexpr const char* python_module = "orvane.pricingengines";
    static constexpr const char* python_name = "MCEuropeanEngine";
    static PyTypeObject* create_type();

    std::shared_ptr<MCEuropeanEngine<PseudoRandom>> engine;
};

struct PyQMCEuropeanEngine {
    static constexpr const char* python_module = "orvane.pricingengines";
    static constexpr const char* python_name = "QMCEuropeanEngine";
    static PyTypeObject* create_type();

    std::shared_ptr<MCEuropeanEngine<GenericLowDiscrepancy<>>> engine;
};

struct PyMCEuropeanHestonEngine {
    static constexpr const char* python_module = "orvane.pricingengines";
    static constexpr const char* python_name = "MCEuropeanHestonEngine";
    static PyTypeObject* create_type();

    std::shared_ptr<MCEuropeanHestonEngine> engine;
};

struct PyMCAmericanEngine {
    static constexpr const char* python_module = "orvane.pricingengines";
    static constexpr const char* python_name = "MCAmericanEngine";
    static PyTypeObject* create_type();

    std::shared_ptr<MCAmericanEngine> engine;
};

}  // namespace orvane::py
