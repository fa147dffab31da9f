/*
 * Exposes the core variance swap to Python through free functions that take a PyVarianceSwap and
 * forward to the core object it holds; create_type() binds them to their docstrings. The contract
 * terms come in through the constructor and have no setter here. Pricing takes two steps in order:
 * set_engine() installs an engine, then an accessor such as npv() makes the core value the
 * contract if its cached valuation is stale. Those accessors work on one shared cache, so they are
 * registered as exclusive while the term getters are not.
 */
#include "py/instruments/variance_swap.hpp"

#include <cstddef>
#include <memory>
#include <vector>

#include <nanobind/nanobind.h>

#include "py/instruments/forward_rate_agreement.hpp"
#include "py/instruments/option_type.hpp"
#include "py/pricingengines/variance_swap_engines.hpp"
#include "py/settings.hpp"
#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace nb = nanobind;

namespace orvane::py {

namespace variance_swap_binding {

// ---- docstrings ------------------------------------------------------------------

constexpr const char* VARIANCE_SWAP_DOC =
    R"(VarianceSwap(position, strike, notional, start_date, maturity_date, settings)
--

A spot-start contract on annualized variance, not volatility.

The notional multiplies one whole variance unit: the payoff is
notional * (realized variance - strike), signed by the position. Live
pricing requires the start date, the evaluation date and every market
reference date to coincide. Realized fixings, forward starts and
discrete-monitoring corrections are not supported.

Args:
    position (Position): Long or Short.
    strike (float): The annualized variance strike (a variance, not a
        volatility).
    notional (float): The notional per variance unit.
    start_date (Date): The start date.
    maturity_date (Date): The maturity date, after the start.
    settings (Settings): The evaluation context.

Raises:
    OrvaneError: "variance strike must be finite and positive", "variance
        notional must be finite and positive", "variance swap requires valid
        start before maturity".)";

// The header line, the line of two dashes and the blank line after it follow CPython's layout for
// text signatures, which help() and inspect read. Registration passes no separate name string, so
// keep the header in step with the bound function.
constexpr const char* POSITION_DOC = R"(position($self)
--

Return the position.

Returns:
    Position: Long or Short.)";

constexpr const char* STRIKE_DOC = R"(strike($self)
--

Return the variance strike.

Returns:
    float: The annualized variance strike, not its square root.)";

constexpr const char* NOTIONAL_DOC = R"(notional($self)
--

Return the notional per variance unit.

Returns:
    float: The notional.)";

constexpr const char* START_DATE_DOC = R"(start_date($self)
--

Return the start date.

Returns:
    Date: The start date.)";

constexpr const char* MATURITY_DATE_DOC = R"(maturity_date($self)
--

Return the maturity date.

Returns:
    Date: The maturity date.)";

constexpr const char* NPV_DOC = R"(npv($self)
--

Return the net present value, signed by the position.

Returns:
    float: The discounted payoff; 0.0 once expired.

Raises:
    OrvaneError: "NPV not provided", "null pricing engine", "no evaluation
        date set: an event needs a reference date", or the engine's error.)";

constexpr const char* ERROR_ESTIMATE_DOC = R"(error_estimate($self)
--

Return the monetary error estimate, signed by the position.

Returns:
    float: The error estimate; 0.0 once expired.

Raises:
    OrvaneError: "error estimate not provided", or a valuation error.)";

constexpr const char* VARIANCE_DOC = R"(variance($self)
--

Return the fair annualized variance.

A finite replication strip can make it negative.

Returns:
    float: The annualized variance.

Raises:
    OrvaneError: "variance not provided", or a valuation error.)";

constexpr const char* VARIANCE_ERROR_DOC = R"(variance_error($self)
--

Return the Monte Carlo standard error of the annualized variance.

Returns:
    float: The nonnegative standard error.

Raises:
    OrvaneError: "variance standard error not provided", or a valuation
        error.)";

constexpr const char* SAMPLES_DOC = R"(samples($self)
--

Return the number of Monte Carlo observations used.

Returns:
    int: The observations actually used, not the configured cap.

Raises:
    OrvaneError: "variance sample count not provided", or a valuation
        error.)";

constexpr const char* OPTION_WEIGHTS_DOC = R"(option_weights($self)
--

Return the replicating portfolio.

Calls by ascending strike, then puts by descending strike; the tail strikes
of the strip carry no entry. Empty for the Monte Carlo engine.

Returns:
    list[tuple[OptionType, float, float]]: (option type, strike, weight)
        entries.

Raises:
    OrvaneError: "variance option weights not provided", or a valuation
        error.)";

constexpr const char* RECALCULATE_DOC = R"(recalculate($self)
--

Value the contract afresh, even when the cached valuation is valid.

Raises:
    OrvaneError: The valuation's error.)";

constexpr const char* IS_CALCULATED_DOC = R"(is_calculated($self)
--

Return whether a successful valuation is cached.

Returns:
    bool: True when the cached valuation is valid; never calculates.)";

constexpr const char* IS_EXPIRED_DOC = R"(is_expired($self)
--

Return whether the maturity date has occurred.

Returns:
    bool: Whether the maturity has occurred under the event rule of the
        contract's Settings.

Raises:
    OrvaneError: "no evaluation date set: an event needs a reference
        date".)";

constexpr const char* SET_ENGINE_DOC = R"(set_engine($self, engine)
--

Attach a variance-swap engine, shared, not copied.

