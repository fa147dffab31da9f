/*
 * Exposes a one-asset option with a plain vanilla payoff to Python and routes its pricing through
 * interchangeable engines. The constructors differ only in the exercise they supply; they meet in
 * option_on(), which makes the core option and attaches no engine. Pricing then takes two steps:
 * attach() puts a core engine on the option and makes it stale, and a reader runs the lazy
 * calculation before fetching one number. The price forms do both in one call, so the engine they
 * attach also serves accessors called later. create_type() ties the Python methods to their
 * docstrings and states which need exclusive access.
 */
#include "py/instruments/vanilla_option.hpp"

#include <cstddef>
#include <utility>

#include "core/instruments/exercise.hpp"
#include "core/instruments/payoffs.hpp"
#include "core/pricingengines/vanilla/analytic_european_engine.hpp"
#include "core/pricingengines/vanilla/analytic_heston_engine.hpp"
#include "py/instruments/exercise.hpp"
#include "py/instruments/instrument_valuation.hpp"
#include "py/instruments/option_type.hpp"
#include "py/models/heston_model.hpp"
#include "py/pricingengines/fd_black_scholes_vanilla_engine.hpp"
#include "py/pricingengines/gjr_garch_engines.hpp"
#include "py/pricingengines/heston_engines.hpp"
#include "py/pricingengines/jump_engines.hpp"
#include "py/pricingengines/mc_vanilla_engines.hpp"
#include "py/processes/black_scholes_process.hpp"
#include "py/settings.hpp"
#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace vanilla_option_engines {

// Defined out of line so that the templates in the header and the process and Heston setters below
// put engines on through one function. It runs no pricing: an engine that cannot handle the
// option's exercise is accepted here and fails at the next calculation.
void attach(PyVanillaOption& self, std::shared_ptr<PricingEngine> engine) {
    self.inner->set_pricing_engine(std::move(engine));
}

// Gives price_engine_object() a way to reach the NPV without its header including
// instrument_valuation.hpp. npv() and the price forms all end here, so they share one calculation
// path and the same errors.
double value(PyVanillaOption& self) { return instrument_valuation::npv(self); }

}  // namespace vanilla_option_engines

namespace vanilla_option_binding {

// ---- docstrings ------------------------------------------------------------------

constexpr const char* CLASS_DOC = R"(VanillaOption(option_type, strike, expiry, settings)
--

A single-asset vanilla option: European by construction, American through american().

Valuation is lazy: an accessor reprices only after an observed input (the
attached engine, or the evaluation date of the Settings object the option
registered with) has notified the option. Once its last exercise date has
occurred the option is worth 0.0, with every greek and the error estimate
0.0, without consulting any engine. The engine is attached by set_engine or
one of the other set_<engine> methods; the price forms attach and value in
one call. No engine is compared with the option's Settings: the option's
evaluation date decides only whether it has expired, times to expiry run
from the reference dates of the engine's process or model, and a curve
there following another Settings object moves the price with that
object's evaluation date, with no error raised.

Build a European option, exercisable at expiry only.

Args:
    option_type (OptionType): Call or Put.
    strike (float): The strike, stored unchanged.
    expiry (Date): The exercise date.
    settings (Settings): The evaluation date that decides expiry.)";

// Carries no $self in its signature because american() is bound as a static method: it is called
// on the class and returns a new option. The first line, the -- line and the blank line after it
// form the layout CPython reads as a text signature, so all three must keep their places.
constexpr const char* AMERICAN_DOC = R"(american(option_type, strike, earliest, latest, settings)
--

Build an American option exercisable over [earliest, latest].

The payoff is paid at exercise. This is the exercise the Monte Carlo
American engine requires and the analytic European engine rejects; both
reject at pricing time.

Args:
    option_type (OptionType): Call or Put.
    strike (float): The strike, stored unchanged.
    earliest (Date): The first exercise date.
    latest (Date): The last exercise date.
    settings (Settings): The evaluation date that decides expiry.

