/*
 * Binds the bootstrapped yield curves to Python in three groups. PiecewiseYieldCurve picks its
 * core type at run time from the interpolation and bootstrap strings, then keeps just a base-class
 * handle. Five named classes share one template constructor and keep the concrete curve as well,
 * which gives them data() and dates(). The convex-monotone class does the same with a variant,
 * because its two bootstraps are different core types. Construction does not solve; the first
 * query does, so the node reads run under guarded_date_call.
 */
#include "py/termstructures/piecewise_yield_curve.hpp"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "py/termstructures/bootstrap_options.hpp"
#include "py/termstructures/rate_helper.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "support/format.hpp"

namespace orvane::py {

namespace piecewise_yield_curve_binding {

// The string defaults in the signature line repeat the value_or fallbacks in curve_new and must
// change with them. The advice on weak references matters because the wrapper keeps the callables
// alive: a callable that strongly refers back to its curve forms a cycle that reference counting
// cannot free.
constexpr const char* CURVE_DOC =
    R"(PiecewiseYieldCurve(reference_date, helpers, day_counter, interpolation="LogLinear", bootstrap="iterative", additional_helpers=None, *, additional_penalties=None, additional_dates=None, additional_variables=None, iterative_options=None)
--

A yield curve bootstrapped from a strip of rate helpers, one node per maturity.

Every helper is solved so that it reprices its own market quote off the
curve. This class covers the discount-factor convention; the named classes
(PiecewiseLogLinearDiscount, PiecewiseLinearZero, ...) reach the other
conventions and add node introspection.

bootstrap selects the algorithm: "iterative" (the default) solves one node
at a time; "global" solves every node at once by a Levenberg-Marquardt fit
of all helper residuals. On a plain strip the two agree at every pillar to
about 1e-13. "global" is offered for "LogLinear" and "Linear" only.
Additional helpers, additional node dates, penalties and external
SimpleQuoteVariables are global-only: additional_dates() is called with no
arguments at the start of every solve and returns a sequence of Date;
additional_penalties(times, data) is called at every evaluation with the
trial node times and values (reference node first) and returns a sequence
of finite floats, of one length within a solve. A callable must not change
a SimpleQuote, and should reach the curve through a weak reference: the
curve holds its callables strongly, out of the garbage collector's sight.

The bootstrap is lazy: construction rejects only an empty helper list; the
solver runs on the first query and again after a helper-quote or
evaluation-date change, so a bootstrap failure surfaces from the query
methods, not from the constructor. max_date() never raises.

Args:
    reference_date (Date): The curve's reference date (fixed).
    helpers (Sequence[RateHelper]): The strip; their core helpers are shared.
    day_counter (DayCounter): The day counter of the curve's times.
    interpolation (str): "LogLinear", "Linear" or "Cubic" (exact spelling).
    bootstrap (str): "iterative" or "global".
    additional_helpers (Sequence[RateHelper] | None): Helpers priced on the
        curve (global only). They define no node and enter the fit only
        through additional_penalties, which may read them; without such a
        penalty their quotes do not move the fit.
    additional_penalties (Callable | None): Extra residuals (global only).
    additional_dates (Callable | None): Extra node dates (global only).
    additional_variables (SimpleQuoteVariables | None): Quotes solved with
        the nodes (global only).
    iterative_options (IterativeBootstrapOptions | None): Controls of the
        iterative bootstrap (iterative only).

Raises:
    OrvaneError: For options or extras given with the wrong bootstrap, an
        unknown interpolation or bootstrap name, "Cubic" with "global", a
        callable argument that is not callable, or an empty helper list;
        "curve and helpers must share settings" for helpers (additional
        ones included) built on two Settings objects.)";

// The four parameters here are the same for the five named classes because all of them are built
// by named_new. A parameter added there has to be added to five docstrings.
constexpr const char* LOG_LINEAR_DISCOUNT_DOC =
    R"(PiecewiseLogLinearDiscount(reference_date, helpers, day_counter, iterative_options=None)
--

A curve bootstrapped in discount-factor space with log-linear interpolation.

Unlike PiecewiseYieldCurve it keeps the concrete curve and so offers node
introspection: data() returns the discount factors, 1.0 first.

Args:
    reference_date (Date): The curve's reference date (fixed).
    helpers (Sequence[RateHelper]): The strip; their core helpers are shared.
    day_counter (DayCounter): The day counter of the curve's times.
    iterative_options (IterativeBootstrapOptions | None): Bootstrap controls.

Raises:
    OrvaneError: If helpers is empty, or "curve and helpers must share
        settings" for helpers built on two Settings objects; bootstrap
        failures surface from the queries.)";

