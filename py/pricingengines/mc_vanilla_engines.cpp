/*
 * Binds four Monte Carlo vanilla engines to Python: European on pseudo-random paths, European on
 * Sobol paths, European under Heston, and American by least squares. Their constructors share one
 * route. settings_of turns the common keywords into an McSettings, the constructor picks a core
 * builder for its process, and build applies the settings that were given and returns the finished
 * engine. Only mc_american_new does more, checking the basis code and setting its regression
 * options before it joins that route. Conflicts between settings are left to the core builders, so
 * the constructors behave alike.
 */
#include "py/pricingengines/mc_vanilla_engines.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/methods/montecarlo/lsm_basis_system.hpp"
#include "py/processes/black_scholes_process.hpp"
#include "py/processes/heston_process.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace mc_vanilla_engines_binding {

// ---- docstrings ------------------------------------------------------------------

constexpr const char* MC_EUROPEAN_DOC =
    R"(MCEuropeanEngine(process, steps=None, steps_per_year=None, samples=None, absolute_tolerance=None, max_samples=None, seed=None, antithetic=None)
--

Monte Carlo engine for European vanilla options on pseudo-random paths.

Exactly one of steps and steps_per_year must be given; samples fixes the
path count, absolute_tolerance instead draws paths until the error estimate
falls below it (at most max_samples). A nonzero seed reproduces the price
bit for bit; seed None or 0 draws a fresh seed at every calculation. The
option receives the NPV and its error estimate.

Args:
    process (BlackScholesProcess): The process, shared.
    steps (int | None): Time steps per path.
    steps_per_year (int | None): Time steps per year, instead of steps.
    samples (int | None): The number of paths.
    absolute_tolerance (float | None): The target error estimate, instead of
        samples.
    max_samples (int | None): The cap on the paths drawn to a tolerance.
    seed (int | None): The generator seed, below 2**32.
    antithetic (bool | None): Whether to use antithetic paths; None is off.

Raises:
    OrvaneError: "number of steps not given", "number of steps
        overspecified", "number of samples already set", "timeSteps must be
        positive, 0 not allowed", "timeStepsPerYear must be positive, 0 not
        allowed".)";

// The keyword list equals that of MC_EUROPEAN_DOC even though two keywords are refused, because
// both constructors feed the same settings_of. A caller who passes one of the two gets the core's
// error and not a complaint about an unknown keyword.
constexpr const char* QMC_EUROPEAN_DOC =
    R"(QMCEuropeanEngine(process, steps=None, steps_per_year=None, samples=None, absolute_tolerance=None, max_samples=None, seed=None, antithetic=None)
--

Quasi-Monte Carlo engine for European vanilla options on Sobol paths.

The sample count is fixed and must be given; the option receives the NPV
without an error estimate. The seed only initialises the direction numbers,
so equal inputs always give equal prices, with or without a seed.

Args:
    process (BlackScholesProcess): The process, shared.
    steps (int | None): Time steps per path.
    steps_per_year (int | None): Time steps per year, instead of steps.
    samples (int | None): The number of paths, required.
    absolute_tolerance (float | None): Refused: Sobol paths give no error
        estimate.
    max_samples (int | None): Refused.
    seed (int | None): The direction-number seed, below 2**32.
    antithetic (bool | None): Whether to use antithetic paths; None is off.

Raises:
    OrvaneError: "number of steps not given", "number of steps
        overspecified", "number of samples already set", "chosen random
        generator policy does not allow an error estimate", "sample count
        exceeds random generator period", "QMC requires positive fixed
        samples", "QMC requires positive steps", "QMC does not support
        max_samples".)";

// The process brings the path scheme with it, so unlike the grid engine this one has no scheme
// keyword.
constexpr const char* MC_HESTON_DOC =
    R"(MCEuropeanHestonEngine(process, steps=None, steps_per_year=None, samples=None, absolute_tolerance=None, max_samples=None, seed=None, antithetic=None)
--

Monte Carlo engine for European vanilla options under a Heston process.

Paths follow the process's quadratic-exponential scheme on pseudo-random
draws. The settings and the seed rule are those of MCEuropeanEngine; the
option receives the NPV and its error estimate.