Returns:
    VanillaOption: The option.

Raises:
    OrvaneError: "earliest > latest exercise date" when latest is before
        earliest.)";

constexpr const char* AMERICAN_UNTIL_DOC = R"(american_until(option_type, strike, latest, settings)
--

Build an American option exercisable from 1 January 1901 through latest.

Args:
    option_type (OptionType): Call or Put.
    strike (float): The strike, stored unchanged.
    latest (Date): The last exercise date.
    settings (Settings): The evaluation date that decides expiry.

Returns:
    VanillaOption: The option, paying at exercise.)";

constexpr const char* FROM_BERMUDAN_DOC = R"(from_bermudan(option_type, strike, exercise, settings)
--

Build a Bermudan option on the dates of exercise.

Args:
    option_type (OptionType): Call or Put.
    strike (float): The strike, stored unchanged.
    exercise (BermudanExercise): The exercise schedule, shared.
    settings (Settings): The evaluation date that decides expiry.

Returns:
    VanillaOption: The option.)";

// The messages follow the stages of a valuation. The evaluation date is needed first, to decide
// expiry; an engine is needed only while the option is alive; "NPV not provided" means the engine
// ran and gave no value. An expired option without an engine therefore returns 0.0 and does not
// raise "null pricing engine".
constexpr const char* NPV_DOC = R"(npv($self)
--

Return the net present value, calculating if needed.

Returns:
    float: The NPV; 0.0 once the option has expired.

Raises:
    OrvaneError: "no evaluation date set: an event needs a reference date",
        "null pricing engine", "NPV not provided", or the engine's error.)";

// This greek and the five after it share one contract: the valuation can succeed and the accessor
// still raise, because engines differ in what they fill. With the analytic Heston engine attached,
// which fills the NPV only, npv() returns a number while delta() raises "delta not provided"; once
// the option has expired the same delta() returns 0.0.
constexpr const char* DELTA_DOC = R"(delta($self)
--

Return the delta, calculating if needed.

Returns:
    float: The value; 0.0 once the option has expired.

Raises:
    OrvaneError: "delta not provided" when the engine gives none, or the
        valuation's error.)";

constexpr const char* GAMMA_DOC = R"(gamma($self)
--

Return the gamma, calculating if needed.

Returns:
    float: The value; 0.0 once the option has expired.

Raises:
    OrvaneError: "gamma not provided" when the engine gives none, or the
        valuation's error.)";

constexpr const char* THETA_DOC = R"(theta($self)
--

Return the theta, calculating if needed.

Returns:
    float: The value; 0.0 once the option has expired.

Raises:
    OrvaneError: "theta not provided" when the engine gives none, or the
        valuation's error.)";

constexpr const char* VEGA_DOC = R"(vega($self)
--

Return the vega, calculating if needed.

Returns:
    float: The value; 0.0 once the option has expired.

Raises:
    OrvaneError: "vega not provided" when the engine gives none, or the
        valuation's error.)";

constexpr const char* RHO_DOC = R"(rho($self)
--

Return the rho, calculating if needed.

Returns:
    float: The value; 0.0 once the option has expired.

Raises:
    OrvaneError: "rho not provided" when the engine gives none, or the
        valuation's error.)";

constexpr const char* DIVIDEND_RHO_DOC = R"(dividend_rho($self)
--

Return the dividend rho, calculating if needed.

Returns:
    float: The value; 0.0 once the option has expired.

Raises:
    OrvaneError: "dividend rho not provided" when the engine gives none, or the
        valuation's error.)";

// Whether a live option has an estimate depends on the attached engine: after set_mc_engine() this
// gives a number, after set_qmc_engine() it raises. Expiry hides the difference, as both then give
// 0.0.
constexpr const char* ERROR_ESTIMATE_DOC = R"(error_estimate($self)
--

Return the standard error of the NPV, calculating if needed.

Returns:
    float: The error estimate; 0.0 once the option has expired.