// With solved zero rates of 0.030 and 0.032 at two pillars, data() returns 0.030, 0.030, 0.032:
// the first entry is copied from the first pillar, since a zero rate at time zero is not itself
// quoted.
constexpr const char* LINEAR_ZERO_DOC =
    R"(PiecewiseLinearZero(reference_date, helpers, day_counter, iterative_options=None)
--

A curve bootstrapped in zero-rate space with linear interpolation.

data() returns continuously-compounded zero rates; the reference node
repeats the rate of the first solved pillar.

Args:
    reference_date (Date): The curve's reference date (fixed).
    helpers (Sequence[RateHelper]): The strip; their core helpers are shared.
    day_counter (DayCounter): The day counter of the curve's times.
    iterative_options (IterativeBootstrapOptions | None): Bootstrap controls.

Raises:
    OrvaneError: If helpers is empty, or "curve and helpers must share
        settings" for helpers built on two Settings objects; bootstrap
        failures surface from the queries.)";

// A cubic's shape in one interval depends on nodes outside it, so solving a later node disturbs
// intervals already fitted. That is why one pass is not enough and passes repeat until the nodes
// settle.
constexpr const char* CUBIC_ZERO_DOC =
    R"(PiecewiseCubicZero(reference_date, helpers, day_counter, iterative_options=None)
--

A curve bootstrapped in zero-rate space with Kruger cubic interpolation.

Cubic is a global interpolator, so the bootstrap runs its multi-pass
convergence loop instead of a single pass. data() returns zero rates.

Args:
    reference_date (Date): The curve's reference date (fixed).
    helpers (Sequence[RateHelper]): The strip; their core helpers are shared.
    day_counter (DayCounter): The day counter of the curve's times.
    iterative_options (IterativeBootstrapOptions | None): Bootstrap controls.

Raises:
    OrvaneError: If helpers is empty, or "curve and helpers must share
        settings" for helpers built on two Settings objects; bootstrap
        failures surface from the queries.)";

constexpr const char* LINEAR_FORWARD_DOC =
    R"(PiecewiseLinearForward(reference_date, helpers, day_counter, iterative_options=None)
--

A curve bootstrapped in instantaneous forward-rate space, interpolating linearly.

data() returns the instantaneous forward rates at the nodes.

Args:
    reference_date (Date): The curve's reference date (fixed).
    helpers (Sequence[RateHelper]): The strip; their core helpers are shared.
    day_counter (DayCounter): The day counter of the curve's times.
    iterative_options (IterativeBootstrapOptions | None): Bootstrap controls.

Raises:
    OrvaneError: If helpers is empty, or "curve and helpers must share
        settings" for helpers built on two Settings objects; bootstrap
        failures surface from the queries.)";

constexpr const char* FLAT_FORWARD_DOC =
    R"(PiecewiseFlatForward(reference_date, helpers, day_counter, iterative_options=None)
--

A curve bootstrapped in forward-rate space, interpolating backward-flat.

Its piecewise-constant instantaneous forwards make it numerically identical
to PiecewiseLogLinearDiscount under every query; only data() (forward rates
against discount factors) tells the two apart.

Args:
    reference_date (Date): The curve's reference date (fixed).
    helpers (Sequence[RateHelper]): The strip; their core helpers are shared.
    day_counter (DayCounter): The day counter of the curve's times.
    iterative_options (IterativeBootstrapOptions | None): Bootstrap controls.

Raises:
    OrvaneError: If helpers is empty, or "curve and helpers must share
        settings" for helpers built on two Settings objects; bootstrap
        failures surface from the queries.)";