The previous engine is replaced and the contract becomes stale. Nothing
compares the engine's process with the contract's Settings: the contract's
evaluation date must be its start date (otherwise pricing raises "variance
swap requires current spot start; forward/seasoned starts unsupported"),
and a process over a curve following another Settings object (one over
helpers pricing on it) moves the price with that object's evaluation date,
with no error raised.

Args:
    engine (ReplicatingVarianceSwapEngine | MCVarianceSwapEngine): The
        engine.

Raises:
    TypeError: "expected ReplicatingVarianceSwapEngine or
        MCVarianceSwapEngine".)";

// ---- VarianceSwap ------------------------------------------------------------------

PyVarianceSwap variance_swap_new(PyPosition position, double strike, double notional, Date start_date,
                                 Date maturity_date, const PySettings& settings) {
    // The braces fill inner, the wrapper's one data member, with the result of the core factory.
    // Argument checks are left to that factory, so a bad strike raises before a wrapper exists. No
    // engine is installed here: a live contract needs set_engine() before its first valuation.
    return {VarianceSwap::make(position_to_inner(position), strike, notional, start_date, maturity_date,
                               settings.inner)};
}

// Decided by one comparison: Short gives Short and whatever else the core returns gives Long, so a
// further core enumerator would need its own case here.
PyPosition position(const PyVarianceSwap& self) {
    return self.inner->position() == Position::Short ? PyPosition::Short : PyPosition::Long;
}
double strike(const PyVarianceSwap& self) { return self.inner->strike(); }
double notional(const PyVarianceSwap& self) { return self.inner->notional(); }
Date start_date(const PyVarianceSwap& self) { return self.inner->start_date(); }
Date maturity_date(const PyVarianceSwap& self) { return self.inner->maturity_date(); }

// The result accessors take a non-const reference because asking for a figure may first run the
// valuation and write the cache. On a live contract, a figure the installed engine does not supply
// raises its own "not provided" error instead of returning zero.
double npv(PyVarianceSwap& self) { return self.inner->npv(); }
double error_estimate(PyVarianceSwap& self) { return self.inner->error_estimate(); }
double variance(PyVarianceSwap& self) { return self.inner->variance(); }
double variance_error(PyVarianceSwap& self) { return self.inner->variance_error(); }
std::size_t samples(PyVarianceSwap& self) { return self.inner->samples(); }

nb::object option_weights(PyVarianceSwap& self) {
    // Taken into a local vector first, so the valuation is over, and its errors raised, before a
    // Python list is created.
    const std::vector<VarianceOptionWeight> weights = self.inner->option_weights();
    nb::list out;
    // to_python() hands back a raw reference and nb::steal takes it over without a further
    // increment; borrowing it instead would leak one reference per entry. The core's order is
    // kept: a call struck at 100 with weight 0.02 becomes (call type, 100.0, 0.02). No weights
    // give an empty list, not None.
    for (const VarianceOptionWeight& w : weights)
        out.append(nb::make_tuple(nb::steal(to_python(from_core(w.option_type))), w.strike, w.weight));
    return out;
}

void recalculate(PyVarianceSwap& self) { self.inner->recalculate(); }
bool is_calculated(const PyVarianceSwap& self) { return self.inner->is_calculated(); }
bool is_expired(const PyVarianceSwap& self) { return self.inner->is_expired(); }

// Takes a raw PyObject because the two accepted engines are separate Python classes; both are
// reduced to the common PricingEngine pointer. Another object, None included, raises TypeError
// before self is touched, so the earlier engine stays installed.
void set_engine(PyVarianceSwap& self, PyObject* engine) {
    std::shared_ptr<PricingEngine> core;
    // The instance test has to come first, because acquire_unchecked() relies on it. The copied
    // shared pointer keeps the engine alive once the temporary Ref is gone.
    if (is_instance<PyReplicatingVarianceSwapEngine>(engine))
        core = Ref<PyReplicatingVarianceSwapEngine>::acquire_unchecked(engine)->engine;
    else if (is_instance<PyMCVarianceSwapEngine>(engine))
        core = Ref<PyMCVarianceSwapEngine>::acquire_unchecked(engine)->engine;
    else
        throw_error(PyExc_TypeError, "expected ReplicatingVarianceSwapEngine or MCVarianceSwapEngine");
    self.inner->set_pricing_engine(std::move(core));
}

}  // namespace variance_swap_binding

PyTypeObject* PyVarianceSwap::create_type() {
    namespace b = variance_swap_binding;
    // Given to the functions that take a non-const reference, since they may write the cache or
    // the engine. A new method that can trigger a valuation needs it too.
    constexpr Borrow X = Borrow::Exclusive;
    // Functions and docstrings are paired by hand, and the docstrings all have the same type, so a
    // mismatched pair would still compile.
    return ClassBuilder<PyVarianceSwap>(b::VARIANCE_SWAP_DOC)
        .init<&b::variance_swap_new>()
        .method<&b::position>(b::POSITION_DOC)
        .method<&b::strike>(b::STRIKE_DOC)
        .method<&b::notional>(b::NOTIONAL_DOC)
        .method<&b::start_date>(b::START_DATE_DOC)
        .method<&b::maturity_date>(b::MATURITY_DATE_DOC)
        .method<&b::npv, X>(b::NPV_DOC)
        .method<&b::error_estimate, X>(b::ERROR_ESTIMATE_DOC)
        .method<&b::variance, X>(b::VARIANCE_DOC)
        .method<&b::variance_error, X>(b::VARIANCE_ERROR_DOC)
        .method<&b::samples, X>(b::SAMPLES_DOC)
        .method<&b::option_weights, X>(b::OPTION_WEIGHTS_DOC)
        .method<&b::recalculate, X>(b::RECALCULATE_DOC)
        .method<&b::is_calculated>(b::IS_CALCULATED_DOC)
        .method<&b::is_expired>(b::IS_EXPIRED_DOC)
        .method<&b::set_engine, X>(b::SET_ENGINE_DOC)
        .create();
}

}  // namespace orvane::py
