/*
 * Builds default-density curves for Python, either on given nodes or by fitting credit helpers,
 * with the interpolation chosen by name at run time. The name selects a template instance once, in
 * the constructor function; after that the base's handle hides the concrete type. The given-node
 * class keeps copies of its nodes and answers from them. The fitted class keeps a typed pointer in
 * a variant beside the handle, both on the same curve, and its accessors go through on_curve,
 * where a bootstrap may run.
 */
#include "py/termstructures/default_density_curves.hpp"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "py/termstructures/default_probability_helper.hpp"
#include "py/time/calendar.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace default_density_curves_binding {

constexpr const char* INTERPOLATED_CLASS_DOC =
    R"(InterpolatedDefaultDensityCurve(dates, densities, day_counter, interpolation="BackwardFlat", calendar=None)
--

A density curve using BackwardFlat or Linear interpolation and flat-density extrapolation.)";

// The class docstring is fixed; help() shows the arguments with __init__.
constexpr const char* INTERPOLATED_INIT_DOC =
    R"(__init__($self, dates, densities, day_counter, interpolation="BackwardFlat", calendar=None)
--

Build the curve over its (date, density) nodes.

The first date is the reference date; survival is one minus the integrated
density, floored at zero. The curve is complete once built: calling
__init__ again changes nothing.

Args:
    dates (Sequence[Date]): The node dates, at least two, strictly
        increasing.
    densities (Sequence[float]): The default density at each node, finite
        and not negative.
    day_counter (DayCounter): The day count turning dates into times.
    interpolation (str): "BackwardFlat" (the default) or "Linear".
    calendar (Calendar | None): The curve's calendar, if any.

Raises:
    ValueError: If interpolation names neither interpolation.
    OrvaneError: If fewer than two dates are given, the two sequences differ
        in length, a density is negative or not finite, or the dates are not
        increasing.)";

// The builder receives only a function and its docstring, so the name before the parenthesis is
// where the Python name is spelled: the C++ function interpolated_dates appears here as dates.
constexpr const char* INTERPOLATED_DATES_DOC = R"(dates($self)
--

Return copied node dates.)";

constexpr const char* INTERPOLATED_TIMES_DOC = R"(times($self)
--

Return copied node times.)";

constexpr const char* INTERPOLATED_DATA_DOC = R"(data($self)
--

Return copied node densities.)";

constexpr const char* INTERPOLATED_DENSITIES_DOC = R"(default_densities($self)
--

Return copied node densities.)";

constexpr const char* INTERPOLATED_NODES_DOC = R"(nodes($self)
--

Return copied date and density pairs.)";

// The signature ends in a quote followed by a parenthesis, which a raw string accepts; only a
// parenthesis followed by a quote would end the literal early.
constexpr const char* PIECEWISE_CLASS_DOC =
    R"(PiecewiseDefaultDensityCurve(reference_date, helpers, day_counter, interpolation="BackwardFlat")
--

A lazy CDS bootstrap solving default-density nodes with BackwardFlat or Linear interpolation.)";

// The class docstring is fixed; help() shows the arguments with __init__.
constexpr const char* PIECEWISE_INIT_DOC =
    R"(__init__($self, reference_date, helpers, day_counter, interpolation="BackwardFlat")
--

Build the curve over helpers, one density node solved per helper.

The bootstrap runs on the first read, with the helpers' Settings as they
are then, and again after a helper's quote or evaluation date moves. The
curve is complete once built: calling __init__ again changes nothing.

Args:
    reference_date (Date): The date of the first node.
    helpers (Sequence[DefaultProbabilityHelper]): The helpers to fit.
    day_counter (DayCounter): The day count turning dates into times.
    interpolation (str): "BackwardFlat" (the default) or "Linear".

Raises:
    ValueError: If interpolation names neither interpolation.
    OrvaneError: If helpers is empty, or "curve and helpers must share
        settings" for helpers built on two Settings objects.)";

// Calling this is optional, since the readers below bootstrap when they need to. It lets a caller
// choose when to pay for the fit and where its failure surfaces.
constexpr const char* CALCULATE_DOC = R"(calculate($self)
--

Run the bootstrap if its cache is stale.)";

constexpr const char* DATA_DOC = R"(data($self)
--

Return copied solved densities after bootstrapping.)";

constexpr const char* DENSITIES_DOC = R"(default_densities($self)
--

Return copied solved densities after bootstrapping.)";

constexpr const char* DATES_DOC = R"(dates($self)
--

Return copied node dates after bootstrapping.)";

constexpr const char* TIMES_DOC = R"(times($self)
--

Return copied node times after bootstrapping.)";

constexpr const char* NODES_DOC = R"(nodes($self)
--

Return copied date and density pairs after bootstrapping.)";

