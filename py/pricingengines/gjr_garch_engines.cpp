/*
 * Binds two GJR-GARCH option engines to Python, each built once by its constructor function and
 * then held by the wrapper. analytic_new hands over the core model inside the Python model, while
 * mc_new hands over the core process together with the simulation settings. An omitted setting and
 * an explicit None are treated alike. The create_type functions connect each constructor and its
 * docstring to a Python class.
 */
#include "py/pricingengines/gjr_garch_engines.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "py/models/gjr_garch_model.hpp"
#include "py/processes/gjr_garch_process.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace gjr_garch_engines_binding {

// ---- docstrings ------------------------------------------------------------------

constexpr const char* ANALYTIC_DOC = R"(AnalyticGJRGARCHEngine(model)
--

European plain-vanilla engine by a moment approximation of the GJR-GARCH
model.

The mean, variance, skewness and kurtosis of the log-return over the
option's life, from the model's daily recursion, correct a Black-Scholes-like
price: an approximation, not an exact valuation. Only the NPV is supplied;
other exercises and payoffs are refused when the option is calculated. The
engine follows the model: a later set_params or calibration reaches it.

Args:
    model (GJRGARCHModel): The model, shared.)";

constexpr const char* MC_DOC =
    R"(MCEuropeanGJRGARCHEngine(process, steps=None, steps_per_year=None, samples=None, absolute_tolerance=None, max_samples=None, seed=None, antithetic=None)
--

Seeded pseudo-random European pricing on any supported GJR process scheme)";

// ---- constructors ------------------------------------------------------------------

PyAnalyticGJRGARCHEngine analytic_new(const PyGJRGARCHModel& model) {
    // The core model itself is passed, not its current parameters, and this sharing is what lets a
    // later set_params reach the engine.
    return {AnalyticGjrGarchEngine::make(model.model)};
}

// No combination of settings is checked here, so steps given together with steps_per_year goes on
// to make as it stands.
PyMCEuropeanGJRGARCHEngine mc_new(const PyGJRGARCHProcess& process, Opt<std::optional<std::size_t>> steps,
                                  Opt<std::optional<std::size_t>> steps_per_year,
                                  Opt<std::optional<std::size_t>> samples,
                                  Opt<std::optional<double>> absolute_tolerance,
                                  Opt<std::optional<std::size_t>> max_samples,
                                  Opt<std::optional<std::uint32_t>> seed, Opt<std::optional<bool>> antithetic) {
    // The order differs from the Python signature: antithetic stands before samples. Several
    // neighbours have the same optional integer type, so swapping two of them would still compile.
    // Antithetic and seed cannot stay unset and become false and 0.
    return {MCEuropeanGjrGarchEngine::make(process.inner, steps.or_none(), steps_per_year.or_none(),
                                           antithetic.or_none().value_or(false), samples.or_none(),
                                           absolute_tolerance.or_none(), max_samples.or_none(),
                                           seed.or_none().value_or(0))};
}

}  // namespace gjr_garch_engines_binding

PyTypeObject* PyAnalyticGJRGARCHEngine::create_type() {
    namespace b = gjr_garch_engines_binding;
    return ClassBuilder<PyAnalyticGJRGARCHEngine>(b::ANALYTIC_DOC).init<&b::analytic_new>().create();
}

PyTypeObject* PyMCEuropeanGJRGARCHEngine::create_type() {
    namespace b = gjr_garch_engines_binding;
    return ClassBuilder<PyMCEuropeanGJRGARCHEngine>(b::MC_DOC).init<&b::mc_new>().create();
}

}  // namespace orvane::py