Args:
    process (HestonProcess): The process, shared.
    steps (int | None): Time steps per path.
    steps_per_year (int | None): Time steps per year, instead of steps.
    samples (int | None): The number of paths.
    absolute_tolerance (float | None): The target error estimate, instead of
        samples.
    max_samples (int | None): The cap on the paths drawn to a tolerance.
    seed (int | None): The generator seed, below 2**32.
    antithetic (bool | None): Whether to use antithetic paths; None is off.

Raises:
    OrvaneError: "number of steps not given", "number of steps
        overspecified", "number of samples already set", "timeSteps must be
        positive, 0 not allowed", "timeStepsPerYear must be positive, 0 not
        allowed".)";

// The basis numbers are the values of the core's LsmPolynomialType, cast directly in
// mc_american_new. Reordering that enumeration would change what a Python caller's number selects,
// and the upper end 6 has to stay the value of Chebyshev2nd.
constexpr const char* MC_AMERICAN_DOC =
    R"(MCAmericanEngine(process, steps=None, steps_per_year=None, samples=None, absolute_tolerance=None, max_samples=None, seed=None, antithetic=None, polynomial_order=None, calibration_samples=None, basis_system=0)
--

Least-squares Monte Carlo engine for American and Bermudan vanilla options.

A first simulation on calibration paths fits the exercise rule by
regression on a polynomial basis; a second, independent one prices with it.
The regression paths are seeded from seed, so a nonzero seed reproduces the
price bit for bit. The option receives the NPV, its error estimate and the
additional result "exerciseProbability", the fraction of paths exercised
before expiry. A European option is refused when it is calculated.

Args:
    process (BlackScholesProcess): The process, shared.
    steps (int | None): Time steps per path.
    steps_per_year (int | None): Time steps per year, instead of steps.
    samples (int | None): The number of pricing paths.
    absolute_tolerance (float | None): The target error estimate, instead of
        samples.
    max_samples (int | None): The cap on the paths drawn to a tolerance.
    seed (int | None): The generator seed, below 2**32.
    antithetic (bool | None): Whether to use antithetic paths; None is off.
    polynomial_order (int | None): The order of the regression basis; None
        is 2.
    calibration_samples (int | None): The regression paths; None is 2048.
    basis_system (int): 0 Monomial, 1 Laguerre, 2 Hermite, 3 Hyperbolic,
        4 Legendre, 5 Chebyshev, 6 Chebyshev2nd.

Raises:
    ValueError: "unknown polynomial basis" for a basis_system outside 0..6.
    OrvaneError: "number of steps not given", "number of steps
        overspecified", "number of samples already set", "insufficient
        polynomial type" (Legendre or Chebyshev), "timeSteps must be
        positive, 0 not allowed", "timeStepsPerYear must be positive, 0 not
        allowed".)";

// ---- the shared keyword front ------------------------------------------------------

// The keywords every engine takes, as converted; unset stays unset.
struct McSettings {
    // An empty optional and a 0 are different things here: empty means the builder is never told,
    // while 0 is passed on and refused by the core.
    std::optional<std::size_t> steps;
    // The alternative to steps. Both may be set at this point, as the struct carries conflicts on
    // without judging them.
    std::optional<std::size_t> steps_per_year;
    // For the Sobol engine this one is required, for the others it competes with
    // absolute_tolerance.
    std::optional<std::size_t> samples;
    // Stays empty unless given, so a run with a fixed path count never sets a tolerance.
    std::optional<double> absolute_tolerance;
    // Kept even for the Sobol engine, which refuses it, so that the refusal happens instead of the
    // value being dropped.
    std::optional<std::size_t> max_samples;
    // Not optional, because 0 already stands for no seed: None and 0 mean the same to the caller.
    std::uint32_t seed;
    // A plain flag for the same reason, None being the same as false.
    bool antithetic;
};