Raises:
    OrvaneError: "error estimate not provided" when the engine gives none,
        or the valuation's error.)";

constexpr const char* EXERCISE_PROBABILITY_DOC = R"(exercise_probability($self)
--

Return the fraction of simulated paths exercised before expiry.

Only the Monte Carlo American engine gives it.

Returns:
    float: The additional result "exerciseProbability".

Raises:
    OrvaneError: "exerciseProbability not provided" when absent, or the
        valuation's error.)";

constexpr const char* CALCULATE_DOC = R"(calculate($self)
--

Run the valuation if the cached results are stale.

Raises:
    OrvaneError: If the valuation fails.)";

// Reports the state without starting a valuation, so it turns False when a setter attaches an
// engine and True again once an accessor has succeeded.
constexpr const char* IS_CALCULATED_DOC = R"(is_calculated($self)
--

Return whether the cached results are valid.

Returns:
    bool: True when the next accessor reads the cache.)";

constexpr const char* RESULTS_DOC = R"(results($self)
--

Return a frozen snapshot of the valuation, calculating if needed.

Returns:
    Results: The NPV, error estimate, valuation date and the real-valued
        additional results.

Raises:
    OrvaneError: If the valuation fails.)";

constexpr const char* SET_ENGINE_DOC = R"(set_engine($self, process)
--

Attach a new analytic European engine on process.

Each call builds a fresh engine; nothing is checked at attachment. As for
price(), nothing compares the process's curves with the option's Settings:
the option's evaluation date decides only whether it has expired, and a
process over a curve following another Settings object moves the price
with that object's evaluation date, with no error raised.

Args:
    process (BlackScholesProcess): The process, shared.)";

constexpr const char* PRICE_DOC = R"(price($self, process)
--

Attach a new analytic European engine on process and return the NPV.

The engine stays attached whether or not the valuation succeeds. Nothing
compares the process's curves with the option's Settings: the option's
evaluation date decides only whether it has expired (0.0 from then on),
and the time to expiry runs from the process's reference dates. A process
over a curve that follows another Settings object (a curve over helpers
pricing on it) moves the price with that object's evaluation date, with
no error raised.

Args:
    process (BlackScholesProcess): The process, shared.

Returns:
    float: The net present value.

Raises:
    OrvaneError: If the valuation fails.)";

// First of the pairs that take a ready engine object. The set text promises attachment alone,
// since the template behind it neither checks nor values; the price text adds the NPV and the rule
// that a failed valuation does not undo the attachment.
constexpr const char* SET_FD_ENGINE_DOC = R"(set_fd_engine($self, engine)
--

Attach the engine of a FdBlackScholesVanillaEngine, shared, not copied.

European, American and Bermudan exercises are priced.

Args:
    engine (FdBlackScholesVanillaEngine): The engine.)";

constexpr const char* PRICE_FD_DOC = R"(price_fd($self, engine)
--

Attach the engine of a FdBlackScholesVanillaEngine and return the NPV.

European, American and Bermudan exercises are priced. The engine stays attached whether or not the valuation
succeeds.

Args:
    engine (FdBlackScholesVanillaEngine): The engine.

Returns:
    float: The net present value.

Raises:
    OrvaneError: If the valuation fails.)";

constexpr const char* SET_MC_ENGINE_DOC = R"(set_mc_engine($self, engine)
--

Attach the engine of a MCEuropeanEngine, shared, not copied.

The engine fills the NPV and its error estimate.

Args:
    engine (MCEuropeanEngine): The engine.)";

constexpr const char* PRICE_MC_DOC = R"(price_mc($self, engine)
--

Attach the engine of a MCEuropeanEngine and return the NPV.

The engine fills the NPV and its error estimate. The engine stays attached whether or not the valuation
succeeds.

Args:
    engine (MCEuropeanEngine): The engine.

Returns:
    float: The net present value.

Raises:
    OrvaneError: If the valuation fails.)";

constexpr const char* SET_QMC_ENGINE_DOC = R"(set_qmc_engine($self, engine)
--

