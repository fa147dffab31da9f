/*
 * Turns Python bootstrap settings into the two core strategies that solve a yield curve, iterative
 * and global. Both constructors check their arguments at once, so a bad value fails there and not
 * in a later solve. For the global strategy, the penalty and date callables go into one holder
 * shared by the curve object and a callback adapter, which the strategy reaches through two
 * lambdas. Each calculation must call the dates lambda first, because it clears the residual count
 * that the penalties lambda then holds constant. Ordinary Python errors from a callable come back
 * as core errors naming its role.
 */
#include "py/termstructures/bootstrap_options.hpp"

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "py/quotes/simple_quote.hpp"
#include "py/time/date.hpp"
#include "py/toolkit/callback_depth.hpp"

namespace orvane::py {

namespace bootstrap_options_binding {

// The text before the -- line is the signature CPython shows for the class. Its defaults are plain
// text, whereas options_new takes the real ones from a default-constructed core record, so a
// change in the core has to be copied here by hand.
constexpr const char* OPTIONS_DOC =
    R"(IterativeBootstrapOptions(accuracy=None, min_value=None, max_value=None, max_attempts=1, max_factor=2.0, min_factor=2.0, dont_throw=False, dont_throw_steps=10, max_evaluations=100)
--

Immutable controls for iterative yield-curve bootstrap.

The bounds are initial guesses for the solver bracket, not constraints on
the final curve; each further attempt widens the bracket by the factors.
dont_throw accepts an approximate fallback node when solving fails (and a
curve whose convergence loop reached its pass limit), while errors raised by
the helpers themselves still propagate.

Args:
    accuracy (float | None): Solver accuracy; None uses the curve's accuracy.
    min_value (float | None): Lower end of every node's first bracket.
    max_value (float | None): Upper end of every node's first bracket.
    max_attempts (int): Solver attempts per node, the first included.
    max_factor (float): Widening factor of the bracket's upper end.
    min_factor (float): Widening factor of the bracket's lower end.
    dont_throw (bool): Accept the fallback instead of failing.
    dont_throw_steps (int): Steps of the fallback scan across the bracket.
    max_evaluations (int): Evaluation budget of each solver attempt.

Raises:
    OrvaneError: If the accuracy is not finite and positive, a bound is not
        finite, the minimum is not below the maximum, a limit is zero, or a
        widening factor is below one or not finite.)";

constexpr const char* VARIABLES_DOC = R"(SimpleQuoteVariables(quotes, initial_guesses=None, lower_bounds=None)
--

Mutable quotes solved jointly with the global curve nodes.

A global bootstrap given these variables writes trial values into the quotes
while it solves and leaves the solved values in them. Guesses and bounds may
be shorter than the quotes: a missing guess defaults to zero and a missing
bound leaves the variable unconstrained. A guess must be strictly above its
lower bound (a bounded variable is solved as the logarithm of its distance
to the bound), so a bound given without a guess must be negative. The curve
retains the underlying quotes.

Args:
    quotes (Sequence[SimpleQuote]): The quotes to solve.
    initial_guesses (Sequence[float] | None): Starting values, in order.
    lower_bounds (Sequence[float] | None): Lower bounds, in order.

Raises:
    OrvaneError: If there are more guesses or bounds than quotes, or a guess
        is not finite or not strictly above a finite lower bound.)";