// bootstrap comes before iterative_options here, so the fourth positional argument is a string,
// whereas in the five named classes it is the options object.
constexpr const char* CONVEX_MONOTONE_DOC =
    R"(PiecewiseConvexMonotoneForward(reference_date, helpers, day_counter, bootstrap="iterative", iterative_options=None)
--

A curve bootstrapped in forward-rate space with convex-monotone interpolation.

The interpolation (quadraticity 0.3, monotonicity 0.7, forced positive) is
global and reads the solved nodes as discrete forwards, so the iterative
bootstrap runs its multi-pass loop; "local" solves window by window instead.
The interpolation ignores node 0, which repeats the first solved pillar.

Args:
    reference_date (Date): The curve's reference date (fixed).
    helpers (Sequence[RateHelper]): The strip; their core helpers are shared.
    day_counter (DayCounter): The day counter of the curve's times.
    bootstrap (str): "iterative" or "local".
    iterative_options (IterativeBootstrapOptions | None): Controls of the
        iterative bootstrap (iterative only).

Raises:
    OrvaneError: For options with "local", an unknown bootstrap name, or an
        empty helper list; "curve and helpers must share settings" for
        helpers built on two Settings objects.)";

// Shared by the five named classes and the convex-monotone one, so it says "node values" without
// naming a unit: they are discount factors, zero rates or forwards depending on the class.
constexpr const char* DATA_DOC = R"(data($self)
--

Return the bootstrapped node values, triggering the lazy bootstrap.

Returns:
    list[float]: One value per node, the reference node first.

Raises:
    OrvaneError: If the bootstrap fails.)";

constexpr const char* DATES_DOC = R"(dates($self)
--

Return the bootstrapped node dates, triggering the lazy bootstrap.

Returns:
    list[Date]: The reference date, then one date per helper pillar.

Raises:
    OrvaneError: If the bootstrap fails.)";

using Helpers = std::vector<Ref<PyRateHelper>>;
using OptOptions = Opt<std::optional<Ref<PyIterativeBootstrapOptions>>>;

// Quadraticity, monotonicity and the force-positive flag, in that order. Both bootstraps of the
// convex-monotone class use this one constant, so they interpolate alike, and the values are also
// quoted in CONVEX_MONOTONE_DOC.
constexpr ConvexMonotone CONVEX_MONOTONE{0.3, 0.7, true};

// Null means that no options were given. The pointer is borrowed from the argument, so use it
// while that argument is still alive, as the constructors do.
const PyIterativeBootstrapOptions* options_of(const OptOptions& options) {
    return options.pointer_or_null();
}

// Shared by curve_new and convex_monotone_new so that both report the conflict in the same words.
[[noreturn]] void fail_options_with_other_bootstrap() {
    throw_plain_error("iterative_options require bootstrap=\"iterative\"");
}

// Converting to the base pointer drops the concrete curve type, which is why wrappers made here
// have no data() or dates(). The handle becomes the wrapper's link to the curve.
template <class P>
P holding(std::shared_ptr<YieldTermStructure> curve) {
    P p;
    p.handle = Handle<YieldTermStructure>(std::move(curve));
    return p;
}

// Like holding, but keeps the concrete pointer next to the handle. The pointer type is read from
// the wrapper's own curve field, so a curve of another convention or interpolation does not
// compile.
template <class P>
P named(std::shared_ptr<typename decltype(P::curve)::element_type> curve) {
    P p;
    // The cast copies the pointer, so curve is still valid for the move on the next line. Swapping
    // the two lines would build the handle from a null pointer.
    p.handle = Handle<YieldTermStructure>(std::static_pointer_cast<YieldTermStructure>(curve));
    p.curve = std::move(curve);
    return p;
}