Attach the engine of a QMCEuropeanEngine, shared, not copied.

The fixed-sample Sobol engine fills the NPV without an error estimate.

Args:
    engine (QMCEuropeanEngine): The engine.)";

constexpr const char* PRICE_QMC_DOC = R"(price_qmc($self, engine)
--

Attach the engine of a QMCEuropeanEngine and return the NPV.

The fixed-sample Sobol engine fills the NPV without an error estimate. The engine stays attached whether or not the valuation
succeeds.

Args:
    engine (QMCEuropeanEngine): The engine.

Returns:
    float: The net present value.

Raises:
    OrvaneError: If the valuation fails.)";

constexpr const char* SET_MC_HESTON_ENGINE_DOC = R"(set_mc_heston_engine($self, engine)
--

Attach the engine of a MCEuropeanHestonEngine, shared, not copied.

The engine simulates its Heston process.

Args:
    engine (MCEuropeanHestonEngine): The engine.)";

constexpr const char* PRICE_MC_HESTON_DOC = R"(price_mc_heston($self, engine)
--

Attach the engine of a MCEuropeanHestonEngine and return the NPV.

The engine simulates its Heston process. The engine stays attached whether or not the valuation
succeeds.

Args:
    engine (MCEuropeanHestonEngine): The engine.

Returns:
    float: The net present value.

Raises:
    OrvaneError: If the valuation fails.)";

// The exercise test belongs to the calculation, so this setter succeeds on a European option and
// the error appears at the next accessor. On a live European option price_mc_american() raises
// within the call, but the engine is already on, and a later npv() meets the same refusal until
// another engine is attached.
constexpr const char* SET_MC_AMERICAN_ENGINE_DOC = R"(set_mc_american_engine($self, engine)
--

Attach the engine of a MCAmericanEngine, shared, not copied.

American or Bermudan exercise only: a European option raises
"wrong exercise given" when it is calculated. The engine also fills
"exerciseProbability".

Args:
    engine (MCAmericanEngine): The engine.)";

constexpr const char* PRICE_MC_AMERICAN_DOC = R"(price_mc_american($self, engine)
--

Attach the engine of a MCAmericanEngine and return the NPV.

American or Bermudan exercise only: a European option raises
"wrong exercise given" when it is calculated. The engine also fills
"exerciseProbability". The engine stays attached whether or not the valuation
succeeds.

Args:
    engine (MCAmericanEngine): The engine.

Returns:
    float: The net present value.

Raises:
    OrvaneError: If the valuation fails.)";

// Both limits are inclusive: orders 1 and 192 are accepted, 0 and 193 are refused. The {} in the
// quoted message marks where the refused order is printed, as in "got 193".
constexpr const char* SET_HESTON_ENGINE_DOC = R"(set_heston_engine($self, model, integration_order)
--

Attach a new analytic Heston engine on model.

Each call builds a fresh engine sharing the model's core object; it fills
the NPV only. If the build fails the previous engine stays attached.

Args:
    model (HestonModel): The model, shared.
    integration_order (int): The Gauss-Laguerre order, 1 to 192.

Raises:
    OrvaneError: "maximum integration order (192) exceeded: got {}" above
        192, "at least one integration point required" for 0.)";

// Two kinds of failure leave different states behind. A refused order raises before the attachment
// and keeps the old engine; a valuation error comes after it and keeps the new one. A caller that
// catches OrvaneError and goes on to npv() may therefore be priced by either.
constexpr const char* PRICE_HESTON_DOC = R"(price_heston($self, model, integration_order)
--

Attach a new analytic Heston engine on model and return the NPV.

If the build fails the previous engine stays attached; once attached, the
engine stays whether or not the valuation succeeds.

Args:
    model (HestonModel): The model, shared.
    integration_order (int): The Gauss-Laguerre order, 1 to 192.

Returns:
    float: The net present value.

Raises:
    OrvaneError: If the engine cannot be built or the valuation fails.)";