PyIterativeBootstrapOptions options_new(Opt<std::optional<double>> accuracy, Opt<std::optional<double>> min_value,
                                        Opt<std::optional<double>> max_value, Opt<std::uint64_t> max_attempts,
                                        Opt<double> max_factor, Opt<double> min_factor, Opt<bool> dont_throw,
                                        Opt<std::uint64_t> dont_throw_steps, Opt<std::uint64_t> max_evaluations) {
    const IterativeBootstrapOptions defaults;
    IterativeBootstrapOptions o;
    o.accuracy = accuracy.value_or(std::nullopt);
    o.min_value = min_value.value_or(std::nullopt);
    o.max_value = max_value.value_or(std::nullopt);
    o.max_attempts = max_attempts.value_or(defaults.max_attempts);
    o.max_factor = max_factor.value_or(defaults.max_factor);
    o.min_factor = min_factor.value_or(defaults.min_factor);
    o.dont_throw = dont_throw.value_or(defaults.dont_throw);
    o.dont_throw_steps = dont_throw_steps.value_or(defaults.dont_throw_steps);
    o.max_evaluations = max_evaluations.value_or(defaults.max_evaluations);
    // Validation needs the complete record, since one rule compares the minimum with the maximum.
    // It runs before the wrapper exists, so Python never holds a record that failed.
    o.validate();
    return PyIterativeBootstrapOptions{std::move(o)};
}

PySimpleQuoteVariables variables_new(std::vector<Ref<PySimpleQuote>> quotes,
                                     Opt<std::optional<std::vector<double>>> initial_guesses,
                                     Opt<std::optional<std::vector<double>>> lower_bounds) {
    PySimpleQuoteVariables v;
    v.quotes.reserve(quotes.size());
    for (const auto& q : quotes) v.quotes.push_back(q->inner);
    // The outer test asks whether the argument was passed, the inner one whether it was None. In
    // either case the vector stays empty, which means that no entries were given.
    if (initial_guesses && *initial_guesses) v.initial_guesses = std::move(**initial_guesses);
    if (lower_bounds && *lower_bounds) v.lower_bounds = std::move(**lower_bounds);
    // The core's count checks come first; the object built is discarded.
    (void)build_variables(v);
    // The loop runs over the quotes, so a surplus guess or bound would never be looked at here;
    // the build above has already refused it. Example with three quotes, guesses {0.02} and bounds
    // {0.01, -0.5}: 0.02 > 0.01 passes, the second guess defaults to 0.0 and passes against -0.5,
    // the third is 0.0 with no bound and passes. With no guesses and bounds {0.0}, 0.0 > 0.0 is
    // false and the call throws.
    for (std::size_t j = 0; j < v.quotes.size(); ++j) {
        const double guess = j < v.initial_guesses.size() ? v.initial_guesses[j] : 0.0;
        bool ok = std::isfinite(guess);
        if (ok && j < v.lower_bounds.size()) {
            const double bound = v.lower_bounds[j];
            ok = std::isfinite(bound) && guess > bound;
        }
        if (!ok) throw_plain_error("initial guesses must be finite and strictly above finite lower bounds");
    }
    return v;
}

// ---- the Python callables of a global bootstrap ----------------------------------

// The callables and the residual-count memo, shared by the two wrappers the
// core strategy holds. The callables are held for the curve object that
// received them (see HeldObjects): once that object is gone they read as
// released.
class Callbacks {
public:
    explicit Callbacks(std::shared_ptr<HeldObjects> held) noexcept : held_(std::move(held)) {}
    // Copying would split the residual count in two, and a reset through one copy would be missed
    // by the other. The lambdas share one instance by pointer instead.
    Callbacks(const Callbacks&) = delete;
    Callbacks& operator=(const Callbacks&) = delete;

    // The results convert as sequence arguments do: a str is refused with
    // TypeError, like any object that is not a sequence of the right items.

    // Called once at the start of every calculation: a new residual count.
    std::vector<Date> dates() {
        // Done before anything can throw or return early, so a calculation without a dates
        // callable still starts with no count.
        count_.reset();
        // Taken first and hence released last: the Python objects below are destroyed while the
        // GIL is still held. Acquiring it also works on a thread that already holds it.
        const nanobind::gil_scoped_acquire gil;
        const CallbackDepthGuard depth;
        PyObject* dates = callable(DATES, "additional_dates");
        if (!dates) return {};
        try {
            nanobind::object result = nanobind::steal(call_python(dates));
            return Arg<std::vector<Date>>::load(result.ptr(), "additional_dates");
        } catch (const ErrorAlreadySet&) {
            fail("additional_dates");
        }
    }