// Checks run from cheap to costly: options against the bootstrap name, then the helpers are
// unwrapped, then the branch for the chosen bootstrap tests its own arguments. Each pair of names
// leads to a separate template instantiation, since interpolation and bootstrap are compile-time
// types in the core.
PyPiecewiseYieldCurve curve_new(Date reference_date, Helpers helpers, const PyDayCounter& day_counter,
                                Opt<std::string_view> interpolation, Opt<std::string_view> bootstrap,
                                Opt<std::optional<Helpers>> additional_helpers, Opt<PyObject*> additional_penalties,
                                Opt<PyObject*> additional_dates,
                                Opt<std::optional<Ref<PySimpleQuoteVariables>>> additional_variables,
                                OptOptions iterative_options) {
    // Names are compared exactly, so "linear" or "log-linear" is refused. The fallbacks are string
    // literals, which outlive the views.
    const std::string_view interp = interpolation.value_or("LogLinear");
    const std::string_view method = bootstrap.value_or("iterative");
    const PyIterativeBootstrapOptions* options = options_of(iterative_options);
    // Runs before the bootstrap name itself is checked, so a misspelt name given together with
    // options reports the options conflict, not the unknown name.
    if (options && method != "iterative") fail_options_with_other_bootstrap();
    auto strip = core_helpers(helpers);
    std::vector<std::shared_ptr<RateHelper>> extra;
    // Both levels must hold a value: the argument was passed and was not None. Otherwise extra
    // stays empty, and an empty Python list ends in the same state.
    if (additional_helpers && *additional_helpers) extra = core_helpers(**additional_helpers);
    // Falling back to Py_None lets the code below treat an omitted callable and an explicit None
    // alike with one identity comparison.
    PyObject* penalties = additional_penalties.value_or(Py_None);
    PyObject* dates = additional_dates.value_or(Py_None);
    const PySimpleQuoteVariables* variables = additional_variables.pointer_or_null();
    // Captures interp by reference and throws whenever called, so nothing after a call to it runs.
    // The global branch calls it after its matches have failed, the iterative branch before
    // building anything.
    const auto unknown_interpolation = [&] {
        throw_plain_error(fmt("unknown interpolation {}, expected LogLinear, Linear or Cubic", quote(interp)));
    };
    const DayCounter& dc = day_counter.inner;

    if (method == "global") {
        // Collects the Python objects the strategy's callables depend on. It is declared before
        // strategy, so if construction throws, the strategy is destroyed first and the objects it
        // may refer to are still there.
        HeldObjectsOwner held;
        GlobalBootstrap strategy = global_strategy(std::move(extra), penalties, dates, variables, held);
        // The curve is built first, as the argument, and then the held objects move into its
        // wrapper, tying their lifetime to the Python object. It empties held, so it can serve one
        // curve; each branch below returns straight after using it.
        const auto with_callables = [&](PyPiecewiseYieldCurve p) {
            p.held = std::move(held);
            return p;
        };
        if (interp == "Linear")
            return with_callables(holding<PyPiecewiseYieldCurve>(
                PiecewiseYieldCurve<Discount, Linear, GlobalBootstrap>::with_bootstrap(reference_date, std::move(strip),
                                                                                     dc, std::move(strategy))));
        if (interp == "LogLinear")
            return with_callables(holding<PyPiecewiseYieldCurve>(
                PiecewiseYieldCurve<Discount, LogLinear, GlobalBootstrap>::with_bootstrap(
                    reference_date, std::move(strip), dc, std::move(strategy))));
        // "Cubic" is a valid name for the iterative bootstrap, so it gets a message about the
        // combination. This test must stay ahead of the unknown-name error, which would otherwise
        // claim the name does not exist.
        if (interp == "Cubic") throw_plain_error("bootstrap=\"global\" supports LogLinear or Linear");
        unknown_interpolation();
    }
    if (method == "iterative") {
        // Global-only arguments are refused rather than silently dropped, so a caller does not
        // believe a penalty took part in the fit. An empty additional_helpers list passes, because
        // it leaves extra empty.
        if (penalties != Py_None || dates != Py_None || variables || !extra.empty())
            throw_plain_error(
                "additional_helpers, additional_penalties, additional_dates and additional_variables require "
                "bootstrap=\"global\"");
        // Lets the last return below stand for LogLinear without a test. A new interpolation
        // therefore needs two edits, its name here and its own branch; with the name alone it
        // would be built as LogLinear.
        if (interp != "Cubic" && interp != "Linear" && interp != "LogLinear") unknown_interpolation();
        IterativeBootstrap strategy = iterative_strategy(options);
        if (interp == "Cubic")
            return holding<PyPiecewiseYieldCurve>(
                PiecewiseYieldCurve<Discount, Cubic>::with_bootstrap(reference_date, std::move(strip), dc, strategy));
        if (interp == "Linear")
            return holding<PyPiecewiseYieldCurve>(
                PiecewiseYieldCurve<Discount, Linear>::with_bootstrap(reference_date, std::move(strip), dc, strategy));
        // Reached for LogLinear alone, since the other two accepted names have returned above.
        return holding<PyPiecewiseYieldCurve>(
            PiecewiseYieldCurve<Discount, LogLinear>::with_bootstrap(reference_date, std::move(strip), dc, strategy));
    }
    // Reached when the name is neither of the two accepted ones. "local" also ends here, although
    // the convex-monotone class accepts it.
    throw_plain_error(fmt("unknown bootstrap {}, expected iterative or global", quote(method)));
}

