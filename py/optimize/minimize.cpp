// minimize: the Python entry to the optimizer library.
#include "py/optimize/minimize.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "optimize/error.hpp"
#include "optimize/minimize.hpp"
#include "py/optimize/objective_bridge.hpp"
#include "py/toolkit/toolkit.hpp"
#include "support/format.hpp"

namespace nb = nanobind;

namespace orvane::py {

namespace optimize_binding {

// CPython treats a leading "name(...)" line followed by a "--" line as the signature of a built-in
// function and the rest as its doc text. Keep that form, and keep the parameter names, order and
// defaults in step with minimize below.
constexpr const char* MINIMIZE_DOC =
    R"(minimize(fun, x0, method="Nelder-Mead", options=None, callback=None, jac=None, bounds=None, constraints=None)
--

Minimize a scalar function of one or more variables.

Args:
    fun (Callable): Called as fun(x) with a float64 array; returns a float.
    x0 (Sequence[float]): The starting point.
    method (str): "Nelder-Mead", "BFGS", "L-BFGS-B", "SLSQP", or
        "Differential-Evolution", "Particle-Swarm", "Hybrid-Simulated-Annealing" or "Firefly" (any case).
    options (dict | None): Nelder-Mead accepts maxiter, maxfev, xatol,
        fatol and adaptive. BFGS accepts maxiter, gtol and eps. L-BFGS-B
        accepts maxiter, maxfev, maxcor, ftol, gtol and eps. SLSQP accepts
        maxiter, maxfev and ftol. Differential-Evolution accepts maxiter,
        maxfev, seed, population_size, initial_population, xatol, fatol,
        mutation and recombination. Seed zero is deterministic; population
        rows are used unchanged, without inserting x0. Global convergence
        tolerances are normalized coordinate spread and absolute fun spread.
        Particle-Swarm accepts the same shared controls plus inertia, cognitive,
        social and velocity_clamp, instead of mutation and recombination.
        Its convergence additionally requires small normalized velocity.
        Hybrid-Simulated-Annealing accepts maxiter, maxfev, seed, xatol,
        fatol, initial_temperature, cooling_rate, step_size, local_search_interval,
        local_search_steps and reanneal_interval. It uses a reflected uniform
        proposal, Metropolis acceptance and bounded coordinate local searches.
        It does not accept population controls.
        Firefly accepts the shared population controls plus alpha, beta0,
        gamma and alpha_decay. Distances and random displacements are
        normalized by the finite box; attraction uses a frozen generation.
    callback (Callable | None): Called as callback(xk) after every
        iteration. Raising StopIteration stops the run with
        Status.Cancelled.
    jac (Callable | None): Analytic objective gradient for BFGS, L-BFGS-B
        or SLSQP, called as jac(x).
    bounds: L-BFGS-B or SLSQP pairs of (lower, upper), with None for an
        open side. Global methods require finite bounds and x0
        inside them; equal lower and upper bounds fix a coordinate. Other
        methods reject bounds.
    constraints (Sequence[dict] | None): SLSQP constraints with type "eq"
        (fun(x) == 0) or "ineq" (fun(x) >= 0), fun(x) returning a scalar
        or vector, and optional jac(x) returning a gradient or 2-D rows.

Returns:
    OptimizeResult: The best point found and why the run stopped.

Raises:
    OrvaneError: On an unknown method or option, or a rejected input.
    Exception: Whatever fun, jac, a constraint or callback raised, re-raised unchanged.)";

// The eight methods in the order of their names' table, then "not a method".
enum class Name : std::uint8_t {
    NelderMead,
    Bfgs,
    LBfgsB,
    Slsqp,
    DifferentialEvolution,
    ParticleSwarm,
    HybridSimulatedAnnealing,
    Firefly,
    // Its value is 8, one past the last index of NAMES, so it must stay last and must never be
    // used to index that table.
    Unknown,
};

// Canonical spellings, used both to recognise a method and to print it in messages. classify turns
// a position here straight into a Name, so a new method needs its entry at the same position in
// both lists and a larger array size.
constexpr std::array<std::string_view, 8> NAMES = {
    "Nelder-Mead", "BFGS", "L-BFGS-B", "SLSQP", "Differential-Evolution", "Particle-Swarm",
    "Hybrid-Simulated-Annealing", "Firefly",
};

// Folds only A to Z, so the result does not depend on the locale. For example 'B' becomes 'B' -
// 'A' + 'a' = 'b', which lets "bfgs" match "BFGS", while hyphens and digits must match exactly.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    // Besides being a quick exit, equal lengths keep b[i] in range in the loop below.
    if (a.size() != b.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Linear search whose hit index is the enumerator's value: "l-bfgs-b" matches at index 2, which is
// Name::LBfgsB. An empty or misspelt name falls through to Unknown, and the caller decides how to
// report it.
Name classify(std::string_view method) {
    for (std::size_t i = 0; i < NAMES.size(); ++i)
        if (equal_ignoring_ascii_case(method, NAMES[i])) return static_cast<Name>(i);
    return Name::Unknown;
}

// The name must be a real method: Unknown would index past the end of NAMES. Callers therefore use
// it only where the method is already settled, and messages about an unknown method print the
// caller's own text instead.
std::string_view display_name(Name name) { return NAMES[static_cast<std::size_t>(name)]; }

bool is_global(Name name) {
    return name == Name::DifferentialEvolution || name == Name::ParticleSwarm ||
           name == Name::HybridSimulatedAnnealing || name == Name::Firefly;
}

[[noreturn]] void value_error(std::string_view message) { throw_error(PyExc_ValueError, message); }

// None, and an omitted argument, mean "not given".
PyObject* given(const Opt<PyObject*>& arg) { return arg && *arg != Py_None ? *arg : nullptr; }

// Calls f(key, value) for each entry in the dictionary's order. The entries
// are taken first: converting a value may run Python code.
template <class F>
void for_each_option(PyObject* options, F&& f) {
    // No dictionary means no calls to f, so the option structs keep their defaults.
    if (!options) return;
    // The new list holds strong references to every key and value. A conversion that runs Python
    // code may therefore change or clear the dictionary without disturbing this loop or freeing an
    // object still being read.
    nb::object items = nb::steal(PyDict_Items(options));
    if (!items.is_valid()) throw ErrorAlreadySet{};
    const Py_ssize_t count = PyList_GET_SIZE(items.ptr());
    for (Py_ssize_t i = 0; i < count; ++i) {
        PyObject* pair = PyList_GET_ITEM(items.ptr(), i);
        f(load_str(PyTuple_GET_ITEM(pair, 0), "options"), PyTuple_GET_ITEM(pair, 1));
    }
}

// A method with its options and the budgets.
struct Setup {
    // Built from the chosen method's own options struct, so all the readers below can return one
    // type.
    opt::Method method;
    // The budgets maxiter and maxfev, kept apart from the method's options because opt::minimize
    // takes them as a separate argument.
    opt::Common common;
};

// How option values convert. Local methods: None leaves an optional option
// unset. Global methods: every value must convert (None included), and
// integer options refuse bools.
enum class Values : std::uint8_t { Local, Global };

// Converts one option value under the rules chosen by V, at compile time from the field's type T.
// With an optional field, Local hands the whole optional type to Arg, whereas Global first strips
// the optional and starts again with the inner type, so an integer inside an optional still gets
// the bool check.
template <Values V, class T>
T load_option(PyObject* v, const char* name) {
    if constexpr (V == Values::Local) {
        return Arg<T>::load(v, name);
    } else if constexpr (is_std_optional<T>) {
        // With the optional removed, None is treated like any other value and has to pass the
        // plain type's conversion. Leaving a global option at its default means omitting its key.
        return load_option<V, typename T::value_type>(v, name);
    } else if constexpr (std::integral<T> && !std::same_as<T, bool>) {
        // Must come before the conversion: bool is a subclass of int in Python, so True could
        // otherwise pass as 1. Fields that are themselves bool are excluded by the condition
        // above.
        reject_global_bool(v, name);
        return Arg<T>::load(v, name);
    } else {
        return Arg<T>::load(v, name);
    }
}

// Left undefined so that a Field which is not a pointer to a data member fails to compile.
template <class M>
struct MemberOf;
// Splits a member pointer type into its class and its field type. For &opt::Common::maxiter the
// owner is opt::Common, which tells holder_of where to write, and the type tells load_option what
// to convert to.
template <class C, class T>
struct MemberOf<T C::*> {
    using owner = C;
    using type = T;
};

// The object that holds `Field`: the budgets, the options, or their global part.
template <auto Field, class O>
auto& holder_of(O& options, opt::Common& common) {
    using C = typename MemberOf<decltype(Field)>::owner;
    // The choice rests on the class named in the member pointer. With O = ParticleSwarmOptions,
    // &opt::Common::maxiter selects common, &O::inertia selects options and
    // &opt::GlobalOptions::seed selects options.global. Discarded branches are not instantiated,
    // so local option structs need no member called global.
    if constexpr (std::same_as<C, opt::Common>)
        return common;
    else if constexpr (std::same_as<C, O>)
        return options;
    else
        return options.global;
}

// One key of an options dictionary and how it sets its field.
template <class O>
struct OptionKey {
    // Serves both as the exact, case-sensitive key to match and as the label passed to the
    // conversion for its errors.
    const char* name;
    // A plain function pointer, so keys whose fields have different types fit in one constexpr
    // table.
    void (*read)(PyObject* value, const char* name, O& options, opt::Common& common);
};

// One instantiation exists per rule set, field and options type. The value is converted in full
// before the assignment, so a failed conversion throws and leaves the field as it was.
template <Values V, auto Field, class O>
void read_field(PyObject* value, const char* name, O& options, opt::Common& common) {
    holder_of<Field>(options, common).*Field = load_option<V, typename MemberOf<decltype(Field)>::type>(value, name);
}

// The key `name` setting `Field` of the options, their global part or the
// budgets, with the value rules of a local or a global method.
template <class O, auto Field>
constexpr OptionKey<O> local(const char* name) {
    // The field is baked into the instantiated function, so the table entry needs to carry only
    // the name and this address.
    return {name, &read_field<Values::Local, Field, O>};
}
template <class O, auto Field>
constexpr OptionKey<O> global(const char* name) {
    return {name, &read_field<Values::Global, Field, O>};
}

// Ends the read at the first unknown key, so later entries are not converted. The message prints
// the canonical method name even if the caller typed another case.
[[noreturn]] void unsupported_option(Name name, std::string_view key) {
    const std::string message = fmt("method {} does not support option {}", display_name(name), key);
    // Nelder-Mead reports it as a plain error, the other methods as ValueError
    if (name == Name::NelderMead) throw_plain_error(message);
    value_error(message);
}

// Reads the dictionary's entries in order: each key is looked up in `shared`,
// then in `own`; an unknown key fails.
template <class O>
Setup read_options(PyObject* options, Name name, std::span<const OptionKey<O>> shared,
                   std::span<const OptionKey<O>> own) {
    // Both structs start from their default construction, and keys missing from the dictionary
    // leave those defaults in place.
    O o;
    opt::Common common;
    for_each_option(options, [&](std::string_view k, PyObject* v) {
        // The first match returns from the lambda, so each entry is read once; reaching the line
        // after the loops means neither table knows the key. Methods without shared keys pass an
        // empty span, which the outer loop simply walks past.
        for (const auto keys : {shared, own})
            for (const OptionKey<O>& entry : keys)
                if (k == entry.name) return entry.read(v, entry.name, o, common);
        unsupported_option(name, k);
    });
    // The typed options are turned into an opt::Method here, the last point at which O is known.
    return {std::move(o), common};
}

template <class O>
Setup local_options(PyObject* options, Name name, std::span<const OptionKey<O>> own) {
    // No shared table: each local method lists its own budget keys, since they do not all accept
    // the same ones.
    return read_options<O>(options, name, {}, own);
}

// Zero budgets are refused here, before the library sees them.
template <class O>
Setup global_options(PyObject* options, Name name, std::span<const OptionKey<O>> shared,
                     std::span<const OptionKey<O>> own) {
    // The whole dictionary is read before the budgets are checked, so an unknown key or a bad
    // value is reported ahead of a zero budget.
    Setup setup = read_options<O>(options, name, shared, own);
    const opt::Common& common = setup.common;
    // Only a budget that was given is tested. One that is unset passes, and the choice of a limit
    // is left to the library.
    if ((common.maxiter && *common.maxiter == 0) || (common.maxfev && *common.maxfev == 0))
        value_error(fmt("{} maxiter and maxfev must be positive", display_name(name)));
    return setup;
}

Setup nelder_mead_options(PyObject* options) {
    using O = opt::NelderMeadOptions;
    // The first two keys write to the budgets and the rest to the Nelder-Mead options; holder_of
    // separates them by the class named in each member pointer.
    static constexpr OptionKey<O> KEYS[] = {
        local<O, &opt::Common::maxiter>("maxiter"), local<O, &opt::Common::maxfev>("maxfev"),
        local<O, &O::xatol>("xatol"), local<O, &O::fatol>("fatol"), local<O, &O::adaptive>("adaptive"),
    };
    return local_options<O>(options, Name::NelderMead, KEYS);
}

Setup bfgs_options(PyObject* options) {
    using O = opt::BfgsOptions;
    // BFGS lists no maxfev, so passing it fails as an unsupported option instead of being silently
    // ignored.
    static constexpr OptionKey<O> KEYS[] = {
        local<O, &opt::Common::maxiter>("maxiter"), local<O, &O::gtol>("gtol"), local<O, &O::eps>("eps"),
    };
    return local_options<O>(options, Name::Bfgs, KEYS);
}

Setup lbfgsb_options(PyObject* options) {
    using O = opt::LBfgsBOptions;
    static constexpr OptionKey<O> KEYS[] = {
        local<O, &opt::Common::maxiter>("maxiter"), local<O, &opt::Common::maxfev>("maxfev"),
        local<O, &O::maxcor>("maxcor"), local<O, &O::ftol>("ftol"), local<O, &O::gtol>("gtol"),
        local<O, &O::eps>("eps"),
    };
    return local_options<O>(options, Name::LBfgsB, KEYS);
}

Setup slsqp_options(PyObject* options) {
    using O = opt::SlsqpOptions;
    // There is no gtol or eps here, so these keys of the other gradient methods are refused for
    // SLSQP.
    static constexpr OptionKey<O> KEYS[] = {
        local<O, &opt::Common::maxiter>("maxiter"), local<O, &opt::Common::maxfev>("maxfev"),
        local<O, &O::ftol>("ftol"),
    };
    return local_options<O>(options, Name::Slsqp, KEYS);
}

// The keys every global method shares.
template <class O>
constexpr OptionKey<O> BUDGET_KEYS[] = {
    global<O, &opt::Common::maxiter>("maxiter"), global<O, &opt::Common::maxfev>("maxfev"),
};

// The shared keys of the three population methods.
template <class O>
constexpr OptionKey<O> POPULATION_KEYS[] = {
    BUDGET_KEYS<O>[0], BUDGET_KEYS<O>[1], global<O, &opt::GlobalOptions::seed>("seed"),
    global<O, &opt::GlobalOptions::population_size>("population_size"),
    global<O, &opt::GlobalOptions::initial_population>("initial_population"),
    global<O, &opt::GlobalOptions::xatol>("xatol"), global<O, &opt::GlobalOptions::fatol>("fatol"),
};

Setup differential_evolution_options(PyObject* options) {
    using O = opt::DifferentialEvolutionOptions;
    // Only the keys particular to this method. The budgets must not be repeated here, because
    // POPULATION_KEYS already contains them and the shared table is searched first.
    static constexpr OptionKey<O> KEYS[] = {
        global<O, &O::mutation>("mutation"), global<O, &O::recombination>("recombination"),
    };
    return global_options<O>(options, Name::DifferentialEvolution, POPULATION_KEYS<O>, KEYS);
}

Setup particle_swarm_options(PyObject* options) {
    using O = opt::ParticleSwarmOptions;
    static constexpr OptionKey<O> KEYS[] = {
        global<O, &O::inertia>("inertia"), global<O, &O::cognitive>("cognitive"), global<O, &O::social>("social"),
        global<O, &O::velocity_clamp>("velocity_clamp"),
    };
    return global_options<O>(options, Name::ParticleSwarm, POPULATION_KEYS<O>, KEYS);
}

Setup firefly_options(PyObject* options) {
    using O = opt::FireflyOptions;
    static constexpr OptionKey<O> KEYS[] = {
        global<O, &O::alpha>("alpha"), global<O, &O::beta0>("beta0"), global<O, &O::gamma>("gamma"),
        global<O, &O::alpha_decay>("alpha_decay"),
    };
    return global_options<O>(options, Name::Firefly, POPULATION_KEYS<O>, KEYS);
}

Setup annealing_options(PyObject* options) {
    using O = opt::HybridSimulatedAnnealingOptions;
    // Annealing takes BUDGET_KEYS instead of POPULATION_KEYS, so population_size and
    // initial_population are refused as unknown. Its seed and tolerances are therefore listed
    // here, named through O and not through opt::GlobalOptions.
    static constexpr OptionKey<O> KEYS[] = {
        global<O, &O::seed>("seed"),
        global<O, &O::xatol>("xatol"),
        global<O, &O::fatol>("fatol"),
        global<O, &O::initial_temperature>("initial_temperature"),
        global<O, &O::cooling_rate>("cooling_rate"),
        global<O, &O::step_size>("step_size"),
        global<O, &O::local_search_interval>("local_search_interval"),
        global<O, &O::local_search_steps>("local_search_steps"),
        global<O, &O::reanneal_interval>("reanneal_interval"),
    };
    return global_options<O>(options, Name::HybridSimulatedAnnealing, BUDGET_KEYS<O>, KEYS);
}

// Pairs of (lower, upper), each a real or None for an open side.
opt::Bounds read_bounds(PyObject* bounds, std::size_t n) {
    // An open side is stored as an infinity, so later code can compare and clamp without a special
    // case: the pair (None, 5) becomes lower = -inf and upper = 5.
    constexpr double inf = std::numeric_limits<double>::infinity();
    nb::object seq = nb::steal(load_sequence(bounds, "bounds"));
    const Py_ssize_t count = PySequence_Fast_GET_SIZE(seq.ptr());
    opt::Bounds out;
    out.lower.reserve(static_cast<std::size_t>(count));
    out.upper.reserve(static_cast<std::size_t>(count));
    for (Py_ssize_t i = 0; i < count; ++i) {
        PyObject* pair = PySequence_Fast_GET_ITEM(seq.ptr(), i);
        // Only a tuple, or a subclass of it, counts as a pair; a list such as [0, 1] raises the
        // type error.
        if (!PyTuple_Check(pair)) throw_not_instance("bounds", pair, "tuple");
        if (PyTuple_GET_SIZE(pair) != 2)
            throw_error(PyExc_TypeError, fmt("argument 'bounds': a bound pair must have 2 items, not {}",
                                             static_cast<std::size_t>(PyTuple_GET_SIZE(pair))));
        PyObject* lo = PyTuple_GET_ITEM(pair, 0);
        PyObject* hi = PyTuple_GET_ITEM(pair, 1);
        out.lower.push_back(lo == Py_None ? -inf : Arg<double>::load(lo, "bounds"));
        out.upper.push_back(hi == Py_None ? inf : Arg<double>::load(hi, "bounds"));
    }
    // Checked after the conversions, so a malformed pair is reported before a wrong count. The
    // match matters later: minimize indexes lower and upper with the positions of x0 when it
    // clamps the probe point.
    if (static_cast<std::size_t>(count) != n) value_error("bounds length must match x0");
    return out;
}

// d[key] as a strong reference, or null when absent. A lookup may run Python
// code (a key's __eq__) that changes the dict, so nothing read from it earlier
// is held by a borrowed reference.
nb::object dict_item(PyObject* d, const char* key) {
    nb::object name = nb::steal(PyUnicode_FromString(key));
    if (!name.is_valid()) throw ErrorAlreadySet{};
    // This variant leaves an exception from hashing or comparison set, which is how the next line
    // tells a failed lookup from an absent key; both return null.
    PyObject* value = PyDict_GetItemWithError(d, name.ptr());
    if (!value && PyErr_Occurred()) throw ErrorAlreadySet{};
    // The lookup returns a borrowed reference, so a strong one is taken at once, before any other
    // Python code can remove the entry.
    return value ? nb::borrow(value) : nb::object();
}

// The constraint dictionaries, checked in order before any is called, then
// probed once each at `probe` to fix their component counts.
std::vector<PyConstraint> read_constraints(PyObject* constraints, std::span<const double> probe) {
    nb::object seq = nb::steal(load_sequence(constraints, "constraints"));
    const Py_ssize_t count = PySequence_Fast_GET_SIZE(seq.ptr());
    std::vector<PyConstraint> out;
    out.reserve(static_cast<std::size_t>(count));
    for (Py_ssize_t i = 0; i < count; ++i) {
        PyObject* d = PySequence_Fast_GET_ITEM(seq.ptr(), i);
        if (!PyDict_Check(d)) throw_not_instance("constraints", d, "dict");
        const nb::object type = dict_item(d, "type");
        opt::ConstraintKind kind;
        // A missing type, a value that is not a str and an unrecognised string all end in the same
        // ValueError. The comparison is case-sensitive, so "EQ" is refused.
        if (type.is_valid() && PyUnicode_Check(type.ptr()) && PyUnicode_CompareWithASCIIString(type.ptr(), "eq") == 0)
            kind = opt::ConstraintKind::Equality;
        else if (type.is_valid() && PyUnicode_Check(type.ptr()) &&
                 PyUnicode_CompareWithASCIIString(type.ptr(), "ineq") == 0)
            kind = opt::ConstraintKind::Inequality;
        else
            value_error("constraint type must be 'eq' or 'ineq'");
        nb::object fun = dict_item(d, "fun");
        if (!fun.is_valid()) value_error("constraint fun is required");
        if (!PyCallable_Check(fun.ptr())) value_error("constraint fun must be callable");
        nb::object jac = dict_item(d, "jac");
        // An explicit None is turned into an absent jac, so PythonObjective has one test for "no
        // Jacobian" and does not try to call None.
        if (jac.is_valid() && jac.is_none()) jac = nb::object();
        if (jac.is_valid() && !PyCallable_Check(jac.ptr())) value_error("constraint jac must be callable");
        // The count of 0 is a placeholder until the probe loop below fills it in.
        out.push_back({std::move(fun), std::move(jac), 0, kind});
    }
    // Begins only once every dictionary has passed, so a mistake in the last constraint is
    // reported before the first one's function has run.
    StagedArray arrays(probe.size());
    for (PyConstraint& c : out) {
        nb::object r = nb::steal(call_with_point(c.fun.ptr(), arrays, probe));
        // PythonObjective expands these counts into scalar components: counts of 1 and 3 give
        // four, namely (0,0), (1,0), (1,1) and (1,2). An empty vector raises here, so a count is
        // at least 1, and a later call returning another length is an error.
        c.count = constraint_values(r.ptr()).size();
    }
    return out;
}

PyObject* minimize(PyObject* fun, std::vector<double> x0, Opt<std::string_view> method_arg, Opt<PyObject*> options_arg,
                   Opt<PyObject*> callback_arg, Opt<PyObject*> jac_arg, Opt<PyObject*> bounds_arg,
                   Opt<PyObject*> constraints_arg) {
    const std::string_view method = method_arg ? *method_arg : std::string_view("Nelder-Mead");
    // From here on a null pointer stands for both an omitted argument and None, so the checks
    // below test only for null.
    PyObject* options = given(options_arg);
    if (options && !PyDict_Check(options)) throw_not_instance("options", options, "dict");
    PyObject* callback = given(callback_arg);
    PyObject* jac = given(jac_arg);
    PyObject* bounds = given(bounds_arg);
    PyObject* constraints = given(constraints_arg);

    const Name name = classify(method);
    const bool takes_bounds = name == Name::LBfgsB || name == Name::Slsqp || is_global(name);
    // Runs before an unknown method is reported, so a misspelt name given together with bounds
    // yields this ValueError. That is why the message prints the caller's text: display_name could
    // not handle Unknown.
    if (bounds && !takes_bounds) value_error(fmt("method {} does not support bounds", method));
    if (constraints && name != Name::Slsqp) value_error(fmt("method {} does not support constraints", method));

    // Every case either fills it or throws, which is what allows the unchecked setup-> uses
    // further down.
    std::optional<Setup> setup;
    switch (name) {
        case Name::NelderMead:
            if (jac) value_error("method Nelder-Mead does not support jac");
            setup.emplace(nelder_mead_options(options));
            break;
        case Name::Bfgs: setup.emplace(bfgs_options(options)); break;
        case Name::LBfgsB: setup.emplace(lbfgsb_options(options)); break;
        case Name::Slsqp: setup.emplace(slsqp_options(options)); break;
        case Name::DifferentialEvolution:
        case Name::ParticleSwarm:
        case Name::HybridSimulatedAnnealing:
        case Name::Firefly:
            // The four global methods share this refusal, made before their options are read; the
            // tests on name below then pick exactly one reader.
            if (jac) value_error(fmt("method {} does not support jac", display_name(name)));
            if (name == Name::DifferentialEvolution) setup.emplace(differential_evolution_options(options));
            if (name == Name::ParticleSwarm) setup.emplace(particle_swarm_options(options));
            if (name == Name::HybridSimulatedAnnealing) setup.emplace(annealing_options(options));
            if (name == Name::Firefly) setup.emplace(firefly_options(options));
            break;
        case Name::Unknown: throw_plain_error(fmt("unknown method {}", method));
    }

    // x0 is moved from here, so the code below must read problem.x0.
    opt::Problem problem{std::move(x0), std::nullopt};
    if (bounds) problem.bounds = read_bounds(bounds, problem.x0.size());

    try {
        std::vector<PyConstraint> constraint_list;
        // Only SLSQP calls user code before opt::minimize starts, so only it needs this early
        // validation. The other methods go straight to the library call with an empty constraint
        // list.
        if (name == Name::Slsqp) {
            // Bad input is refused before any constraint function runs.
            problem.validate();
            setup->common.validate();
            setup->method.validate(problem);
            if (constraints) {
                std::vector<double> probe = problem.x0;
                if (problem.bounds)
                    for (std::size_t i = 0; i < probe.size(); ++i)
                        probe[i] = std::min(std::max(probe[i], problem.bounds->lower[i]), problem.bounds->upper[i]);
                constraint_list = read_constraints(constraints, probe);
            }
        }
        // Adapts the Python callables to the library's objective interface. The constraint list is
        // moved in with its counts already fixed, because the constructor builds the component
        // list from them.
        PythonObjective objective(problem.x0.size(), fun, jac, callback, std::move(constraint_list));
        const opt::Minimize result = opt::minimize(objective, problem, setup->method, setup->common);
        return PyOptimizeResult::from_core(result);
    } catch (const opt::InvalidInput& e) {
        throw_plain_error(e.message());
    }
}

}  // namespace optimize_binding

void reject_global_bool(PyObject* value, std::string_view name) {
    // An exact type test is enough because Python does not allow subclasses of bool. Other types
    // pass through and are judged by the conversion that follows.
    if (Py_IS_TYPE(value, &PyBool_Type))
        throw_error(PyExc_ValueError, fmt("option {} must be an integer, not bool", name));
}

std::uint64_t strict_global_seed(PyObject* value) {
    // The bool check has to precede the conversion, in the same order load_option uses for global
    // integer options.
    reject_global_bool(value, "seed");
    return Arg<std::uint64_t>::load(value, "seed");
}

// The module argument is not needed: the function object carries its module name as text.
PyObject* minimize_entry(PyObject*) {
    try {
        return make_function<&optimize_binding::minimize>(optimize_binding::MINIMIZE_DOC, "orvane.optimize");
    } catch (...) {
        // Called from C-style registration code that expects null with an error set, so no C++
        // exception may leave this function.
        set_error_from_current_exception();
        return nullptr;
    }
}

}  // namespace orvane::py
