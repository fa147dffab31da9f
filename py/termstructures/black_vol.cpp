/*
 * Exposes Black volatility surfaces to Python as one queryable base class and three concrete
 * classes that add only ways to build them. A constructor turns the Python arguments into core
 * types, has the core build the surface, and stores it through wrap in the handle of the new
 * Python object. Each query goes the other way: it follows that handle to the surface and runs the
 * core call inside guarded_date_call. The extrapolation switches live on the surface itself, so
 * turning one changes what later queries answer.
 */
#include "py/termstructures/black_vol.hpp"

#include <cmath>
#include <optional>
#include <vector>

#include "core/termstructures/volatility/black_constant_vol.hpp"
#include "core/termstructures/volatility/black_variance_curve.hpp"
#include "core/termstructures/volatility/black_variance_surface.hpp"
#include "py/quotes/simple_quote.hpp"
#include "py/time/calendar.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/toolkit/grid.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// The numbers matter, not just the names: curve_new converts to the core enum by value, so both
// enums must give the three rules the same numbers. A rule added or moved on one side has to
// follow on the other.
const EnumDef EnumTraits<PyBlackVolTimeExtrapolation>::def{
    "orvane.termstructures",
    "BlackVolTimeExtrapolation",
    "How a variance curve extrapolates past its last node.\n\n"
    "UseInterpolator is accepted at construction but raises OrvaneError on any\n"
    "extrapolating query, because the interpolation cannot be evaluated past\n"
    "its last node; the curve errors rather than substituting another rule.",
    {{"FlatVolatility", 0}, {"UseInterpolator", 1}, {"LinearVariance", 2}},
};

namespace black_vol_binding {

// There is no signature line at the top, unlike the concrete classes, because this class registers
// no constructor to describe.
constexpr const char* BASE_DOC = R"(Shared base for every Black-volatility surface: spot and forward vol/variance.

Concrete surfaces subclass it and supply only a constructor; the queries, the
strike domain and the extrapolation switches are inherited. It has no
constructor of its own.)";

// Shared pieces of the six volatility and variance docstrings, joined by the compiler as adjacent
// string literals. This one stops right after "float: ", so each docstring must go straight on
// with the words for its own result.
#define ORV_QUERY_ARGS                                                         \
    "    extrapolate (bool): Whether to answer outside the surface's grid.\n" \
    "\n"                                                                       \
    "Returns:\n"                                                               \
    "    float: "
// Opens with two line breaks because it follows the sentence that ends the Returns section.
#define ORV_QUERY_RAISES                                                      \
    "\n\nRaises:\n"                                                           \
    "    OrvaneError: If the query falls outside the grid and extrapolation\n" \
    "        is not allowed."

// In CPython's signature format, $self marks the bound argument, which signature tools leave out
// when the method is looked up on an instance.
constexpr const char* BLACK_VOL_DOC =
    "black_vol($self, t, strike, extrapolate=False)\n--\n\n"
    "Return the spot Black volatility at year-fraction t and strike.\n\nArgs:\n"
    "    t (float): The year fraction, in the surface's own day count.\n"
    "    strike (float): The strike.\n" ORV_QUERY_ARGS "The volatility." ORV_QUERY_RAISES;
constexpr const char* BLACK_VOL_DATE_DOC =
    "black_vol_date($self, date, strike, extrapolate=False)\n--\n\n"
    "Return the spot Black volatility at date and strike.\n\nArgs:\n"
    "    date (Date): The expiry date.\n"
    "    strike (float): The strike.\n" ORV_QUERY_ARGS "The volatility." ORV_QUERY_RAISES;
constexpr const char* BLACK_VARIANCE_DOC =
    "black_variance($self, t, strike, extrapolate=False)\n--\n\n"
    "Return the spot Black variance at year-fraction t and strike.\n\nArgs:\n"
    "    t (float): The year fraction, in the surface's own day count.\n"
    "    strike (float): The strike.\n" ORV_QUERY_ARGS "The variance." ORV_QUERY_RAISES;