constexpr const char* SET_BATES_ENGINE_DOC = R"(set_bates_engine($self, engine)
--

Attach the engine of a BatesEngine, shared, not copied.

The European Bates engine on its observable model.

Args:
    engine (BatesEngine): The engine.)";

constexpr const char* PRICE_BATES_DOC = R"(price_bates($self, engine)
--

Attach the engine of a BatesEngine and return the NPV.

The European Bates engine on its observable model. The engine stays attached whether or not the valuation
succeeds.

Args:
    engine (BatesEngine): The engine.

Returns:
    float: The net present value.

Raises:
    OrvaneError: If the valuation fails.)";

constexpr const char* SET_JUMP_DIFFUSION_ENGINE_DOC = R"(set_jump_diffusion_engine($self, engine)
--

Attach the engine of a JumpDiffusionEngine, shared, not copied.

The European jump-diffusion engine.

Args:
    engine (JumpDiffusionEngine): The engine.)";

constexpr const char* PRICE_JUMP_DIFFUSION_DOC = R"(price_jump_diffusion($self, engine)
--

Attach the engine of a JumpDiffusionEngine and return the NPV.

The European jump-diffusion engine. The engine stays attached whether or not the valuation
succeeds.

Args:
    engine (JumpDiffusionEngine): The engine.

Returns:
    float: The net present value.

Raises:
    OrvaneError: If the valuation fails.)";

constexpr const char* SET_COS_HESTON_ENGINE_DOC = R"(set_cos_heston_engine($self, engine)
--

Attach the engine of a CosHestonEngine, shared, not copied.

The COS engine on its Heston model.

Args:
    engine (CosHestonEngine): The engine.)";

constexpr const char* PRICE_COS_HESTON_DOC = R"(price_cos_heston($self, engine)
--

Attach the engine of a CosHestonEngine and return the NPV.

The COS engine on its Heston model. The engine stays attached whether or not the valuation
succeeds.

Args:
    engine (CosHestonEngine): The engine.

Returns:
    float: The net present value.

Raises:
    OrvaneError: If the valuation fails.)";

constexpr const char* SET_EXPONENTIAL_FITTING_HESTON_ENGINE_DOC = R"(set_exponential_fitting_heston_engine($self, engine)
--

Attach the engine of a ExponentialFittingHestonEngine, shared, not copied.

The exponentially fitted Heston engine on its model.

Args:
    engine (ExponentialFittingHestonEngine): The engine.)";

constexpr const char* PRICE_EXPONENTIAL_FITTING_HESTON_DOC = R"(price_exponential_fitting_heston($self, engine)
--

Attach the engine of a ExponentialFittingHestonEngine and return the NPV.

The exponentially fitted Heston engine on its model. The engine stays attached whether or not the valuation
succeeds.

Args:
    engine (ExponentialFittingHestonEngine): The engine.

Returns:
    float: The net present value.

Raises:
    OrvaneError: If the valuation fails.)";

// On a live option error_estimate() raises after this setter, because the approximation gives the
// NPV alone; the Monte Carlo pair that follows supports both accessors.
constexpr const char* SET_GJR_ENGINE_DOC = R"(set_gjr_engine($self, engine)
--

Attach the engine of an AnalyticGJRGARCHEngine, shared, not copied.

The daily-moment GJR-GARCH approximation for European options; it fills the
NPV only.

Args:
    engine (AnalyticGJRGARCHEngine): The engine.)";

constexpr const char* PRICE_GJR_DOC = R"(price_gjr($self, engine)
--

Attach the engine of an AnalyticGJRGARCHEngine and return the NPV.

The engine stays attached whether or not the valuation succeeds.

Args:
    engine (AnalyticGJRGARCHEngine): The engine.

Returns:
    float: The net present value.

Raises:
    OrvaneError: If the valuation fails.)";

constexpr const char* SET_MC_GJR_ENGINE_DOC = R"(set_mc_gjr_engine($self, engine)
--

