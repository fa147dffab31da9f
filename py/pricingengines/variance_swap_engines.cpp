/*
 * Builds the two variance-swap pricing engines that Python code can create from a Black-Scholes
 * process object. A constructor function takes the shared core process out of its Python wrapper,
 * fills in defaults for omitted arguments, and passes the rest to the core engine's make; the
 * result becomes the single field of the new Python object. The engines work on the caller's
 * process itself, so they hold no separate set of market inputs. The create_type methods pair
 * constructor with docstring, and neither type registers a method of its own.
 */
#include "py/pricingengines/variance_swap_engines.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "py/processes/black_scholes_process.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace variance_swap_engines_binding {

// ---- docstrings ------------------------------------------------------------------

constexpr const char* REPLICATING_DOC =
    R"(ReplicatingVarianceSwapEngine(process, call_strikes, put_strikes, *, dk=5.0)
--

Discrete log-payoff replication on a retained live Black-Scholes market.)";

// The signature line, the -- line and the blank line after it follow the layout CPython reads as a
// text signature, so help() can show the keywords. The defaults printed there are text; the values
// in force are set in mc_new.
constexpr const char* MC_DOC =
    R"(MCVarianceSwapEngine(process, *, steps=None, steps_per_year=None, samples=None, tolerance=None, max_samples=None, seed=0)
--

Monte Carlo variance-swap engine on a live Black-Scholes market.

It estimates the integrated variance of the log-price diffusion along
simulated paths, not squared returns. Exactly one of steps and
steps_per_year, and exactly one of samples and tolerance, must be given.
tolerance is an absolute standard-error target on the annualized variance,
not a cash target; max_samples caps such a run (50000 when not given). A
nonzero seed reproduces every recalculation exactly; seed 0 draws a fresh
seed at every calculation.

Args:
    process (BlackScholesProcess): The process, shared.
    steps (int | None): Time steps per path.
    steps_per_year (int | None): Time steps per year, instead of steps.
    samples (int | None): The number of paths.
    tolerance (float | None): The target standard error of the variance,
        instead of samples.
    max_samples (int | None): The cap on the paths drawn to a tolerance.
    seed (int): The generator seed, below 2**32.

Raises:
    OrvaneError: "variance MC seed exceeds 32-bit range", "exactly one of
        steps and steps per year must be given", "variance MC step limit
        exceeded", "exactly one of samples and tolerance must be given",
        "variance MC tolerance must be finite and positive", "variance MC
        maximum samples below initial batch", "variance MC samples outside
        supported range", "required samples exceed maximum samples",
        "variance MC work limit exceeded".)";

// ---- constructors ------------------------------------------------------------------

PyReplicatingVarianceSwapEngine replicating_new(const PyBlackScholesProcess& process,
                                                std::vector<double> call_strikes, std::vector<double> put_strikes,
                                                Opt<double> dk) {
    // The fallback of 5.0 repeats the dk=5.0 of the docstring signature, so change both together.
    // Calls go before puts: both lists have the same type, and the compiler would accept them
    // swapped.
    return {ReplicatingVarianceSwapEngine::make(process.inner, call_strikes, put_strikes, dk.value_or(5.0))};
}

// The doubled optional lets a keyword be left out or be given as None; or_none() folds both into
// one empty optional for the core.
PyMCVarianceSwapEngine mc_new(const PyBlackScholesProcess& process, Opt<std::optional<std::size_t>> steps,
                              Opt<std::optional<std::size_t>> steps_per_year,
                              Opt<std::optional<std::size_t>> samples, Opt<std::optional<double>> tolerance,
                              Opt<std::optional<std::size_t>> max_samples, Opt<std::uint64_t> seed) {
    // Nothing is resolved between the competing keywords here. For example, steps=100 with
    // samples=20000 reaches make as 100, empty, 20000, empty, empty, 0, and make rejects a bad
    // combination.
    return {MCVarianceSwapEngine::make(process.inner, steps.or_none(), steps_per_year.or_none(), samples.or_none(),
                                       tolerance.or_none(), max_samples.or_none(), seed.value_or(0))};
}

}  // namespace variance_swap_engines_binding

PyTypeObject* PyReplicatingVarianceSwapEngine::create_type() {
    namespace b = variance_swap_engines_binding;
    // A function pointer carries parameter types but no names, so the keyword names come from the
    // docstring signature; keep its order in step with replicating_new.
    return ClassBuilder<PyReplicatingVarianceSwapEngine>(b::REPLICATING_DOC).init<&b::replicating_new>().create();
}

PyTypeObject* PyMCVarianceSwapEngine::create_type() {
    namespace b = variance_swap_engines_binding;
    return ClassBuilder<PyMCVarianceSwapEngine>(b::MC_DOC).init<&b::mc_new>().create();
}

}  // namespace orvane::py