// Every constructor calls this with its arguments in the same order. Three-way states (omitted,
// None, value) shrink to two here, so the code after it need not tell an omitted keyword from an
// explicit None.
McSettings settings_of(Opt<std::optional<std::size_t>> steps, Opt<std::optional<std::size_t>> steps_per_year,
                       Opt<std::optional<std::size_t>> samples, Opt<std::optional<double>> absolute_tolerance,
                       Opt<std::optional<std::size_t>> max_samples, Opt<std::optional<std::uint32_t>> seed,
                       Opt<std::optional<bool>> antithetic) {
    // The values fill McSettings by position, so this list must keep the order of its fields. The
    // step and sample counts share one type, and exchanging two of them would go unnoticed by the
    // compiler.
    return {steps.or_none(),
            steps_per_year.or_none(),
            samples.or_none(),
            absolute_tolerance.or_none(),
            max_samples.or_none(),
            seed.or_none().value_or(0),
            antithetic.or_none().value_or(false)};
}

// Fills a core builder with the set values and builds its engine.
template <class Builder>
auto build(Builder builder, const McSettings& s) {
    // The test asks whether a value is present, not whether it is nonzero: steps=0 still calls
    // with_steps(0), which lets the core report it. The return values of the setters are dropped,
    // so this relies on each of them changing the builder in place.
    if (s.steps) builder.with_steps(*s.steps);
    // Applied after steps and not instead of it, so that giving both reaches the builder as a
    // conflict and neither wins quietly.
    if (s.steps_per_year) builder.with_steps_per_year(*s.steps_per_year);
    if (s.samples) builder.with_samples(*s.samples);
    // When samples and a tolerance are both given, the builder sees samples first and the
    // tolerance second.
    if (s.absolute_tolerance) builder.with_absolute_tolerance(*s.absolute_tolerance);
    if (s.max_samples) builder.with_max_samples(*s.max_samples);
    // Called without a test, as the seed has a definite value by now. For the pseudo-random
    // engines 0 asks for a fresh seed at each calculation.
    builder.with_seed(s.seed);
    builder.with_antithetic_variate(s.antithetic);
    // The return type is whatever the builder makes, which lets one function serve builders of
    // different engines. The builder is a by-value parameter, so the settings stay out of the
    // caller's object.
    return builder.build();
}

// ---- constructors ------------------------------------------------------------------

PyMCEuropeanEngine mc_european_new(const PyBlackScholesProcess& process,
                                   Opt<std::optional<std::size_t>> steps,
                                   Opt<std::optional<std::size_t>> steps_per_year,
                                   Opt<std::optional<std::size_t>> samples,
                                   Opt<std::optional<double>> absolute_tolerance,
                                   Opt<std::optional<std::size_t>> max_samples,
                                   Opt<std::optional<std::uint32_t>> seed, Opt<std::optional<bool>> antithetic) {
    const McSettings s =
        settings_of(steps, steps_per_year, samples, absolute_tolerance, max_samples, seed, antithetic);
    // The builder is a temporary made for this call, so no setting carries over from one engine to
    // the next.
    return {build(MakeMcEuropeanEngine<PseudoRandom>(process.inner), s)};
}

PyQMCEuropeanEngine qmc_european_new(const PyBlackScholesProcess& process,
                                     Opt<std::optional<std::size_t>> steps,
                                     Opt<std::optional<std::size_t>> steps_per_year,
                                     Opt<std::optional<std::size_t>> samples,
                                     Opt<std::optional<double>> absolute_tolerance,
                                     Opt<std::optional<std::size_t>> max_samples,
                                     Opt<std::optional<std::uint32_t>> seed, Opt<std::optional<bool>> antithetic) {
    // All seven keywords are collected, including the two this engine refuses, and build hands
    // them on like the rest.
    const McSettings s =
        settings_of(steps, steps_per_year, samples, absolute_tolerance, max_samples, seed, antithetic);
    // The generator type is the only difference from mc_european_new; everything else about the
    // two constructors is shared.
    return {build(MakeMcEuropeanEngine<GenericLowDiscrepancy<>>(process.inner), s)};
}

PyMCEuropeanHestonEngine mc_heston_new(const PyHestonProcess& process, Opt<std::optional<std::size_t>> steps,
                                       Opt<std::optional<std::size_t>> steps_per_year,
                                       Opt<std::optional<std::size_t>> samples,
                                       Opt<std::optional<double>> absolute_tolerance,
                                       Opt<std::optional<std::size_t>> max_samples,
                                       Opt<std::optional<std::uint32_t>> seed,
                                       Opt<std::optional<bool>> antithetic) {
    const McSettings s =
        settings_of(steps, steps_per_year, samples, absolute_tolerance, max_samples, seed, antithetic);
    // This builder takes no generator argument, and its process is a Heston process, so it cannot
    // be exchanged with the Black-Scholes builders above.
    return {build(MakeMcEuropeanHestonEngine(process.inner), s)};
}

