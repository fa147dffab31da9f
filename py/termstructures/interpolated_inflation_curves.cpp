/*
 * Builds inflation curves from explicit nodes for Python and lets callers read those nodes back.
 * Each constructor goes through make_curve, which creates the core curve under the date guard, and
 * stores the result twice: as a typed pointer for the node accessors and as the handle that the
 * inherited rate queries follow. Both refer to one core object, so nodes and rates cannot drift
 * apart. The accessors are templates shared by the two classes and are registered through
 * with_nodes.
 */
#include "py/termstructures/interpolated_inflation_curves.hpp"

#include <utility>
#include <vector>

#include "py/termstructures/default_probability_term_structure.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace interpolated_inflation_curves_binding {

// The signature line repeats the parameters of zero_new by hand. A function pointer carries no
// parameter names, so a change to the order there has to be made here as well.
constexpr const char* ZERO_CLASS_DOC =
    R"(InterpolatedZeroInflationCurve(reference_date, dates, rates, frequency, day_counter)
--

A zero-coupon inflation curve on (date, rate) nodes, linear in rate against time.

The first date is the base date of the curve, not its reference date, which
is passed separately and normally follows it: node times are year fractions
from the reference date, so the first is negative when the base date comes
first. Past the last node, when extrapolation is asked for, the last segment
continues; before the base date every read is refused.

Args:
    reference_date (Date): The date times are measured from; fixed.
    dates (Sequence[Date]): The node dates, strictly increasing; the first is
        the base date.
    rates (Sequence[float]): One zero-coupon inflation rate per date; every
        rate after the first above -100 %.
    frequency (Frequency): The fixing frequency of the index described.
    day_counter (DayCounter): The day count turning dates into times.

Raises:
    OrvaneError: If fewer than two dates are given, the counts differ, a rate
        after the first is -100 % or below, or the dates are not increasing
        or two fall on the same time.)";

constexpr const char* YOY_CLASS_DOC =
    R"(InterpolatedYoYInflationCurve(reference_date, dates, rates, frequency, day_counter)
--

A year-on-year inflation curve on (date, rate) nodes, linear in rate against time.

The first date is the base date of the curve and the first rate its base
rate; the reference date is passed separately and normally follows the base
date, so the first node time is then negative. Past the last node, when
extrapolation is asked for, the last segment continues; before the base date
every read is refused.

Args:
    reference_date (Date): The date times are measured from; fixed.
    dates (Sequence[Date]): The node dates, strictly increasing; the first is
        the base date.
    rates (Sequence[float]): One year-on-year inflation rate per date; every
        rate after the first above -100 %.
    frequency (Frequency): The fixing frequency of the index described.
    day_counter (DayCounter): The day count turning dates into times.

Raises:
    OrvaneError: If fewer than two dates are given, the counts differ, a rate
        after the first is -100 % or below, or the dates are not increasing
        or two fall on the same time.)";

constexpr const char* DATES_DOC = R"(dates($self)
--

Return the node dates.

Returns:
    list[Date]: The node dates, the first of which is the base date.)";

constexpr const char* TIMES_DOC = R"(times($self)
--

Return the node times.

Returns:
    list[float]: The year fraction of each node from the reference date.)";

constexpr const char* NODES_DOC = R"(nodes($self)
--

Return the curve's nodes as pairs.

Returns:
    list[tuple[Date, float]]: One (date, rate) pair per node, in node order.)";

template <class Curve>
std::shared_ptr<Curve> make_curve(Date reference_date, std::vector<Date> dates, std::vector<double> rates,
                                  PyFrequency frequency, const PyDayCounter& day_counter) {
    // The vectors were taken by value, so they can be moved into the core without another copy.
    // The moves sit inside a lambda that captures by reference, which means it must run no more
    // than once. Checks on counts, order and rates are left to Curve::make.
    return guarded_date_call([&] {
        return Curve::make(reference_date, std::move(dates), std::move(rates), frequency_to_inner(frequency),
                           day_counter.inner);
    });
}