constexpr const char* BLACK_VARIANCE_DATE_DOC =
    "black_variance_date($self, date, strike, extrapolate=False)\n--\n\n"
    "Return the spot Black variance at date and strike.\n\nArgs:\n"
    "    date (Date): The expiry date.\n"
    "    strike (float): The strike.\n" ORV_QUERY_ARGS "The variance." ORV_QUERY_RAISES;
// Forward figures follow from total variance, volatility squared times time. A flat 0.2 has
// variance 0.04 at t = 1 and 0.08 at t = 2, so the forward variance is 0.04 and the forward
// volatility over that one year is again 0.2.
constexpr const char* BLACK_FORWARD_VOL_DOC =
    "black_forward_vol($self, t1, t2, strike, extrapolate=False)\n--\n\n"
    "Return the forward Black volatility between year-fractions t1 and t2.\n\nArgs:\n"
    "    t1 (float): The start year fraction, in the surface's own day count.\n"
    "    t2 (float): The end year fraction, not before t1.\n"
    "    strike (float): The strike.\n" ORV_QUERY_ARGS "The forward volatility." ORV_QUERY_RAISES;
constexpr const char* BLACK_FORWARD_VARIANCE_DOC =
    "black_forward_variance($self, t1, t2, strike, extrapolate=False)\n--\n\n"
    "Return the forward Black variance between year-fractions t1 and t2.\n\nArgs:\n"
    "    t1 (float): The start year fraction, in the surface's own day count.\n"
    "    t2 (float): The end year fraction, not before t1.\n"
    "    strike (float): The strike.\n" ORV_QUERY_ARGS "The forward variance." ORV_QUERY_RAISES;
#undef ORV_QUERY_ARGS
#undef ORV_QUERY_RAISES

constexpr const char* MIN_STRIKE_DOC = R"(min_strike($self)
--

Return the minimum strike for which the surface can return volatilities.)";
constexpr const char* MAX_STRIKE_DOC = R"(max_strike($self)
--

Return the maximum strike for which the surface can return volatilities.)";
constexpr const char* MAX_DATE_DOC = R"(max_date($self)
--

Return the latest date for which the surface can return values.)";
// This reports the lasting switch on the surface. The extrapolate argument of a query is separate:
// it is handed to that one call.
constexpr const char* ALLOWS_EXTRAPOLATION_DOC = R"(allows_extrapolation($self)
--

Return whether the surface answers dates and times beyond its maximum.

True when extrapolation is enabled on the surface itself.)";
constexpr const char* ENABLE_EXTRAPOLATION_DOC = R"(enable_extrapolation($self)
--

Allow extrapolation past the maximum date and time.)";
constexpr const char* DISABLE_EXTRAPOLATION_DOC = R"(disable_extrapolation($self)
--

Forbid extrapolation past the maximum date and time.)";

// The text describes the class and its constructor together, because init in create_type is given
// no docstring of its own.
constexpr const char* CONSTANT_DOC = R"(BlackConstantVol(reference_date, volatility, day_counter, calendar=None)
--

A flat Black volatility, constant in strike and time.

Its strike domain is unbounded and its maximum date is the last valid date, so
ordinary queries never need extrapolation enabled.

Build the flat surface.

The number is copied into a quote nobody else can reach.

Args:
    reference_date (Date): The date times are measured from.
    volatility (float): The single volatility answered everywhere.
    day_counter (DayCounter): The day count turning dates into times.
    calendar (Calendar | None): The surface's calendar, if any.)";

// The check on the quote covers its value at the time of the call only; from_quote does not look
// at it again.
constexpr const char* FROM_QUOTE_DOC = R"(from_quote(reference_date, volatility, day_counter, calendar=None)
--

Build a flat surface retaining an observable volatility quote.

Args:
    reference_date (Date): The date times are measured from.
    volatility (SimpleQuote): The volatility, read at every query, so a later
        set_value moves every answer.
    day_counter (DayCounter): The day count turning dates into times.
    calendar (Calendar | None): The surface's calendar, if any.

Returns:
    BlackConstantVol: The flat surface.

Raises:
    OrvaneError: If the quote's current value is not finite or below zero.)";