    // Called at every evaluation of the cost, with the trial nodes.
    std::vector<Real> penalties(std::span<const Real> times, std::span<const Real> values) {
        std::vector<Real> residuals;
        {
            const nanobind::gil_scoped_acquire gil;
            const CallbackDepthGuard depth;
            if (PyObject* penalties = callable(PENALTIES, "additional_penalties")) {
                try {
                    // Fresh lists are made for each call, so a callable that keeps or changes its
                    // arguments does not touch the solver's own arrays.
                    nanobind::object t = list_of(times);
                    nanobind::object v = list_of(values);
                    nanobind::object result = nanobind::steal(call_python(penalties, t.ptr(), v.ptr()));
                    residuals = Arg<std::vector<double>>::load(result.ptr(), "additional_penalties");
                } catch (const ErrorAlreadySet&) {
                    fail("additional_penalties");
                }
            }
        }
        for (const Real r : residuals)
            ORV_REQUIRE(std::isfinite(r), "additional_penalties must return finite residuals");
        // The first evaluation after a reset finds no count and records its own. If it returned 3
        // residuals, a later one returning 2 fails here. Without a penalties callable the count is
        // 0 throughout.
        ORV_REQUIRE(!count_ || *count_ == residuals.size(),
                    "additional_penalties residual count changed during calculation");
        count_ = residuals.size();
        return residuals;
    }

    // These indices must match the order of the initializer list in global_strategy, penalties
    // first and dates second.
    static constexpr std::size_t PENALTIES = 0;
    static constexpr std::size_t DATES = 1;

private:
    // The callable at `slot` (null when none was given). A strategy that
    // outlives the curve object holding its callables reports that.
    PyObject* callable(std::size_t slot, const char* role) const {
        if (held_->released()) ORV_FAIL("{} callback was released with its curve", role);
        return held_->get(slot);
    }

    static nanobind::object list_of(std::span<const Real> xs) {
        // The list starts with null slots, and PyList_SET_ITEM takes over the reference to x, so x
        // needs no release here. If a float cannot be made midway, destroying the half-filled list
        // releases those already stored.
        nanobind::object list = nanobind::steal(PyList_New(static_cast<Py_ssize_t>(xs.size())));
        if (!list) throw ErrorAlreadySet{};
        for (std::size_t i = 0; i < xs.size(); ++i) {
            PyObject* x = PyFloat_FromDouble(xs[i]);
            if (!x) throw ErrorAlreadySet{};
            PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i), x);
        }
        return list;
    }

    // The pending Python error as the located "{role} callback failed: {type}:
    // {text}". Interrupts, exits, MemoryError and RecursionError are not
    // reported this way: they reach the query's caller unchanged.
    [[noreturn]] static void fail(const char* role) {
        if (!pending_error_is_replaceable()) throw ErrorAlreadySet{};
        PyObject* type = nullptr;
        PyObject* value = nullptr;
        PyObject* traceback = nullptr;
        // Fetching clears the pending error and hands over owned references, which the three
        // objects below then release. Normalizing makes the value a real exception instance, so
        // that str() gives its message.
        PyErr_Fetch(&type, &value, &traceback);
        PyErr_NormalizeException(&type, &value, &traceback);
        const nanobind::object t = nanobind::steal(type);
        const nanobind::object v = nanobind::steal(value);
        const nanobind::object tb = nanobind::steal(traceback);
        std::string name = "<unknown>";
        if (const nanobind::object q = nanobind::steal(PyType_GetQualName(reinterpret_cast<PyTypeObject*>(t.ptr())))) {
            if (const char* s = PyUnicode_AsUTF8(q.ptr())) name = s;
        }
        // A failed name lookup leaves its own error pending, and that must be gone before more
        // Python code is run.
        PyErr_Clear();
        std::string text = "<exception str() failed>";
        // This can run a user-defined __str__, which may itself raise; the fallback text then
        // stands. Example: a ValueError with the text "no dates" from the dates callable ends as
        // "additional_dates callback failed: ValueError: no dates".
        if (const nanobind::object s = nanobind::steal(PyObject_Str(v.ptr()))) {
            Py_ssize_t n = 0;
            if (const char* u = PyUnicode_AsUTF8AndSize(s.ptr(), &n)) text.assign(u, static_cast<std::size_t>(n));
        }
        PyErr_Clear();
        ORV_FAIL("{} callback failed: {}: {}", role, name, text);
    }

    std::shared_ptr<HeldObjects> held_;
    std::optional<std::size_t> count_;
};

}  // namespace bootstrap_options_binding

