/*
 * Exposes four bounded global optimizers to Python as calibration methods. Arg specialisations
 * first convert the bounds, seeds and counts, refusing bools where a number is meant; the
 * constructor functions then fill in defaults and assemble the core options, the search box and
 * the iteration budget. The resulting core method lives inside the Python object. A calibration
 * runs on that same method, which is why last_result can later read the outcome from it.
 */
#include "py/optimization/global_calibration.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "optimize/global_options.hpp"
#include "optimize/problem.hpp"
#include "py/optimize/minimize.hpp"
#include "py/toolkit/toolkit.hpp"
#include "support/format.hpp"

namespace orvane::py {

namespace global_calibration_binding {

// bounds: a sequence (not a string) of (low, high) tuples.
struct BoxArg {
    // Two parallel vectors: index i of lower and index i of upper belong to the same pair.
    opt::Bounds bounds;
};
// seed: an unsigned 64-bit integer, never a bool.
struct SeedArg {
    std::uint64_t value;
};
// A count option that may be None (absent); a bool is refused by name.
struct OptionalCount {
    // Empty stands for None, which leaves the choice of a value to the core.
    std::optional<std::size_t> value;
};
// A count option that must be given as an integer; a bool is refused by name.
struct RequiredCount {
    std::size_t value;
};

}  // namespace global_calibration_binding

namespace gcb = global_calibration_binding;

// These specialisations belong to the enclosing namespace, where Arg is declared, so the binding
// namespace is closed before them and reopened after. They must also be declared before any use
// that would instantiate Arg for these types.
template <>
struct Arg<gcb::BoxArg> {
    static gcb::BoxArg load(PyObject* o, const char* arg) {
        // The sequence reference is owned here and has to be released on both the normal and the
        // throwing path.
        PyObject* seq = load_sequence(o, arg);
        gcb::BoxArg out;
        // A bad pair, a bound that is not a number or a failed allocation can all throw inside
        // this block; without the catch, seq would leak.
        try {
            const Py_ssize_t n = PySequence_Fast_GET_SIZE(seq);
            out.bounds.lower.reserve(static_cast<std::size_t>(n));
            out.bounds.upper.reserve(static_cast<std::size_t>(n));
            for (Py_ssize_t i = 0; i < n; ++i) {
                // A borrowed reference, valid while seq is held.
                PyObject* pair = PySequence_Fast_GET_ITEM(seq, i);
                // Only tuples of length two are accepted, so the list [0.0, 1.0] is refused, while
                // a two-field namedtuple passes because it is a tuple subclass.
                if (!PyTuple_Check(pair) || PyTuple_GET_SIZE(pair) != 2)
                    throw_error(PyExc_TypeError,
                                fmt("argument '{}': each bound must be a (low, high) tuple, not '{}'", arg,
                                    type_name(pair)));
                // Pairs are split by column: [(0.0, 1.0), (2.0, 3.0)] gives lower {0.0, 2.0} and
                // upper {1.0, 3.0}. Whether low lies below high is not tested in this loader.
                out.bounds.lower.push_back(Arg<double>::load(PyTuple_GET_ITEM(pair, 0), arg));
                out.bounds.upper.push_back(Arg<double>::load(PyTuple_GET_ITEM(pair, 1), arg));
            }
        } catch (...) {
            Py_DECREF(seq);
            throw;
        }
        Py_DECREF(seq);
        return out;
    }
};

template <>
struct Arg<gcb::SeedArg> {
    // The argument name is not needed, since strict_global_seed receives only the object.
    static gcb::SeedArg load(PyObject* o, const char*) { return {strict_global_seed(o)}; }
};

template <>
struct Arg<gcb::OptionalCount> {
    static gcb::OptionalCount load(PyObject* o, const char* arg) {
        // None is handled first, as it is a valid value here and must not reach the integer
        // conversion.
        if (o == Py_None) return {std::nullopt};
        // In Python bool is a subclass of int, so without this step True could pass as the count
        // 1.
        reject_global_bool(o, arg);
        return {Arg<std::size_t>::load(o, arg)};
    }
};

template <>
struct Arg<gcb::RequiredCount> {
    // Differs from OptionalCount in having no branch for None, which goes on to the integer loader
    // like any other object.
    static gcb::RequiredCount load(PyObject* o, const char* arg) {
        reject_global_bool(o, arg);
        return {Arg<std::size_t>::load(o, arg)};
    }
};

namespace global_calibration_binding {

using Population = std::optional<std::vector<std::vector<double>>>;

// The numeric defaults shown in this signature are written again in de_new, seed in
// global_options. The docstring does not set them, so a change has to be made in both places.
constexpr const char* DE_DOC =
    R"(DifferentialEvolution(bounds, *, seed=0, population_size=None, initial_population=None, xatol=None, fatol=None, mutation=0.8, recombination=0.9, maxiter=None, maxfev=None)
--

Bounded global calibration in projected free-parameter order.

The complete search box must satisfy the model's constraint.

Construct a bounded, deterministic DE/rand/1/bin calibration method.

Bounds and population coordinates use the free parameter order.
Invalid candidates abort before pricing rather than receiving a penalty.)";

constexpr const char* PS_DOC =
    R"(ParticleSwarm(bounds, *, seed=0, population_size=None, initial_population=None, xatol=None, fatol=None, inertia=0.7, cognitive=1.4, social=1.4, velocity_clamp=0.2, maxiter=None, maxfev=None)
--

Bounded global calibration in projected free-parameter order.

The complete search box must satisfy the model's constraint.

Construct a bounded, deterministic global-best particle swarm calibration method.

Bounds and population coordinates use the free parameter order.
Invalid candidates abort before pricing rather than receiving a penalty.)";