// Linear in variance is not linear in volatility. With 0.2 at t = 1 and 0.3 at t = 2 the variances
// are 0.04 and 0.18; halfway the variance is 0.11, which is a volatility of about 0.271 and not
// 0.25. As for force_monotone_variance, 0.3 at t = 1 followed by 0.2 at t = 2 lets variance fall
// from 0.09 to 0.08, which the flag forbids.
constexpr const char* CURVE_DOC =
    R"(BlackVarianceCurve(reference_date, dates, black_vol_curve, day_counter, force_monotone_variance, time_extrapolation=BlackVolTimeExtrapolation.FlatVolatility)
--

A term structure of Black volatility with no strike dimension.

It interpolates linearly on variance; the last date is the maximum date,
queries past it need extrapolation, and time_extrapolation picks the rule
applied there; UseInterpolator constructs and answers in-range queries but
fails on an extrapolating one.

Build the variance curve over its (date, volatility) nodes.

Args:
    reference_date (Date): The date times are measured from.
    dates (Sequence[Date]): The node dates, after the reference date and
        strictly increasing.
    black_vol_curve (Sequence[float]): One volatility per date.
    day_counter (DayCounter): The day count turning dates into times.
    force_monotone_variance (bool): Whether the implied variance must not
        decrease across the nodes.
    time_extrapolation (BlackVolTimeExtrapolation): The rule past the last
        date; FlatVolatility by default.

Raises:
    OrvaneError: On whatever is wrong with the nodes, a non-monotone
        variance under force_monotone_variance included.)";

// The matrix runs strikes down and dates across: three strikes and two dates need three rows of
// two values each.
constexpr const char* SURFACE_DOC =
    R"(BlackVarianceSurface(reference_date, dates, strikes, black_vol_matrix, day_counter, calendar=None)
--

A Black volatility surface in strike and expiry, interpolating bilinearly.

Finite in time and strike, so out-of-grid queries need enable_extrapolation()
or extrapolate=True; a strike outside the grid is then answered at the nearest
grid strike.

Build the surface over its strike-by-expiry grid.

Args:
    reference_date (Date): The date times are measured from.
    dates (Sequence[Date]): The expiry grid, one per matrix column.
    strikes (Sequence[float]): The strike grid, one per matrix row.
    black_vol_matrix (Sequence[Sequence[float]]): One row per strike and one
        column per date.
    day_counter (DayCounter): The day count turning dates into times.
    calendar (Calendar | None): The surface's calendar, if any.

Raises:
    OrvaneError: On an empty or ragged matrix and on whatever is wrong with
        the grid dimensions.)";

using CalendarArg = Opt<std::optional<Ref<PyCalendar>>>;

// Two layers can be empty: the outer one when the argument was left out, the inner one when None
// was passed. Both mean no calendar. The two stars open those layers in turn, and the arrow then
// reaches the Python calendar object.
std::optional<Calendar> calendar_of(const CalendarArg& calendar) {
    if (calendar && *calendar) return (**calendar)->guarded_calendar();
    return std::nullopt;
}

// Py appears only in the return type, so callers must name it. It has to be default-constructible,
// and the handle is filled in before the object is returned. The parameter type means that each
// concrete surface is held as a BlackVolTermStructure, which is what lets one set of queries serve
// all three classes.
template <class Py>
Py wrap(std::shared_ptr<BlackVolTermStructure> vol) {
    Py out;
    out.handle = Handle<BlackVolTermStructure>(std::move(vol));
    return out;
}

// The one way from a Python object to its surface. The link is followed inside the lambda, so that
// step runs under guarded_date_call along with the query itself. The decltype(auto) return also
// lets the void switch functions through unchanged.
template <class F>
decltype(auto) query(const PyBlackVolTermStructure& self, F&& f) {
    return guarded_date_call([&]() -> decltype(auto) { return f(*self.handle.current_link()); });
}