Attach the engine of a MCEuropeanGJRGARCHEngine, shared, not copied.

Seeded two-factor GJR-GARCH Monte Carlo for European options; it fills the
NPV and the error estimate.

Args:
    engine (MCEuropeanGJRGARCHEngine): The engine.)";

constexpr const char* PRICE_MC_GJR_DOC = R"(price_mc_gjr($self, engine)
--

Attach the engine of a MCEuropeanGJRGARCHEngine and return the NPV.

The engine stays attached whether or not the valuation succeeds.

Args:
    engine (MCEuropeanGJRGARCHEngine): The engine.

Returns:
    float: The net present value.

Raises:
    OrvaneError: If the valuation fails.)";

// ---- construction ------------------------------------------------------------------

PyVanillaOption option_on(PyOptionType option_type, double strike, std::shared_ptr<const Exercise> exercise,
                          const PySettings& settings) {
    // The option type is converted to the core one here, once for all four constructors. This
    // function makes no sign or range test on the strike and passes it on as given.
    auto payoff = std::make_shared<const PlainVanillaPayoff>(to_core(option_type), strike);
    // The settings go to the option and not to an engine, which is why they decide expiry but not
    // the times an engine uses; those come from the process or model attached later. The braces
    // fill inner, the wrapper's only data member.
    return {OneAssetOption::make(std::move(payoff), std::move(exercise), settings.inner)};
}

PyVanillaOption option_new(PyOptionType option_type, double strike, Date expiry, const PySettings& settings) {
    // This function does not compare the date with the evaluation date. Expiry is decided at
    // valuation, where a date that has already occurred gives 0.0.
    return option_on(option_type, strike, std::make_shared<const EuropeanExercise>(expiry), settings);
}

PyVanillaOption american(PyOptionType option_type, double strike, Date earliest, Date latest,
                         const PySettings& settings) {
    // over() checks the order of the dates before the payoff or the option exists, so a window
    // from 10 June back to 9 June raises and leaves nothing half built. The exercise it returns is
    // placed in a shared const object, the form option_on() takes.
    auto exercise = std::make_shared<const AmericanExercise>(AmericanExercise::over(earliest, latest));
    return option_on(option_type, strike, std::move(exercise), settings);
}

PyVanillaOption american_until(PyOptionType option_type, double strike, Date latest, const PySettings& settings) {
    // The false argument goes with the docstring's promise that the payoff is paid at exercise.
    // american() calls over() without such an argument and promises the same.
    auto exercise = std::make_shared<const AmericanExercise>(AmericanExercise::until(latest, false));
    return option_on(option_type, strike, std::move(exercise), settings);
}

PyVanillaOption from_bermudan(PyOptionType option_type, double strike, const PyBermudanExercise& exercise,
                              const PySettings& settings) {
    // Hands over the schedule's shared pointer, so no dates are copied and several options can
    // stand on one BermudanExercise. option_on() receives it as a pointer to const Exercise, so
    // the schedule cannot be changed through the option's pointer.
    return option_on(option_type, strike, exercise.inner, settings);
}

// ---- valuation ---------------------------------------------------------------------

// Runs the lazy calculation, then reads one value of the option.
template <class F>
auto valued(PyVanillaOption& self, F&& read) {
    // The guard encloses both steps, so an error from the calculation and one from the read, such
    // as "delta not provided", leave by the same route. The plain auto return types yield a value,
    // so the caller gets a copy that does not refer to the option's cache.
    return guarded_date_call([&] {
        // Has to come before the read, so that the reader finds results for the current inputs.
        // With a valid cache it does not reprice: delta() followed by gamma(), with no input
        // changed in between, prices once.
        self.inner->calculate();
        return std::forward<F>(read)(*self.inner);
    });
}