// The five named iterative classes.
template <class P>
P named_new(Date reference_date, Helpers helpers, const PyDayCounter& day_counter, OptOptions iterative_options) {
    using Curve = typename decltype(P::curve)::element_type;
    // Unwraps the Python references into shared core helpers, so a helper used in two strips is
    // the same core object in both.
    auto strip = core_helpers(helpers);
    IterativeBootstrap strategy = iterative_strategy(options_of(iterative_options));
    // Curve comes from the wrapper's curve field, so declaring that field is what selects the rate
    // convention and interpolation. An empty strip is rejected at this point, while a strip that
    // cannot be fitted fails later, at the first query.
    return named<P>(Curve::with_bootstrap(reference_date, std::move(strip), day_counter.inner, std::move(strategy)));
}

// Follows curve_new in its checks but offers "iterative" and "local". It fills the wrapper by hand
// instead of calling named, because that template needs a single pointer type and the curve field
// here is a variant.
PyPiecewiseConvexMonotoneForward convex_monotone_new(Date reference_date, Helpers helpers,
                                                     const PyDayCounter& day_counter, Opt<std::string_view> bootstrap,
                                                     OptOptions iterative_options) {
    const std::string_view method = bootstrap.value_or("iterative");
    const PyIterativeBootstrapOptions* options = options_of(iterative_options);
    if (options && method != "iterative") fail_options_with_other_bootstrap();
    auto strip = core_helpers(helpers);
    PyPiecewiseConvexMonotoneForward p;
    if (method == "local") {
        // Takes no options, which is why options with "local" were refused above. The
        // interpolation object must be passed in, since it carries the fixed parameters.
        auto curve = PiecewiseYieldCurve<ForwardRate, ConvexMonotone, LocalBootstrap>::make(
            reference_date, std::move(strip), day_counter.inner, CONVEX_MONOTONE);
        // As in named, the handle takes a copy of the pointer before the move on the next line
        // empties it. That move also selects which alternative the variant holds.
        p.handle = Handle<YieldTermStructure>(std::static_pointer_cast<YieldTermStructure>(curve));
        p.curve = std::move(curve);
        return p;
    }
    if (method == "iterative") {
        // Differs from the local branch in its core type as well as its strategy, so the variant
        // ends up holding the other alternative.
        auto curve = PiecewiseYieldCurve<ForwardRate, ConvexMonotone>::with_bootstrap(
            reference_date, std::move(strip), day_counter.inner, iterative_strategy(options), CONVEX_MONOTONE);
        p.handle = Handle<YieldTermStructure>(std::static_pointer_cast<YieldTermStructure>(curve));
        p.curve = std::move(curve);
        return p;
    }
    // The message lists the names valid for this class, so "global" is refused here even though
    // PiecewiseYieldCurve accepts it.
    throw_plain_error(fmt("unknown bootstrap {}, expected iterative or local", quote(method)));
}

// The bootstrap rolls helper dates: a fatal stop there becomes OrvaneError.
std::vector<PyDate> as_dates(const std::vector<Date>& dates) {
    // Wraps each date for Python, keeping order and length; an empty input gives an empty list. It
    // works on dates already computed, so its callers run it outside the guard.
    std::vector<PyDate> out;
    out.reserve(dates.size());
    for (const Date d : dates) out.push_back(PyDate{d});
    return out;
}