// Leaving extrapolate out means false, matching the default shown in the docstring; the other
// volatility and variance queries do the same.
double black_vol(const PyBlackVolTermStructure& self, double t, double strike, Opt<bool> extrapolate) {
    return query(self, [&](const BlackVolTermStructure& v) { return v.black_vol(t, strike, extrapolate.value_or(false)); });
}
// The date is passed on as a date, so turning it into a time is left to the surface and its own
// day count.
double black_vol_date(const PyBlackVolTermStructure& self, Date date, double strike, Opt<bool> extrapolate) {
    return query(self,
                 [&](const BlackVolTermStructure& v) { return v.black_vol_date(date, strike, extrapolate.value_or(false)); });
}
double black_variance(const PyBlackVolTermStructure& self, double t, double strike, Opt<bool> extrapolate) {
    return query(self,
                 [&](const BlackVolTermStructure& v) { return v.black_variance(t, strike, extrapolate.value_or(false)); });
}
double black_variance_date(const PyBlackVolTermStructure& self, Date date, double strike, Opt<bool> extrapolate) {
    return query(self, [&](const BlackVolTermStructure& v) {
        return v.black_variance_date(date, strike, extrapolate.value_or(false));
    });
}
// Both times go through in the order given; that t2 must not precede t1 is not tested here.
double black_forward_vol(const PyBlackVolTermStructure& self, double t1, double t2, double strike,
                         Opt<bool> extrapolate) {
    return query(self, [&](const BlackVolTermStructure& v) {
        return v.black_forward_vol(t1, t2, strike, extrapolate.value_or(false));
    });
}
double black_forward_variance(const PyBlackVolTermStructure& self, double t1, double t2, double strike,
                              Opt<bool> extrapolate) {
    return query(self, [&](const BlackVolTermStructure& v) {
        return v.black_forward_variance(t1, t2, strike, extrapolate.value_or(false));
    });
}
// Takes no extrapolate flag, since it asks about the surface's limits and not for a value on it.
double min_strike(const PyBlackVolTermStructure& self) {
    return query(self, [](const BlackVolTermStructure& v) { return v.min_strike(); });
}
double max_strike(const PyBlackVolTermStructure& self) {
    return query(self, [](const BlackVolTermStructure& v) { return v.max_strike(); });
}
Date max_date(const PyBlackVolTermStructure& self) {
    return query(self, [](const BlackVolTermStructure& v) { return v.max_date(); });
}
bool allows_extrapolation(const PyBlackVolTermStructure& self) {
    return query(self, [](const BlackVolTermStructure& v) { return v.allows_extrapolation(); });
}
// Works on a const self because the switch belongs to the surface behind the handle, not to the
// Python wrapper. Anything else using the same surface object sees the change too.
void enable_extrapolation(const PyBlackVolTermStructure& self) {
    query(self, [](const BlackVolTermStructure& v) { v.enable_extrapolation(); });
}
void disable_extrapolation(const PyBlackVolTermStructure& self) {
    query(self, [](const BlackVolTermStructure& v) { v.disable_extrapolation(); });
}

// The calendar comes last in Python because it is optional, but second in the core call. The
// volatility is handed over as a number, so this surface has no quote that Python could later
// change.
PyBlackConstantVol constant_new(Date reference_date, double volatility, const PyDayCounter& day_counter,
                                CalendarArg calendar) {
    return wrap<PyBlackConstantVol>(
        BlackConstantVol::make(reference_date, calendar_of(calendar), volatility, day_counter.inner));
}

PyBlackConstantVol from_quote(Date reference_date, Ref<PySimpleQuote> volatility, const PyDayCounter& day_counter,
                              CalendarArg calendar) {
    // The value is checked once, here; later set_value calls are read as given.
    const Handle<Quote> probe = volatility->handle();
    // A reading of the quote at this moment, used for the check alone; the number itself is not
    // given to the surface.
    const double value = probe.current_link()->value();
    // The finite test is needed beside the sign test: NaN compares false with everything, so value
    // < 0.0 alone would let it pass. Zero is accepted.
    if (!std::isfinite(value) || value < 0.0) throw_plain_error("volatility must be finite and nonnegative");
    // The surface gets a handle to the quote instead of the number just read, which is what makes
    // later set_value calls reach it.
    return wrap<PyBlackConstantVol>(
        BlackConstantVol::with_quote(reference_date, calendar_of(calendar), volatility->handle(), day_counter.inner));
}