// Has no population arguments, unlike the other three signatures, because the method follows a
// single chain. Its defaults are repeated in hsa_new.
constexpr const char* HSA_DOC =
    R"(HybridSimulatedAnnealing(bounds, *, seed=0, initial_temperature=1.0, cooling_rate=0.95, step_size=0.25, local_search_interval=10, local_search_steps=4, reanneal_interval=100, xatol=None, fatol=None, maxiter=None, maxfev=None)
--

Bounded hybrid annealing calibration in projected free-parameter order.

The complete search box must satisfy the model's constraint.

Construct a seeded single-chain annealing method with coordinate local searches.
Bounds use the free parameter order; no population is constructed.
Invalid candidates abort before pricing rather than receiving a penalty.)";

constexpr const char* FIREFLY_DOC =
    R"(Firefly(bounds, *, seed=0, population_size=None, initial_population=None, xatol=None, fatol=None, alpha=0.25, beta0=1.0, gamma=1.0, alpha_decay=0.97, maxiter=None, maxfev=None)
--

Bounded global calibration in projected free-parameter order.

The complete search box must satisfy the model's constraint.

Construct a bounded, deterministic synchronous normalized firefly calibration method.

Bounds and population coordinates use the free parameter order.
Invalid candidates abort before pricing rather than receiving a penalty.)";

// The $self marker is CPython's notation for the instance argument, which is hidden when the
// signature of a bound method is shown.
constexpr const char* LAST_RESULT_DOC = R"(last_result($self)
--

Copy the exact last global result, or None before a completed run.

Exhausted runs are retained without being labelled successful.)";

constexpr const char* HSA_LAST_RESULT_DOC = R"(last_result($self)
--

Copy the exact last result, or None before a completed run.

Exhausted runs retain their actual counters without being labelled successful.)";

// Gathers the options shared by the three population methods. The annealing method does not go
// through here.
opt::GlobalOptions global_options(Opt<SeedArg> seed, Opt<OptionalCount> population_size,
                                  Opt<Population> initial_population, Opt<std::optional<double>> xatol,
                                  Opt<std::optional<double>> fatol) {
    opt::GlobalOptions g;
    // Leaving the seed out means 0, a fixed value, so repeated runs do not draw a different seed
    // each time.
    g.seed = seed ? seed->value : 0;
    // An argument left out and an explicit None end up the same: both give an empty population
    // size.
    g.population_size = population_size ? population_size->value : std::nullopt;
    g.initial_population = initial_population.or_none();
    g.xatol = xatol.or_none();
    g.fatol = fatol.or_none();
    return g;
}

// Used by all four constructors. A limit that is left out or None stays empty, so no cap is chosen
// on this side.
opt::Common budget(Opt<OptionalCount> maxiter, Opt<OptionalCount> maxfev) {
    opt::Common common;
    common.maxiter = maxiter ? maxiter->value : std::nullopt;
    common.maxfev = maxfev ? maxfev->value : std::nullopt;
    return common;
}

PyDifferentialEvolution de_new(BoxArg bounds, Opt<SeedArg> seed, Opt<OptionalCount> population_size,
                               Opt<Population> initial_population, Opt<std::optional<double>> xatol,
                               Opt<std::optional<double>> fatol, Opt<double> mutation, Opt<double> recombination,
                               Opt<OptionalCount> maxiter, Opt<OptionalCount> maxfev) {
    opt::DifferentialEvolutionOptions options;
    // The population is a vector of vectors, so it is moved rather than copied; initial_population
    // must not be read after this line.
    options.global = global_options(seed, population_size, std::move(initial_population), xatol, fatol);
    options.mutation = mutation.value_or(0.8);
    options.recombination = recombination.value_or(0.9);
    // The box and the options are moved into the core method, which is then stored by value in the
    // Python object.
    return PyDifferentialEvolution{
        DifferentialEvolution(std::move(bounds.bounds), std::move(options), budget(maxiter, maxfev))};
}

