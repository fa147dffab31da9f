/*
 * Binds two hazard-rate curves, one on nodes given by the caller and one whose nodes are solved
 * from helpers. Both constructors store the core curve twice, as the typed pointer curve and as
 * the base's handle, so node accessors and inherited queries see one object. The given-node
 * accessors copy data fixed at construction. The bootstrapped accessors may start the solver,
 * which moves dates, so they run inside guarded_date_call.
 */
#include "py/termstructures/hazard_rate_curves.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "py/termstructures/default_probability_helper.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace hazard_rate_curves_binding {

constexpr const char* INTERPOLATED_CLASS_DOC = R"(InterpolatedHazardRateCurve(dates, hazard_rates, day_counter)
--

A credit curve built from (date, hazard-rate) nodes, interpolating backward-flat.

The first date is the reference date. Backward-flat reads the right-hand node
on every segment, so the hazard rate is a right-continuous step function and
the survival probability is exp(-integral) over those steps. The curve is
finite in time: queries past the last node need extrapolate=True, which
continues at the last node's rate. No interpolation argument is offered and
the curve carries no calendar.

Args:
    dates (Sequence[Date]): The node dates, strictly increasing; the first is
        the reference date.
    hazard_rates (Sequence[float]): The hazard rate at each node, not
        negative.
    day_counter (DayCounter): The day count turning dates into times.

Raises:
    OrvaneError: If no dates are given, the two sequences differ in length,
        a rate is negative or NaN, or the dates are not increasing.)";

// The $ marks self for CPython's signature parser, which drops it when the method is looked up on
// an instance.
constexpr const char* INTERPOLATED_DATES_DOC = R"(dates($self)
--

Return the node dates.

Returns:
    list[Date]: The node dates, the first of which is the reference date.)";

constexpr const char* HAZARD_RATES_DOC = R"(hazard_rates($self)
--

Return the node hazard rates.

Returns:
    list[float]: The rate at each node.)";

constexpr const char* INTERPOLATED_NODES_DOC = R"(nodes($self)
--

Return the curve's nodes as pairs.

Returns:
    list[tuple[Date, float]]: One (date, hazard rate) pair per node.)";

// Because solving waits for the first read, a bad quote or an unsolvable set of helpers passes the
// constructor and raises from a later call.
constexpr const char* PIECEWISE_CLASS_DOC = R"(PiecewiseDefaultCurve(reference_date, helpers, day_counter)
--

A credit curve bootstrapped from CDS helpers, one hazard-rate node per helper.

The configuration is PiecewiseDefaultCurve<HazardRate, BackwardFlat>. The
curve is lazy: the bootstrap runs on the first read, so the helpers' Settings
flags and evaluation date must be in place before that read, not merely
before the constructor, and a moving helper quote invalidates the cache.

Args:
    reference_date (Date): The date of the first node.
    helpers (Sequence[DefaultProbabilityHelper]): The helpers to fit.
    day_counter (DayCounter): The day count turning dates into times.

Raises:
    OrvaneError: If helpers is empty, or "curve and helpers must share
        settings" for helpers built on two Settings objects.)";

constexpr const char* CALCULATE_DOC = R"(calculate($self)
--

Run the bootstrap if the cache is stale.

Calling it explicitly makes a solver failure surface here rather than inside
a later query.

Raises:
    OrvaneError: If the bootstrap fails.)";

constexpr const char* DATA_DOC = R"(data($self)
--

Return the solved node hazard rates, triggering the bootstrap.

Returns:
    list[float]: The hazard rate at each node.

Raises:
    OrvaneError: If the bootstrap fails.)";

constexpr const char* DATES_DOC = R"(dates($self)
--

Return the node dates, triggering the bootstrap.

Returns:
    list[Date]: The node dates, the first of which is the reference date.

Raises:
    OrvaneError: If the bootstrap fails.)";

constexpr const char* TIMES_DOC = R"(times($self)
--

Return the node times, triggering the bootstrap.

Returns:
    list[float]: The node times in the curve's own day count.

Raises:
    OrvaneError: If the bootstrap fails.)";

constexpr const char* NODES_DOC = R"(nodes($self)
--

Return the solved nodes as pairs, triggering the bootstrap.

Returns:
    list[tuple[Date, float]]: One (date, hazard rate) pair per node.

Raises:
    OrvaneError: If the bootstrap fails.)";