PyBlackVarianceCurve curve_new(Date reference_date, std::vector<Date> dates, std::vector<double> black_vol_curve,
                               const PyDayCounter& day_counter, bool force_monotone_variance,
                               Opt<PyBlackVolTimeExtrapolation> time_extrapolation) {
    // Converts by number through a byte, so LinearVariance arrives as 2. An omitted argument
    // becomes FlatVolatility, the default the docstring states.
    const auto rule = static_cast<BlackVolTimeExtrapolation>(
        static_cast<std::uint8_t>(time_extrapolation.value_or(PyBlackVolTimeExtrapolation::FlatVolatility)));
    return wrap<PyBlackVarianceCurve>(BlackVarianceCurve::with_interpolator(
        reference_date, dates, black_vol_curve, day_counter.inner, force_monotone_variance, rule));
}

PyBlackVarianceSurface surface_new(Date reference_date, std::vector<Date> dates, std::vector<double> strikes,
                                   std::vector<std::vector<double>> black_vol_matrix, const PyDayCounter& day_counter,
                                   CalendarArg calendar) {
    // Turns the list of rows into the core's matrix type before any surface is built; the label
    // names the argument to the helper.
    const Matrix matrix = matrix_from_rows(black_vol_matrix, "black vol matrix");
    // The two Flat arguments set the strike rule for the low and the high end. On a grid from 80
    // to 120, an extrapolating query at 150 is answered as if at 120, and one at 50 as if at 80.
    return wrap<PyBlackVarianceSurface>(BlackVarianceSurface::with_strike_extrapolation(
        reference_date, calendar_of(calendar), dates, strikes, matrix, day_counter.inner, StrikeExtrapolation::Flat,
        StrikeExtrapolation::Flat));
}

}  // namespace black_vol_binding

// Registers the shared queries and switches once, on the base. It must be subclassable for the
// concrete classes to build on it, and it gets no init, so Python code is meant to reach it
// through one of them.
PyTypeObject* PyBlackVolTermStructure::create_type() {
    namespace b = black_vol_binding;
    return ClassBuilder<PyBlackVolTermStructure>(b::BASE_DOC)
        .subclassable()
        .method<&b::black_vol>(b::BLACK_VOL_DOC)
        .method<&b::black_vol_date>(b::BLACK_VOL_DATE_DOC)
        .method<&b::black_variance>(b::BLACK_VARIANCE_DOC)
        .method<&b::black_variance_date>(b::BLACK_VARIANCE_DATE_DOC)
        .method<&b::black_forward_vol>(b::BLACK_FORWARD_VOL_DOC)
        .method<&b::black_forward_variance>(b::BLACK_FORWARD_VARIANCE_DOC)
        .method<&b::min_strike>(b::MIN_STRIKE_DOC)
        .method<&b::max_strike>(b::MAX_STRIKE_DOC)
        .method<&b::max_date>(b::MAX_DATE_DOC)
        .method<&b::allows_extrapolation>(b::ALLOWS_EXTRAPOLATION_DOC)
        .method<&b::enable_extrapolation>(b::ENABLE_EXTRAPOLATION_DOC)
        .method<&b::disable_extrapolation>(b::DISABLE_EXTRAPOLATION_DOC)
        .create();
}

// Offers two ways to build the same class: the constructor takes a plain number, while from_quote
// takes a live quote. No query is registered here because those come from the base.
PyTypeObject* PyBlackConstantVol::create_type() {
    namespace b = black_vol_binding;
    return ClassBuilder<PyBlackConstantVol>(b::CONSTANT_DOC)
        .init<&b::constant_new>()
        .static_method<&b::from_quote>(b::FROM_QUOTE_DOC)
        .create();
}

// Only the constructor is added. A query for this class belongs on the base unless it makes sense
// for curves alone.
PyTypeObject* PyBlackVarianceCurve::create_type() {
    namespace b = black_vol_binding;
    return ClassBuilder<PyBlackVarianceCurve>(b::CURVE_DOC).init<&b::curve_new>().create();
}

// Like the curve, it adds a constructor and nothing else; its strike behaviour is settled in
// surface_new when the core object is made.
PyTypeObject* PyBlackVarianceSurface::create_type() {
    namespace b = black_vol_binding;
    return ClassBuilder<PyBlackVarianceSurface>(b::SURFACE_DOC).init<&b::surface_new>().create();
}

}  // namespace orvane::py