// A read can start the bootstrap, so the guard has to cover the whole call. The lambda returns by
// value, so later solves leave the returned list unchanged.
template <class P>
std::vector<double> data(const P& self) {
    return guarded_date_call([&] { return self.curve->data(); });
}

template <class P>
std::vector<PyDate> dates(const P& self) {
    // The guarded call finishes the solve first and then the result is wrapped. If the bootstrap
    // fails, as_dates is not reached.
    return as_dates(guarded_date_call([&] { return self.curve->dates(); }));
}

std::vector<double> convex_monotone_data(const PyPiecewiseConvexMonotoneForward& self) {
    // The generic lambda is compiled once for each alternative of the variant, and std::visit
    // requires the same return type from all of them. A further bootstrap type must therefore also
    // offer data() returning a vector of doubles.
    return guarded_date_call([&] { return std::visit([](const auto& c) { return c->data(); }, self.curve); });
}

std::vector<PyDate> convex_monotone_dates(const PyPiecewiseConvexMonotoneForward& self) {
    // Same dispatch as convex_monotone_data, with the visit inside the guard because either curve
    // type may bootstrap at this point.
    return as_dates(
        guarded_date_call([&] { return std::visit([](const auto& c) { return c->dates(); }, self.curve); }));
}

// Builds the Python type for a wrapper that has both a handle and a concrete curve pointer. To add
// another such class, declare the wrapper with its curve field, write its docstring and call this
// from its create_type; the constructor and both reads then follow from P.
template <class P>
PyTypeObject* named_type(const char* doc) {
    return ClassBuilder<P>(doc)
        .template init<&named_new<P>>()
        .template method<&data<P>>(DATA_DOC)
        .template method<&dates<P>>(DATES_DOC)
        .create();
}

}  // namespace piecewise_yield_curve_binding

PyTypeObject* PyPiecewiseYieldCurve::create_type() {
    namespace b = piecewise_yield_curve_binding;
    // Registers the constructor alone: the wrapper has no concrete curve to read nodes from, so
    // queries come from its base class.
    return ClassBuilder<PyPiecewiseYieldCurve>(b::CURVE_DOC).init<&b::curve_new>().create();
}

PyTypeObject* PyPiecewiseLogLinearDiscount::create_type() {
    // The template argument and the docstring are chosen separately, so nothing at compile time
    // ties them together; check that they match when copying this for a new class.
    return piecewise_yield_curve_binding::named_type<PyPiecewiseLogLinearDiscount>(
        piecewise_yield_curve_binding::LOG_LINEAR_DISCOUNT_DOC);
}

PyTypeObject* PyPiecewiseLinearZero::create_type() {
    return piecewise_yield_curve_binding::named_type<PyPiecewiseLinearZero>(
        piecewise_yield_curve_binding::LINEAR_ZERO_DOC);
}

PyTypeObject* PyPiecewiseCubicZero::create_type() {
    return piecewise_yield_curve_binding::named_type<PyPiecewiseCubicZero>(
        piecewise_yield_curve_binding::CUBIC_ZERO_DOC);
}

PyTypeObject* PyPiecewiseLinearForward::create_type() {
    return piecewise_yield_curve_binding::named_type<PyPiecewiseLinearForward>(
        piecewise_yield_curve_binding::LINEAR_FORWARD_DOC);
}

PyTypeObject* PyPiecewiseFlatForward::create_type() {
    return piecewise_yield_curve_binding::named_type<PyPiecewiseFlatForward>(
        piecewise_yield_curve_binding::FLAT_FORWARD_DOC);
}

PyTypeObject* PyPiecewiseConvexMonotoneForward::create_type() {
    namespace b = piecewise_yield_curve_binding;
    // Uses its own constructor and reads instead of named_type, whose templates call data() and
    // dates() directly through curve and so cannot work on a variant. The docstrings for the reads
    // are still the shared ones.
    return ClassBuilder<PyPiecewiseConvexMonotoneForward>(b::CONVEX_MONOTONE_DOC)
        .init<&b::convex_monotone_new>()
        .method<&b::convex_monotone_data>(b::DATA_DOC)
        .method<&b::convex_monotone_dates>(b::DATES_DOC)
        .create();
}

}  // namespace orvane::py