double npv(PyVanillaOption& self) { return vanilla_option_engines::value(self); }
// This reader and those below differ in the getter they name. They look like plain getters, but
// the first one called after a change pays for the full valuation, and that is why they are bound
// with exclusive access.
double delta(PyVanillaOption& self) { return valued(self, [](const OneAssetOption& o) { return o.delta(); }); }
double gamma(PyVanillaOption& self) { return valued(self, [](const OneAssetOption& o) { return o.gamma(); }); }
double theta(PyVanillaOption& self) { return valued(self, [](const OneAssetOption& o) { return o.theta(); }); }
double vega(PyVanillaOption& self) { return valued(self, [](const OneAssetOption& o) { return o.vega(); }); }
double rho(PyVanillaOption& self) { return valued(self, [](const OneAssetOption& o) { return o.rho(); }); }
double dividend_rho(PyVanillaOption& self) {
    return valued(self, [](const OneAssetOption& o) { return o.dividend_rho(); });
}
double error_estimate(PyVanillaOption& self) {
    return valued(self, [](const OneAssetOption& o) { return o.error_estimate(); });
}
double exercise_probability(PyVanillaOption& self) {
    // An additional result is looked up by its key and type, so the string must match what the
    // engine stores letter for letter. With an engine that sets no such entry the calculation
    // succeeds and this read raises.
    return valued(self, [](const OneAssetOption& o) { return o.result<Real>("exerciseProbability"); });
}

// ---- the analytic European pair ------------------------------------------------------

void set_engine(PyVanillaOption& self, const PyBlackScholesProcess& process) {
    // make() runs on each call, so passing the same process twice still replaces the engine and
    // makes the option stale again.
    vanilla_option_engines::attach(self, AnalyticEuropeanEngine::make(process.inner));
}

// Two calls price(p) on a live option value it twice, because the fresh engine makes it stale in
// between. A call price(p) followed by npv() values it once, as npv() finds the cache valid unless
// an input has changed.
double price(PyVanillaOption& self, const PyBlackScholesProcess& process) {
    set_engine(self, process);
    return vanilla_option_engines::value(self);
}

// ---- the analytic Heston pair --------------------------------------------------------

void set_heston_engine(PyVanillaOption& self, const PyHestonModel& model, std::size_t integration_order) {
    // built before attaching: a refused order leaves the previous engine on
    vanilla_option_engines::attach(self, AnalyticHestonEngine::make(model.model, integration_order));
}

double price_heston(PyVanillaOption& self, const PyHestonModel& model, std::size_t integration_order) {
    // If the order is refused, the exception leaves from this call and value() is not reached, so
    // an NPV from the earlier engine is not returned as if it were the Heston price.
    set_heston_engine(self, model, integration_order);
    return vanilla_option_engines::value(self);
}

}  // namespace vanilla_option_binding