// Whether the name selects linear interpolation; exactly "BackwardFlat"
// (also when omitted) or "Linear", else ValueError.
bool is_linear(const Opt<std::string_view>& interpolation) {
    // An omitted argument takes the same path as an explicit "BackwardFlat". The comparison is
    // case-sensitive, so "linear" matches neither test and reaches the throw.
    const std::string_view name = interpolation.value_or("BackwardFlat");
    if (name == "Linear") return true;
    if (name == "BackwardFlat") return false;
    throw_error(PyExc_ValueError, "interpolation must be BackwardFlat or Linear");
}

template <class I>
PyInterpolatedDefaultDensityCurve interpolated(std::vector<Date> dates, std::vector<double> densities,
                                               const DayCounter& day_counter, std::optional<Calendar> calendar) {
    // dates is passed without a move because out.dates still needs it below; densities can be
    // given up because it is read back from the curve. If this call throws, no wrapper exists yet.
    auto curve = InterpolatedDefaultDensityCurve<I>::with_calendar(dates, std::move(densities), day_counter,
                                                                   std::move(calendar));
    PyInterpolatedDefaultDensityCurve out;
    out.dates = std::move(dates);
    const auto times = curve->times();
    out.times.assign(times.begin(), times.end());
    const auto data = curve->densities();
    out.densities.assign(data.begin(), data.end());
    // The curve is moved last: times() and densities() are read through it above, and the pointer
    // is empty after this line.
    out.handle = Handle<DefaultProbabilityTermStructure>(std::move(curve));
    return out;
}

// The name is tested before the nodes, so a call with one date and a misspelled interpolation
// reports the name. Only the node count is checked here; lengths, signs and date order are left to
// the core factory.
PyInterpolatedDefaultDensityCurve interpolated_new(std::vector<Date> dates, std::vector<double> densities,
                                                   const PyDayCounter& day_counter,
                                                   Opt<std::string_view> interpolation,
                                                   Opt<std::optional<Ref<PyCalendar>>> calendar) {
    const bool linear = is_linear(interpolation);
    // The Python class asks two dates of either interpolation, though the
    // core backward-flat curve could stand on one.
    ORV_REQUIRE(dates.size() >= 2, "not enough input dates given");
    // The curve keeps the calendar behind its year check.
    std::optional<Calendar> core_calendar;
    // The outer layer tells whether the argument was passed, the inner one whether it was
    // something other than None. Both are tested before the wrapper is read, so leaving the
    // calendar out and passing None have the same effect: core_calendar stays empty.
    if (calendar && *calendar) core_calendar = (**calendar)->guarded_calendar();
    if (linear) return interpolated<Linear>(std::move(dates), std::move(densities), day_counter.inner, core_calendar);
    return interpolated<BackwardFlat>(std::move(dates), std::move(densities), day_counter.inner, core_calendar);
}

// This accessor and the ones after it return by value, so a caller's edits cannot reach the stored
// nodes. The vectors are filled once, in interpolated(), and no bound function changes them later,
// which is why no guard or refresh is needed.
std::vector<Date> interpolated_dates(const PyInterpolatedDefaultDensityCurve& self) { return self.dates; }
std::vector<double> interpolated_times(const PyInterpolatedDefaultDensityCurve& self) { return self.times; }
// Gives the same vector as interpolated_densities: data and default_densities are two Python names
// for one set of values.
std::vector<double> interpolated_data(const PyInterpolatedDefaultDensityCurve& self) { return self.densities; }
std::vector<double> interpolated_densities(const PyInterpolatedDefaultDensityCurve& self) {
    return self.densities;
}
// Pairs the two vectors by position, which relies on both having one entry per node of the curve.
std::vector<std::pair<Date, double>> interpolated_nodes(const PyInterpolatedDefaultDensityCurve& self) {
    return node_pairs(self.dates, self.densities);
}

// Both members have to point at the same curve. The base's handle gives access without the
// interpolation type, and curve gives the accessors the concrete type, so a fit started through
// one is seen through the other.
template <class I>
PyPiecewiseDefaultDensityCurve piecewise(Date reference_date, std::vector<std::shared_ptr<DefaultProbabilityHelper>> helpers,
                                         const DayCounter& day_counter) {
    auto curve = PiecewiseDefaultCurve<DefaultDensity, I>::make(reference_date, std::move(helpers), day_counter);
    PyPiecewiseDefaultDensityCurve out;
    // The pointer is copied here and moved on the next line; in the reverse order the handle would
    // be built on an empty pointer.
    out.handle = Handle<DefaultProbabilityTermStructure>(curve);
    out.curve = std::move(curve);
    return out;
}

