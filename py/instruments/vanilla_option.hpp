// The Python VanillaOption (submodule `instruments`): a one-asset option with
// a plain vanilla payoff and a European, American or Bermudan exercise,
// valued lazily by whichever engine is attached.
//
// Engine attachment is one mechanism for every engine family: the setter
// shares the engine object's core engine with the option (no copy, no
// check), the one-shot form attaches the same way and then values. A new
// family adds its pair to create_type() as
//     .method<&set_engine_object<PyXEngine>, Borrow::Exclusive>(SET_X_DOC)
//     .method<&price_engine_object<PyXEngine>, Borrow::Exclusive>(PRICE_X_DOC)
// where PyXEngine holds its core engine in a member named `engine`.
#pragma once

#include <Python.h>

#include <memory>

#include "core/instruments/one_asset_option.hpp"
#include "core/pricingengines/pricing_engine.hpp"

namespace orvane::py {

// Every method but is_calculated() takes the object exclusively.
struct PyVanillaOption {
    static constexpr const char* python_module = "orvane.instruments";
    static constexpr const char* python_name = "VanillaOption";
    static PyTypeObject* create_type();

    std::shared_ptr<OneAssetOption> inner;
};

namespace vanilla_option_engines {

// Puts `engine` on the option, replacing the previous one; the option turns
// stale. Checks nothing about the pair.
void attach(PyVanillaOption& self, std::shared_ptr<PricingEngine> engine);
// The option's lazy calculation, then its NPV ("NPV not provided").
double value(PyVanillaOption& self);

// set_<engine>(engine): share the engine object's core engine.
template <class E>
void set_engine_object(PyVanillaOption& self, const E& engine) {
    attach(self, engine.engine);
}
// price_<engine>(engine): attach as above, then value; a failure leaves the
// engine attached.
template <class E>
double price_engine_object(PyVanillaOption& self, const E& engine) {
    attach(self, engine.engine);
    return value(self);
}

}  // namespace vanilla_option_engines

}  // namespace orvane::py