PyMCAmericanEngine mc_american_new(const PyBlackScholesProcess& process, Opt<std::optional<std::size_t>> steps,
                                   Opt<std::optional<std::size_t>> steps_per_year,
                                   Opt<std::optional<std::size_t>> samples,
                                   Opt<std::optional<double>> absolute_tolerance,
                                   Opt<std::optional<std::size_t>> max_samples,
                                   Opt<std::optional<std::uint32_t>> seed, Opt<std::optional<bool>> antithetic,
                                   Opt<std::optional<std::size_t>> polynomial_order,
                                   Opt<std::optional<std::size_t>> calibration_samples,
                                   Opt<std::int32_t> basis_system) {
    // Checked before a builder exists, so a bad code raises ValueError even if the steps are wrong
    // as well. A code of -1 reads as 4294967295, far above the last enumerator, and one comparison
    // thus covers both ends of the range.
    const std::int32_t basis = basis_system.value_or(0);
    // read unsigned, so every negative code is unknown too
    if (static_cast<std::uint32_t>(basis) > static_cast<std::uint32_t>(LsmPolynomialType::Chebyshev2nd))
        throw_error(PyExc_ValueError, "unknown polynomial basis");
    const McSettings s =
        settings_of(steps, steps_per_year, samples, absolute_tolerance, max_samples, seed, antithetic);
    // Named, unlike the builders of the other constructors, because three options of its own have
    // to be set before the shared ones are applied.
    MakeMcAmericanEngine builder(process.inner);
    // The default order 2 is supplied here, so it holds whatever the core builder would start
    // with.
    builder.with_polynomial_order(polynomial_order.or_none().value_or(2));
    // In contrast to the order, an unset count leaves the builder untouched, so the 2048 in the
    // docstring is the core's own default and must follow it. A given 0 counts as set and is
    // passed on.
    if (const std::optional<std::size_t> n = calibration_samples.or_none()) builder.with_calibration_samples(*n);
    // The cast is covered by the range check at the top, which has to stay ahead of it: without it
    // a number with no enumerator would reach the core.
    builder.with_basis_system(static_cast<LsmPolynomialType>(basis));
    // build takes its builder by value, so the move hands this one over with its regression
    // options instead of copying it. It is not used afterwards.
    return {build(std::move(builder), s)};
}

}  // namespace mc_vanilla_engines_binding

PyTypeObject* PyMCEuropeanEngine::create_type() {
    namespace b = mc_vanilla_engines_binding;
    // No separate __init__ text is bound, so the class docstring carries the signature together
    // with the arguments and errors. The other three classes follow the same pattern.
    return ClassBuilder<PyMCEuropeanEngine>(b::MC_EUROPEAN_DOC).init<&b::mc_european_new>().create();
}

PyTypeObject* PyQMCEuropeanEngine::create_type() {
    namespace b = mc_vanilla_engines_binding;
    // The generator is a template argument fixed at compile time, so Sobol pricing is a Python
    // class of its own and not a switch on MCEuropeanEngine.
    return ClassBuilder<PyQMCEuropeanEngine>(b::QMC_EUROPEAN_DOC).init<&b::qmc_european_new>().create();
}

PyTypeObject* PyMCEuropeanHestonEngine::create_type() {
    namespace b = mc_vanilla_engines_binding;
    // The constructor's first parameter type decides which process is accepted, so a
    // BlackScholesProcess does not fit this class.
    return ClassBuilder<PyMCEuropeanHestonEngine>(b::MC_HESTON_DOC).init<&b::mc_heston_new>().create();
}

PyTypeObject* PyMCAmericanEngine::create_type() {
    namespace b = mc_vanilla_engines_binding;
    // The docstring and mc_american_new both list three keywords beyond the common seven, and the
    // two lists must be changed together.
    return ClassBuilder<PyMCAmericanEngine>(b::MC_AMERICAN_DOC).init<&b::mc_american_new>().create();
}

}  // namespace orvane::py
