// The Python bootstrap controls (submodule `termstructures`):
// IterativeBootstrapOptions and SimpleQuoteVariables, and the operations that
// turn them and the global-only arguments of PiecewiseYieldCurve into the
// core strategies the piecewise curves are built with.
#pragma once

#include <Python.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/additional_bootstrap_variables.hpp"
#include "core/termstructures/global_bootstrap.hpp"
#include "core/termstructures/iterative_bootstrap.hpp"
#include "core/termstructures/iterative_bootstrap_options.hpp"
#include "core/termstructures/yield/rate_helper.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// One validated, immutable options record. Plain data: any thread may read it.
struct PyIterativeBootstrapOptions {
    static constexpr const char* python_module = "orvane.termstructures";
    static constexpr const char* python_name = "IterativeBootstrapOptions";
    static constexpr bool unsendable = false;
    static PyTypeObject* create_type();

    IterativeBootstrapOptions inner;
};

// Quotes solved together with the nodes of a global bootstrap, with their
// starting values and optional lower bounds (both possibly shorter than the
// quotes; checked at construction).
struct PySimpleQuoteVariables {
    static constexpr const char* python_module = "orvane.termstructures";
    static constexpr const char* python_name = "SimpleQuoteVariables";
    static PyTypeObject* create_type();

    std::vector<std::shared_ptr<SimpleQuote>> quotes;
    std::vector<double> initial_guesses;
    std::vector<double> lower_bounds;
};

// The iterative bootstrap of `options`, or of the default options when
// absent; validated again by the core.
IterativeBootstrap iterative_strategy(const PyIterativeBootstrapOptions* options);

// The global bootstrap over `additional_helpers` with the Python callables
// `additional_penalties` and `additional_dates` (null or None: absent) and
// the optional extra variables. Fails with OrvaneError "{} must be callable"
// for a given object that is not callable (penalties checked first), or with
// the core's error for the variables. The callables are held for `held`, the
// curve object being built, which keeps them for the strategy.
GlobalBootstrap global_strategy(std::vector<std::shared_ptr<RateHelper>> additional_helpers,
                                PyObject* additional_penalties, PyObject* additional_dates,
                                const PySimpleQuoteVariables* additional_variables, HeldObjectsOwner& held);

// A new core SimpleQuoteVariables sharing the quotes and copying the guesses
// and bounds; the core's CoreError when there are more guesses or bounds than
// quotes.
std::unique_ptr<SimpleQuoteVariables> build_variables(const PySimpleQuoteVariables& variables);

}  // namespace orvane::py
