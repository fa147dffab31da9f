/*
 * Builds yield curves from Python arguments: flat ones from a rate or a quote, and node curves
 * over zero rates, discount factors or forwards. Each create_type() registers a *_new function as
 * the constructor; that function unwraps its arguments, picks the core template where there is a
 * choice, and passes the resulting curve to holding(), which puts it behind a handle. Node lists
 * are moved into the core factories without being checked here. Interpolation names are checked
 * here, before any node is touched.
 */
#include "py/termstructures/explicit_curves.hpp"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/math/interpolations/backward_flat_interpolation.hpp"
#include "core/math/interpolations/cubic_interpolation.hpp"
#include "core/math/interpolations/linear_interpolation.hpp"
#include "core/math/interpolations/log_linear_interpolation.hpp"
#include "core/termstructures/yield/discount_curve.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/termstructures/yield/forward_curve.hpp"
#include "core/termstructures/yield/zero_curve.hpp"
#include "py/quotes/simple_quote.hpp"
#include "py/time/calendar.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "support/format.hpp"

namespace orvane::py {

namespace explicit_curves_binding {

constexpr const char* FLAT_FORWARD_DOC = R"(FlatForward(reference_date, rate, day_counter)
--

A flat continuously-compounded yield curve behind a Handle.

It is built at annual frequency with continuous compounding, on a fixed
reference date.

Args:
    reference_date (Date): The curve's reference date.
    rate (float): The flat rate, continuously compounded.
    day_counter (DayCounter): The day counter of the curve's times.)";

// This signature has no $self, unlike those of instance methods, because from_quote is registered
// as a static method.
constexpr const char* FROM_QUOTE_DOC = R"(from_quote(reference_date, quote, day_counter)
--

Build a flat curve backed by a retained, observable quote.

The curve follows the quote: after set_value on it, every later answer of
the curve changes and everything built on the curve is notified.

Args:
    reference_date (Date): The curve's reference date.
    quote (SimpleQuote): The flat rate, continuously compounded.
    day_counter (DayCounter): The day counter of the curve's times.

Returns:
    FlatForward: The new curve.)";

// The interpolation default in this signature is text only and must match the value_or("Linear")
// in zero_curve_new().
constexpr const char* ZERO_CURVE_DOC = R"(ZeroCurve(dates, yields, day_counter, interpolation="Linear")
--

A yield curve interpolating continuously-compounded zero rates between nodes.

The first date is the reference date; the curve is finite in time, and
queries past the last node need enable_extrapolation() or extrapolate=True.

Args:
    dates (Sequence[Date]): The node dates, increasing; at least two.
    yields (Sequence[float]): The zero rates at the nodes.
    day_counter (DayCounter): The day counter of the curve's times.
    interpolation (str): "Linear" or "Cubic" (exact spelling).

Raises:
    OrvaneError: If the interpolation is unknown (checked first), or the
        nodes are invalid.)";

constexpr const char* DISCOUNT_CURVE_DOC =
    R"(DiscountCurve(dates, discounts, day_counter, calendar=None, interpolation="LogLinear")
--

A yield curve interpolating discount factors between nodes.

The first date is the reference date and its discount must be 1.0; queries
past the last node need extrapolation.

Args:
    dates (Sequence[Date]): The node dates, increasing; at least two.
    discounts (Sequence[float]): The discount factors, 1.0 first, all positive.
    day_counter (DayCounter): The day counter of the curve's times.
    calendar (Calendar | None): The calendar the curve reports, if any.
    interpolation (str): "LogLinear" or "Cubic" (exact spelling).

Raises:
    OrvaneError: If the interpolation is unknown (checked first), or the
        nodes are invalid.)";

constexpr const char* FORWARD_CURVE_DOC = R"(ForwardCurve(dates, forwards, day_counter)
--

A yield curve interpolating instantaneous forward rates backward-flat.

The first date is the reference date; this curve offers no cubic option
(only ZeroCurve and DiscountCurve do); a query past the last node needs
enable_extrapolation() or extrapolate=True.

Args:
    dates (Sequence[Date]): The node dates, increasing.
    forwards (Sequence[float]): The instantaneous forward rates at the nodes.
    day_counter (DayCounter): The day counter of the curve's times.

Raises:
    OrvaneError: If the nodes are invalid.)";

// P cannot be deduced from the argument, so callers name it. It must be default-constructible and
// have a handle member that accepts a Handle<YieldTermStructure>. The pointer is taken as the base
// type, which lets one helper serve all the curve classes here.
template <class P>
P holding(std::shared_ptr<YieldTermStructure> curve) {
    P p;
    // A new Handle is made per call, so two Python curves never start out sharing one link.
    p.handle = Handle<YieldTermStructure>(std::move(curve));
    return p;
}

// Compounding and frequency are fixed and cannot be chosen from Python. A rate of 0.05 therefore
// means a one-year discount factor of exp(-0.05), about 0.9512, and not 1/1.05.
PyFlatForward flat_forward_new(Date reference_date, double rate, const PyDayCounter& day_counter) {
    return holding<PyFlatForward>(
        FlatForward::with_rate(reference_date, rate, day_counter.inner, Compounding::Continuous, Frequency::Annual));
}