// Takes both vectors by value so they can be moved into the core curve. Nothing is checked here;
// the errors listed in the class doc come from the core factory.
PyInterpolatedHazardRateCurve interpolated_new(std::vector<Date> dates, std::vector<double> hazard_rates,
                                               const PyDayCounter& day_counter) {
    PyInterpolatedHazardRateCurve out;
    // The nullopt is the calendar argument, which is how the curve ends up without one.
    out.curve = InterpolatedHazardRateCurve<BackwardFlat>::with_calendar(std::move(dates), std::move(hazard_rates),
                                                                         day_counter.inner, std::nullopt);
    // The pointer is copied, not moved: the handle and out.curve must share ownership. Moving it
    // would leave curve null, and the node accessors dereference it.
    out.handle = Handle<DefaultProbabilityTermStructure>(out.curve);
    return out;
}

// Copies the core's range into a new vector, so editing the returned list in Python cannot alter
// the curve. No date guard is needed, as reading given nodes starts no bootstrap.
std::vector<Date> interpolated_dates(const PyInterpolatedHazardRateCurve& self) {
    const auto dates = self.curve->dates();
    return {dates.begin(), dates.end()};
}
std::vector<double> hazard_rates(const PyInterpolatedHazardRateCurve& self) {
    const auto rates = self.curve->hazard_rates();
    return {rates.begin(), rates.end()};
}
// Pairs the two sequences by position, so it relies on the equal lengths required at construction.
std::vector<std::pair<Date, double>> interpolated_nodes(const PyInterpolatedHazardRateCurve& self) {
    return node_pairs(self.curve->dates(), self.curve->hazard_rates());
}

// Unwraps the Python helpers into core ones and builds the curve without solving it.
PyPiecewiseDefaultCurve piecewise_new(Date reference_date, std::vector<CreditHelperArg> helpers,
                                      const PyDayCounter& day_counter) {
    PyPiecewiseDefaultCurve out;
    // HazardRate is the quantity solved at the nodes, which is why data() returns hazard rates and
    // not survival probabilities.
    out.curve = PiecewiseDefaultCurve<HazardRate, BackwardFlat>::make(reference_date, core_helpers(helpers),
                                                                      day_counter.inner);
    out.handle = Handle<DefaultProbabilityTermStructure>(out.curve);
    return out;
}

// The bootstrap rolls the helpers' dates: a fatal stop there becomes
// OrvaneError.
void calculate(const PyPiecewiseDefaultCurve& self) {
    // Returns nothing; its use is to choose the moment at which the solver runs and may fail.
    guarded_date_call([&] { self.curve->calculate(); });
}
// The lambda has no declared return type, so it returns by value: Python gets a copy, not a view
// of the cache that a later bootstrap rewrites.
std::vector<double> data(const PyPiecewiseDefaultCurve& self) {
    return guarded_date_call([&] { return self.curve->data(); });
}
std::vector<Date> dates(const PyPiecewiseDefaultCurve& self) {
    return guarded_date_call([&] { return self.curve->dates(); });
}
// Times follow the day counter given to the constructor. Under Actual/365 Fixed, a node 730 days
// after the reference date has time 2.0.
std::vector<double> times(const PyPiecewiseDefaultCurve& self) {
    return guarded_date_call([&] { return self.curve->times(); });
}
// Asks the core for the pairs in one call, so dates and rates come from the same solved state.
std::vector<std::pair<Date, double>> nodes(const PyPiecewiseDefaultCurve& self) {
    return guarded_date_call([&] { return self.curve->nodes(); });
}

}  // namespace hazard_rate_curves_binding

PyTypeObject* PyInterpolatedHazardRateCurve::create_type() {
    namespace b = hazard_rate_curves_binding;
    // No method name is passed separately: interpolated_dates is spelled "dates" only in the first
    // line of its doc, so that line must keep the public name.
    return ClassBuilder<PyInterpolatedHazardRateCurve>(b::INTERPOLATED_CLASS_DOC)
        .init<&b::interpolated_new>()
        .method<&b::interpolated_dates>(b::INTERPOLATED_DATES_DOC)
        .method<&b::hazard_rates>(b::HAZARD_RATES_DOC)
        .method<&b::interpolated_nodes>(b::INTERPOLATED_NODES_DOC)
        .create();
}

// The unprefixed functions such as dates and nodes take the bootstrapped curve; those starting
// with interpolated_ belong to the other class.
PyTypeObject* PyPiecewiseDefaultCurve::create_type() {
    namespace b = hazard_rate_curves_binding;
    return ClassBuilder<PyPiecewiseDefaultCurve>(b::PIECEWISE_CLASS_DOC)
        .init<&b::piecewise_new>()
        .method<&b::calculate>(b::CALCULATE_DOC)
        .method<&b::data>(b::DATA_DOC)
        .method<&b::dates>(b::DATES_DOC)
        .method<&b::times>(b::TIMES_DOC)
        .method<&b::nodes>(b::NODES_DOC)
        .create();
}

}  // namespace orvane::py