PyParticleSwarm ps_new(BoxArg bounds, Opt<SeedArg> seed, Opt<OptionalCount> population_size,
                       Opt<Population> initial_population, Opt<std::optional<double>> xatol,
                       Opt<std::optional<double>> fatol, Opt<double> inertia, Opt<double> cognitive,
                       Opt<double> social, Opt<double> velocity_clamp, Opt<OptionalCount> maxiter,
                       Opt<OptionalCount> maxfev) {
    opt::ParticleSwarmOptions options;
    options.global = global_options(seed, population_size, std::move(initial_population), xatol, fatol);
    // These four fallbacks have to match the signature in PS_DOC: 0.7, 1.4, 1.4 and 0.2.
    options.inertia = inertia.value_or(0.7);
    options.cognitive = cognitive.value_or(1.4);
    options.social = social.value_or(1.4);
    options.velocity_clamp = velocity_clamp.value_or(0.2);
    return PyParticleSwarm{ParticleSwarm(std::move(bounds.bounds), std::move(options), budget(maxiter, maxfev))};
}

// Fills the seed and the two tolerances itself, since these options keep them as direct members
// and not in a shared global part.
PyHybridSimulatedAnnealing hsa_new(BoxArg bounds, Opt<SeedArg> seed, Opt<double> initial_temperature,
                                   Opt<double> cooling_rate, Opt<double> step_size,
                                   Opt<RequiredCount> local_search_interval, Opt<RequiredCount> local_search_steps,
                                   Opt<RequiredCount> reanneal_interval, Opt<std::optional<double>> xatol,
                                   Opt<std::optional<double>> fatol, Opt<OptionalCount> maxiter,
                                   Opt<OptionalCount> maxfev) {
    opt::HybridSimulatedAnnealingOptions options;
    options.seed = seed ? seed->value : 0;
    options.initial_temperature = initial_temperature.value_or(1.0);
    options.cooling_rate = cooling_rate.value_or(0.95);
    options.step_size = step_size.value_or(0.25);
    // Leaving the argument out gives 10. The count type has no empty state, so the core receives a
    // definite number for this and the next two fields.
    options.local_search_interval = local_search_interval ? local_search_interval->value : 10;
    options.local_search_steps = local_search_steps ? local_search_steps->value : 4;
    options.reanneal_interval = reanneal_interval ? reanneal_interval->value : 100;
    options.xatol = xatol.or_none();
    options.fatol = fatol.or_none();
    return PyHybridSimulatedAnnealing{
        HybridSimulatedAnnealing(std::move(bounds.bounds), options, budget(maxiter, maxfev))};
}

PyFirefly firefly_new(BoxArg bounds, Opt<SeedArg> seed, Opt<OptionalCount> population_size,
                      Opt<Population> initial_population, Opt<std::optional<double>> xatol,
                      Opt<std::optional<double>> fatol, Opt<double> alpha, Opt<double> beta0, Opt<double> gamma,
                      Opt<double> alpha_decay, Opt<OptionalCount> maxiter, Opt<OptionalCount> maxfev) {
    opt::FireflyOptions options;
    options.global = global_options(seed, population_size, std::move(initial_population), xatol, fatol);
    // As with the other methods, only missing values are replaced here: alpha=0.0 given by the
    // caller stays 0.0 and does not become 0.25.
    options.alpha = alpha.value_or(0.25);
    options.beta0 = beta0.value_or(1.0);
    options.gamma = gamma.value_or(1.0);
    options.alpha_decay = alpha_decay.value_or(0.97);
    return PyFirefly{Firefly(std::move(bounds.bounds), std::move(options), budget(maxiter, maxfev))};
}

// A fresh OptimizeResult copied from the stored run, or None.
template <class T>
PyObject* last_result(const T& self) {
    // The pointer is not owned here and refers to the result kept by the method. It is null until
    // a run has been completed.
    const opt::Minimize* result = self.method.global_result();
    // The caller receives a reference of its own, so None needs one too.
    if (!result) return Py_NewRef(Py_None);
    return PyOptimizeResult::from_core(*result);
}

}  // namespace global_calibration_binding

// last_result is a template, so each of the four classes binds its own instance of it and reads
// its own method member.
PyTypeObject* PyDifferentialEvolution::create_type() {
    return ClassBuilder<PyDifferentialEvolution>(gcb::DE_DOC)
        .init<&gcb::de_new>()
        .method<&gcb::last_result<PyDifferentialEvolution>>(gcb::LAST_RESULT_DOC)
        .create();
}
PyTypeObject* PyParticleSwarm::create_type() {
    return ClassBuilder<PyParticleSwarm>(gcb::PS_DOC)
        .init<&gcb::ps_new>()
        .method<&gcb::last_result<PyParticleSwarm>>(gcb::LAST_RESULT_DOC)
        .create();
}
// Uses a separate last_result docstring, while the code behind the method is the same template as
// for the other three classes.
PyTypeObject* PyHybridSimulatedAnnealing::create_type() {
    return ClassBuilder<PyHybridSimulatedAnnealing>(gcb::HSA_DOC)
        .init<&gcb::hsa_new>()
        .method<&gcb::last_result<PyHybridSimulatedAnnealing>>(gcb::HSA_LAST_RESULT_DOC)
        .create();
}
PyTypeObject* PyFirefly::create_type() {
    return ClassBuilder<PyFirefly>(gcb::FIREFLY_DOC)
        .init<&gcb::firefly_new>()
        .method<&gcb::last_result<PyFirefly>>(gcb::LAST_RESULT_DOC)
        .create();
}

}  // namespace orvane::py