// Used by variables_new as a check and by global_strategy for the real strategy, so both apply the
// same count rules. Two curves given the same Python record solve into the same quotes.
std::unique_ptr<SimpleQuoteVariables> build_variables(const PySimpleQuoteVariables& variables) {
    return std::make_unique<SimpleQuoteVariables>(variables.quotes, variables.initial_guesses,
                                                  variables.lower_bounds);
}

IterativeBootstrap iterative_strategy(const PyIterativeBootstrapOptions* options) {
    return IterativeBootstrap::with_options(options ? options->inner : IterativeBootstrapOptions{});
}

GlobalBootstrap global_strategy(std::vector<std::shared_ptr<RateHelper>> additional_helpers,
                                PyObject* additional_penalties, PyObject* additional_dates,
                                const PySimpleQuoteVariables* additional_variables, HeldObjectsOwner& held) {
    namespace b = bootstrap_options_binding;
    // None is not callable, so it must become null before the checks below. Later tests then have
    // only one form of absence to consider.
    if (additional_penalties == Py_None) additional_penalties = nullptr;
    if (additional_dates == Py_None) additional_dates = nullptr;
    if (additional_penalties && !PyCallable_Check(additional_penalties))
        throw_plain_error("additional_penalties must be callable");
    if (additional_dates && !PyCallable_Check(additional_dates))
        throw_plain_error("additional_dates must be callable");
    auto objects = std::make_shared<HeldObjects>(std::initializer_list<PyObject*>{additional_penalties, additional_dates});
    auto callbacks = std::make_shared<b::Callbacks>(objects);
    // Without callables the strategy calls nothing back, and so keeps its
    // refusals until an input notifies; the dates wrapper also starts each
    // calculation's penalty count, so both go together.
    GlobalBootstrap::AdditionalDates dates;
    GlobalBootstrap::AdditionalPenalties penalties;
    if (additional_penalties || additional_dates) {
        // Both lambdas own the adapter through the shared pointer, so it lives as long as the
        // strategy keeps either one. The callables have a shorter life: once the curve has
        // released them, a call through a lambda fails with a message.
        dates = [callbacks] { return callbacks->dates(); };
        penalties = [callbacks](std::span<const Real> times, std::span<const Real> values) {
            return callbacks->penalties(times, values);
        };
    }
    GlobalBootstrap strategy = GlobalBootstrap::with_fallible_penalties(
        std::move(additional_helpers), std::move(dates), std::nullopt, std::nullopt, {}, std::move(penalties));
    if (additional_variables) strategy = std::move(strategy).with_additional_variables(build_variables(*additional_variables));
    // Assigned last, so an exception above leaves the caller's holder as it was. The adapter
    // already has its own pointer to the same object, hence the move.
    held = HeldObjectsOwner(std::move(objects));
    return strategy;
}

PyTypeObject* PyIterativeBootstrapOptions::create_type() {
    namespace b = bootstrap_options_binding;
    return ClassBuilder<PyIterativeBootstrapOptions>(b::OPTIONS_DOC).init<&b::options_new>().create();
}

PyTypeObject* PySimpleQuoteVariables::create_type() {
    namespace b = bootstrap_options_binding;
    return ClassBuilder<PySimpleQuoteVariables>(b::VARIABLES_DOC).init<&b::variables_new>().create();
}

}  // namespace orvane::py