// core_helpers moves the pointers out of the list, so it may run only once per call, which the
// early return of the linear branch ensures. A wrong name throws before the helpers are touched.
PyPiecewiseDefaultDensityCurve piecewise_new(Date reference_date, std::vector<CreditHelperArg> helpers,
                                             const PyDayCounter& day_counter, Opt<std::string_view> interpolation) {
    if (is_linear(interpolation)) return piecewise<Linear>(reference_date, core_helpers(helpers), day_counter.inner);
    return piecewise<BackwardFlat>(reference_date, core_helpers(helpers), day_counter.inner);
}

// The values are complete after construction, as for every bound class.
void interpolated_init(const PyInterpolatedDefaultDensityCurve&, std::vector<Date>, std::vector<double>,
                       const PyDayCounter&, Opt<std::string_view>, Opt<std::optional<Ref<PyCalendar>>>) {}
// The parameters after self repeat those of piecewise_new and have to change with them. The body
// ignores them, so a second __init__ with other helpers does not refit the curve.
void piecewise_init(const PyPiecewiseDefaultDensityCurve&, Date, std::vector<CreditHelperArg>, const PyDayCounter&,
                    Opt<std::string_view>) {}

// The core accessor f(curve) of the variant; the bootstrap it may run rolls
// the helpers' dates, and a fatal stop there becomes OrvaneError.
template <class F>
decltype(auto) on_curve(const PyPiecewiseDefaultDensityCurve& self, F&& f) {
    // decltype(auto) passes f's result type through unchanged, including void for calculate(), and
    // std::visit needs that type to be the same for both curve types. The lambdas below return
    // plain auto, hence by value, so no reference into the curve leaves the guarded call.
    return guarded_date_call([&]() -> decltype(auto) {
        return std::visit([&](const auto& curve) -> decltype(auto) { return f(*curve); }, self.curve);
    });
}

void calculate(const PyPiecewiseDefaultDensityCurve& self) {
    on_curve(self, [](const auto& c) { c.calculate(); });
}
std::vector<double> data(const PyPiecewiseDefaultDensityCurve& self) {
    return on_curve(self, [](const auto& c) { return c.data(); });
}
// Reads c.data() just as data() does, so the two names cannot disagree for the same fit.
std::vector<double> default_densities(const PyPiecewiseDefaultDensityCurve& self) {
    return on_curve(self, [](const auto& c) { return c.data(); });
}
std::vector<Date> dates(const PyPiecewiseDefaultDensityCurve& self) {
    return on_curve(self, [](const auto& c) { return c.dates(); });
}
std::vector<double> times(const PyPiecewiseDefaultDensityCurve& self) {
    return on_curve(self, [](const auto& c) { return c.times(); });
}
// Fetches dates and densities in one core call. Joining separate dates() and data() results in
// Python could mix two fits if a quote moved between the calls.
std::vector<std::pair<Date, double>> nodes(const PyPiecewiseDefaultDensityCurve& self) {
    return on_curve(self, [](const auto& c) { return c.nodes(); });
}

}  // namespace default_density_curves_binding

// The interpolated_ prefix keeps these functions apart from the fitted curve's in the shared
// namespace: two functions called dates would make &b::dates ambiguous as a template argument.
PyTypeObject* PyInterpolatedDefaultDensityCurve::create_type() {
    namespace b = default_density_curves_binding;
    return ClassBuilder<PyInterpolatedDefaultDensityCurve>(b::INTERPOLATED_CLASS_DOC)
        .init<&b::interpolated_new>()
        .method<&b::interpolated_init>(b::INTERPOLATED_INIT_DOC)
        .method<&b::interpolated_dates>(b::INTERPOLATED_DATES_DOC)
        .method<&b::interpolated_times>(b::INTERPOLATED_TIMES_DOC)
        .method<&b::interpolated_data>(b::INTERPOLATED_DATA_DOC)
        .method<&b::interpolated_densities>(b::INTERPOLATED_DENSITIES_DOC)
        .method<&b::interpolated_nodes>(b::INTERPOLATED_NODES_DOC)
        .create();
}

// The node readers have the same Python names as those of the given-node class, so calling code
// can read either curve alike. calculate has no counterpart there, because given nodes need no
// fit.
PyTypeObject* PyPiecewiseDefaultDensityCurve::create_type() {
    namespace b = default_density_curves_binding;
    return ClassBuilder<PyPiecewiseDefaultDensityCurve>(b::PIECEWISE_CLASS_DOC)
        .init<&b::piecewise_new>()
        .method<&b::piecewise_init>(b::PIECEWISE_INIT_DOC)
        .method<&b::calculate>(b::CALCULATE_DOC)
        .method<&b::data>(b::DATA_DOC)
        .method<&b::default_densities>(b::DENSITIES_DOC)
        .method<&b::dates>(b::DATES_DOC)
        .method<&b::times>(b::TIMES_DOC)
        .method<&b::nodes>(b::NODES_DOC)
        .create();
}

}  // namespace orvane::py