PyInterpolatedZeroInflationCurve zero_new(Date reference_date, std::vector<Date> dates, std::vector<double> rates,
                                          PyFrequency frequency, const PyDayCounter& day_counter) {
    PyInterpolatedZeroInflationCurve out;
    // The typed pointer has to be filled before the handle is made from it; in the reverse order
    // the handle would be built from an empty pointer.
    out.curve = make_curve<InterpolatedZeroInflationCurve<Linear>>(reference_date, std::move(dates),
                                                                   std::move(rates), frequency, day_counter);
    // The pointer is copied, not moved, because dates, times and nodes still read through
    // out.curve. The copy converts to the base curve type and shares ownership, so the core curve
    // lives as long as either member does.
    out.handle = Handle<ZeroInflationTermStructure>(out.curve);
    return out;
}

PyInterpolatedYoYInflationCurve yoy_new(Date reference_date, std::vector<Date> dates, std::vector<double> rates,
                                        PyFrequency frequency, const PyDayCounter& day_counter) {
    PyInterpolatedYoYInflationCurve out;
    out.curve = make_curve<InterpolatedYoYInflationCurve<Linear>>(reference_date, std::move(dates),
                                                                  std::move(rates), frequency, day_counter);
    // Same sharing as in zero_new, with the year-on-year base, so the inherited base_rate reads
    // the first rate given here.
    out.handle = Handle<YoYInflationTermStructure>(out.curve);
    return out;
}

template <class S>
std::vector<Date> dates(const S& self) {
    // Copies the node dates into a new vector, so editing the list in Python leaves the curve
    // alone. The braces choose the iterator-range constructor, since the iterators are not
    // themselves dates.
    const auto d = self.curve->dates();
    return {d.begin(), d.end()};
}
template <class S>
std::vector<double> times(const S& self) {
    const auto t = self.curve->times();
    // Times are signed. With a reference date of 1 January 2024, a base date of 1 October 2023 and
    // an actual/365 day count, the first entry is -92/365, about -0.252.
    return {t.begin(), t.end()};
}
template <class S>
std::vector<std::pair<Date, double>> nodes(const S& self) {
    // Pairs the two sequences by position, which relies on the construction check that there is
    // one rate per date.
    return node_pairs(self.curve->dates(), self.curve->rates());
}

template <class S>
ClassBuilder<S>& with_nodes(ClassBuilder<S>& builder) {
    // The template keyword is required because the builder's type depends on S; without it the
    // compiler would read the angle bracket as a comparison. The chain returns the caller's own
    // builder, so create() can follow.
    return builder.template method<&dates<S>>(DATES_DOC)
        .template method<&times<S>>(TIMES_DOC)
        .template method<&nodes<S>>(NODES_DOC);
}

}  // namespace interpolated_inflation_curves_binding

PyTypeObject* PyInterpolatedZeroInflationCurve::create_type() {
    namespace b = interpolated_inflation_curves_binding;
    // The builder is a named variable because with_nodes takes a non-const reference, which a
    // temporary cannot bind to.
    ClassBuilder<PyInterpolatedZeroInflationCurve> builder(b::ZERO_CLASS_DOC);
    builder.init<&b::zero_new>();
    // Only constructor and node accessors are added here; rate, base date and seasonality queries
    // come from the bound base.
    return b::with_nodes(builder).create();
}

PyTypeObject* PyInterpolatedYoYInflationCurve::create_type() {
    namespace b = interpolated_inflation_curves_binding;
    ClassBuilder<PyInterpolatedYoYInflationCurve> builder(b::YOY_CLASS_DOC);
    builder.init<&b::yoy_new>();
    // create() comes last, after the constructor and the node accessors have been registered on
    // the builder.
    return b::with_nodes(builder).create();
}

}  // namespace orvane::py