// Registers option_new as the class call, three static functions for the other exercises, and the
// rest as methods on an existing option.
PyTypeObject* PyVanillaOption::create_type() {
    namespace b = vanilla_option_binding;
    namespace v = instrument_valuation;
    using namespace vanilla_option_engines;
    // Exclusive access goes to the methods that attach an engine or may run the lazy calculation,
    // since both change the option. is_calculated() only reads state and is bound without it; a
    // new method that can trigger a valuation needs X.
    constexpr Borrow X = Borrow::Exclusive;
    // The builder is given a function and a docstring, with no separate name. For the engine
    // templates the Python name, such as set_fd_engine, is written only in the first line of the
    // docstring, so treat that line as part of the interface. The docstring constants all have one
    // type, so a function paired with another method's text still compiles: check both when adding
    // a pair.
    return ClassBuilder<PyVanillaOption>(b::CLASS_DOC)
        .init<&b::option_new>()
        .static_method<&b::american>(b::AMERICAN_DOC)
        .static_method<&b::american_until>(b::AMERICAN_UNTIL_DOC)
        .static_method<&b::from_bermudan>(b::FROM_BERMUDAN_DOC)
        .method<&b::npv, X>(b::NPV_DOC)
        .method<&b::delta, X>(b::DELTA_DOC)
        .method<&b::gamma, X>(b::GAMMA_DOC)
        .method<&b::theta, X>(b::THETA_DOC)
        .method<&b::vega, X>(b::VEGA_DOC)
        .method<&b::rho, X>(b::RHO_DOC)
        .method<&b::dividend_rho, X>(b::DIVIDEND_RHO_DOC)
        .method<&b::error_estimate, X>(b::ERROR_ESTIMATE_DOC)
        .method<&b::exercise_probability, X>(b::EXERCISE_PROBABILITY_DOC)
        .method<&v::calculate<PyVanillaOption>, X>(b::CALCULATE_DOC)
        .method<&v::is_calculated<PyVanillaOption>>(b::IS_CALCULATED_DOC)
        .method<&v::results<PyVanillaOption>, X>(b::RESULTS_DOC)
        .method<&b::set_engine, X>(b::SET_ENGINE_DOC)
        .method<&b::price, X>(b::PRICE_DOC)
        .method<&set_engine_object<PyFdBlackScholesVanillaEngine>, X>(b::SET_FD_ENGINE_DOC)
        .method<&price_engine_object<PyFdBlackScholesVanillaEngine>, X>(b::PRICE_FD_DOC)
        .method<&set_engine_object<PyMCEuropeanEngine>, X>(b::SET_MC_ENGINE_DOC)
        .method<&price_engine_object<PyMCEuropeanEngine>, X>(b::PRICE_MC_DOC)
        .method<&set_engine_object<PyQMCEuropeanEngine>, X>(b::SET_QMC_ENGINE_DOC)
        .method<&price_engine_object<PyQMCEuropeanEngine>, X>(b::PRICE_QMC_DOC)
        .method<&set_engine_object<PyMCEuropeanHestonEngine>, X>(b::SET_MC_HESTON_ENGINE_DOC)
        .method<&price_engine_object<PyMCEuropeanHestonEngine>, X>(b::PRICE_MC_HESTON_DOC)
        .method<&set_engine_object<PyMCAmericanEngine>, X>(b::SET_MC_AMERICAN_ENGINE_DOC)
        .method<&price_engine_object<PyMCAmericanEngine>, X>(b::PRICE_MC_AMERICAN_DOC)
        .method<&b::set_heston_engine, X>(b::SET_HESTON_ENGINE_DOC)
        .method<&b::price_heston, X>(b::PRICE_HESTON_DOC)
        .method<&set_engine_object<PyAnalyticGJRGARCHEngine>, X>(b::SET_GJR_ENGINE_DOC)
        .method<&price_engine_object<PyAnalyticGJRGARCHEngine>, X>(b::PRICE_GJR_DOC)
        .method<&set_engine_object<PyMCEuropeanGJRGARCHEngine>, X>(b::SET_MC_GJR_ENGINE_DOC)
        .method<&price_engine_object<PyMCEuropeanGJRGARCHEngine>, X>(b::PRICE_MC_GJR_DOC)
        .method<&set_engine_object<PyBatesEngine>, X>(b::SET_BATES_ENGINE_DOC)
        .method<&price_engine_object<PyBatesEngine>, X>(b::PRICE_BATES_DOC)
        .method<&set_engine_object<PyJumpDiffusionEngine>, X>(b::SET_JUMP_DIFFUSION_ENGINE_DOC)
        .method<&price_engine_object<PyJumpDiffusionEngine>, X>(b::PRICE_JUMP_DIFFUSION_DOC)
        .method<&set_engine_object<PyCosHestonEngine>, X>(b::SET_COS_HESTON_ENGINE_DOC)
        .method<&price_engine_object<PyCosHestonEngine>, X>(b::PRICE_COS_HESTON_DOC)
        .method<&set_engine_object<PyExponentialFittingHestonEngine>, X>(b::SET_EXPONENTIAL_FITTING_HESTON_ENGINE_DOC)
        .method<&price_engine_object<PyExponentialFittingHestonEngine>, X>(b::PRICE_EXPONENTIAL_FITTING_HESTON_DOC)
        .create();
}

}  // namespace orvane::py