// Passes on the quote's handle instead of reading its value. Reading a number here would freeze
// the rate and cut the curve off from later set_value calls.
PyFlatForward from_quote(Date reference_date, QuoteArg quote, const PyDayCounter& day_counter) {
    return holding<PyFlatForward>(FlatForward::make(reference_date, std::move(quote.handle), day_counter.inner,
                                                    Compounding::Continuous, Frequency::Annual));
}

// Linear and Cubic are template arguments, hence distinct core types, so the runtime name has to
// select between two separate calls.
PyZeroCurve zero_curve_new(std::vector<Date> dates, std::vector<double> yields, const PyDayCounter& day_counter,
                           Opt<std::string_view> interpolation) {
    // The fallback is a string literal with static storage, so the view stays valid for the whole
    // function.
    const std::string_view name = interpolation.value_or("Linear");
    // The comparison is exact: "linear" matches neither branch and ends in the error below.
    if (name == "Linear")
        return holding<PyZeroCurve>(InterpolatedZeroCurve<Linear>::with_compounding(
            std::move(dates), std::move(yields), day_counter.inner, std::nullopt, Compounding::Continuous,
            Frequency::Annual));
    if (name == "Cubic")
        return holding<PyZeroCurve>(InterpolatedZeroCurve<Cubic>::with_compounding(
            std::move(dates), std::move(yields), day_counter.inner, std::nullopt, Compounding::Continuous,
            Frequency::Annual));
    // Nothing is returned after this call, so the function relies on throw_plain_error() never
    // coming back.
    throw_plain_error(fmt("unknown interpolation {}, expected Linear or Cubic", quote(name)));
}

PyDiscountCurve discount_curve_new(std::vector<Date> dates, std::vector<double> discounts,
                                   const PyDayCounter& day_counter, Opt<std::optional<Ref<PyCalendar>>> calendar,
                                   Opt<std::string_view> interpolation) {
    const std::string_view name = interpolation.value_or("LogLinear");
    // The name is settled before the calendar and nodes are used, so a bad name is reported first
    // even if the nodes are bad too. "Linear", valid for ZeroCurve, is rejected here. Past the
    // check, a false log_linear can only mean "Cubic".
    const bool log_linear = name == "LogLinear";
    if (!log_linear && name != "Cubic")
        throw_plain_error(fmt("unknown interpolation {}, expected LogLinear or Cubic", quote(name)));
    std::optional<Calendar> cal;
    // Two layers are tested in order: the outer one is empty when the argument was omitted, the
    // inner one when it was None. Either way cal stays empty. Testing *calendar first would read
    // an absent value.
    if (calendar && *calendar) cal = (**calendar)->guarded_calendar();
    if (log_linear)
        return holding<PyDiscountCurve>(InterpolatedDiscountCurve<LogLinear>::make(
            std::move(dates), std::move(discounts), day_counter.inner, std::move(cal)));
    return holding<PyDiscountCurve>(InterpolatedDiscountCurve<Cubic>::make(std::move(dates), std::move(discounts),
                                                                           day_counter.inner, std::move(cal)));
}

// With backward-flat interpolation a node's forward holds over the interval ending at that node:
// given 0.02 at time 1 and 0.03 at time 2, time 1.5 reads 0.03. The constructor takes no calendar,
// so the core factory gets nullopt for it.
PyForwardCurve forward_curve_new(std::vector<Date> dates, std::vector<double> forwards,
                                 const PyDayCounter& day_counter) {
    return holding<PyForwardCurve>(InterpolatedForwardCurve<BackwardFlat>::with_calendar(
        std::move(dates), std::move(forwards), day_counter.inner, std::nullopt));
}

}  // namespace explicit_curves_binding

// The constructor takes a number, so the quote-backed form gets its own static method. It receives
// no class argument and its return type is fixed to PyFlatForward.
PyTypeObject* PyFlatForward::create_type() {
    namespace b = explicit_curves_binding;
    return ClassBuilder<PyFlatForward>(b::FLAT_FORWARD_DOC)
        .init<&b::flat_forward_new>()
        .static_method<&b::from_quote>(b::FROM_QUOTE_DOC)
        .create();
}

// Only the constructor is registered on this type; no query method is added here.
PyTypeObject* PyZeroCurve::create_type() {
    namespace b = explicit_curves_binding;
    return ClassBuilder<PyZeroCurve>(b::ZERO_CURVE_DOC).init<&b::zero_curve_new>().create();
}

PyTypeObject* PyDiscountCurve::create_type() {
    namespace b = explicit_curves_binding;
    return ClassBuilder<PyDiscountCurve>(b::DISCOUNT_CURVE_DOC).init<&b::discount_curve_new>().create();
}

// Has no interpolation argument to bind, so an option added to forward_curve_new() would also need
// its docstring signature changed.
PyTypeObject* PyForwardCurve::create_type() {
    namespace b = explicit_curves_binding;
    return ClassBuilder<PyForwardCurve>(b::FORWARD_CURVE_DOC).init<&b::forward_curve_new>().create();
}

}  // namespace orvane::py
