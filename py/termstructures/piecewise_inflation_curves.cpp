/*
 * Binds the two bootstrapped inflation curves to Python. Each constructor unwraps the Python
 * helpers, makes a lazy core curve with linear interpolation, and passes it to holding, which
 * stores it twice: as the concrete curve and as the handle of the base class. Reads defined here
 * go through the concrete pointer, and the first of them runs the bootstrap, so solver failures
 * appear there and not at construction. Both construction and reads run under guarded_date_call.
 * The read methods are templates registered for both classes by with_reads.
 */
#include "py/termstructures/piecewise_inflation_curves.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "py/indexes/inflation_index.hpp"
#include "py/termstructures/inflation_helpers.hpp"
#include "py/termstructures/seasonality.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace piecewise_inflation_curves_binding {

// A worked case of the negative first time: with a base date 73 days before the reference date and
// an Actual/365 (Fixed) day count, times()[0] is -73/365 = -0.2.
constexpr const char* ZERO_CLASS_DOC =
    R"(PiecewiseZeroInflationCurve(reference_date, base_date, frequency, day_counter, helpers)
--

A zero-coupon inflation curve bootstrapped from zero-coupon swap helpers.

Node zero sits on the base date, which normally precedes the reference date,
so times()[0] is then negative; one later node per helper, linear in the
zero-coupon rate. The curve is lazy: nothing is solved at construction; the
first read bootstraps, and a quote move, an evaluation-date change or a new
seasonality makes the next read solve again. A failed bootstrap stays stale
and is retried by the next read.

Args:
    reference_date (Date): The date times are measured from; fixed.
    base_date (Date): The date of node zero, the last known fixing's.
    frequency (Frequency): The fixing frequency of the index described.
    day_counter (DayCounter): The day count turning dates into times.
    helpers (Sequence[ZeroInflationHelper]): The helpers to fit.

Raises:
    OrvaneError: If helpers is empty, or "curve and helpers must share
        settings" for helpers built on two Settings objects.)";

// The signature has an index where the constructor has base_date, because the base date is derived
// from the fixings at each bootstrap. It also takes a seasonality, which the constructor does not.
constexpr const char* WITH_LAST_FIXING_DATE_DOC =
    R"(with_last_fixing_date(reference_date, index, frequency, day_counter, helpers, seasonality=None)
--

Return a curve whose base date follows the index's latest stored fixing.

At every bootstrap the base date is the first day of the inflation period of
the latest fixing stored under the index's name; a new fixing makes the next
read solve again. The curve reads the fixings through an unlinked copy of
the index, so it never forecasts through itself.

Args:
    reference_date (Date): The date times are measured from; fixed.
    index (ZeroInflationIndex): The index whose fixings set the base date.
    frequency (Frequency): The fixing frequency of the index described.
    day_counter (DayCounter): The day count turning dates into times.
    helpers (Sequence[ZeroInflationHelper]): The helpers to fit; each must
        be built on the very Settings object index was built on, whose
        evaluation date their swaps start from.
    seasonality (MultiplicativePriceSeasonality | None): A correction to
        install; its consistency is checked at each bootstrap.

Returns:
    PiecewiseZeroInflationCurve: The curve, not yet solved.

Raises:
    OrvaneError: If a helper was built on another Settings object than
        index, or two helpers on two ("curve and helpers must share
        settings"), or if helpers is empty.)";

// base_yoy_rate sits between base_date and frequency, so positional arguments do not line up with
// those of the zero-coupon class from the third one on.
constexpr const char* YOY_CLASS_DOC =
    R"(PiecewiseYoYInflationCurve(reference_date, base_date, base_yoy_rate, frequency, day_counter, helpers)
--

A year-on-year inflation curve bootstrapped from year-on-year swap helpers.

Node zero sits on the base date and carries base_yoy_rate, which is never
solved; one later node per helper, linear in the year-on-year rate. The
curve is lazy: nothing is solved at construction; the first read
bootstraps, and a quote move, an evaluation-date change or a new seasonality
makes the next read solve again. A failed bootstrap stays stale and is
retried by the next read.

Args:
    reference_date (Date): The date times are measured from; fixed.
    base_date (Date): The date of node zero.
    base_yoy_rate (float): The year-on-year rate of node zero.
    frequency (Frequency): The fixing frequency of the index described.
    day_counter (DayCounter): The day count turning dates into times.
    helpers (Sequence[YoYInflationHelper]): The helpers to fit.

Raises:
    OrvaneError: If helpers is empty, or "curve and helpers must share
        settings" for helpers built on two Settings objects.)";

// In CPython's text signatures "$self" marks the bound instance, which is dropped from the
// signature shown for a bound method. This text and the three below serve both classes, so their
// wording must stay true of zero-coupon and year-on-year curves alike.
constexpr const char* CALCULATE_DOC = R"(calculate($self)
--

Run the bootstrap if the nodes are stale.

Calling it explicitly makes a solver failure surface here rather than inside
a later query.

Raises:
    OrvaneError: If the bootstrap fails.)";

constexpr const char* DATES_DOC = R"(dates($self)
--

Return the node dates, bootstrapping first when stale.

Returns:
    list[Date]: The node dates, the first of which is the base date.

Raises:
    OrvaneError: If the bootstrap fails.)";

constexpr const char* TIMES_DOC = R"(times($self)
--

Return the node times, bootstrapping first when stale.

Returns:
    list[float]: The year fraction of each node from the reference date;
        the first is negative when the base date precedes it.

Raises:
    OrvaneError: If the bootstrap fails.)";

// Because the pairs come from one call, each date and rate belong to the same solve.
constexpr const char* NODES_DOC = R"(nodes($self)
--

Return the solved nodes as pairs, bootstrapping first when stale.

Returns:
    list[tuple[Date, float]]: One (date, rate) pair per node.

Raises:
    OrvaneError: If the bootstrap fails.)";

// Works for a wrapper S that has a curve field and a handle field. Both end up sharing one core
// object, so a bootstrap started through either is seen through the other. Setting one without the
// other would split the reads defined here from those that use the handle.
template <class S, class C>
S holding(std::shared_ptr<C> curve) {
    S out;
    out.curve = std::move(curve);
    // Built from out.curve because the curve parameter is null after the move above. decltype
    // picks the handle type of the wrapper's own base, which differs between the two classes.
    out.handle = decltype(out.handle)(out.curve);
    return out;
}

PyPiecewiseZeroInflationCurve zero_new(Date reference_date, Date base_date, PyFrequency frequency,
                                       const PyDayCounter& day_counter,
                                       std::vector<Ref<PyZeroInflationHelper>> helpers) {
    // core_helpers turns the Python references into the core helpers they wrap. It runs inside the
    // guard, as does the check in make that rejects an empty list or mixed settings.
    return holding<PyPiecewiseZeroInflationCurve>(guarded_date_call([&] {
        return PiecewiseZeroInflationCurve<Linear>::make(reference_date, base_date, frequency_to_inner(frequency),
                                                         day_counter.inner, core_helpers(helpers));
    }));
}

PyPiecewiseZeroInflationCurve with_last_fixing_date(Date reference_date, const PyZeroInflationIndex& index,
                                                    PyFrequency frequency, const PyDayCounter& day_counter,
                                                    std::vector<Ref<PyZeroInflationHelper>> helpers,
                                                    Opt<std::optional<Ref<PyMultiplicativePriceSeasonality>>> seasonality) {
    std::shared_ptr<const Seasonality> correction;
    // The outer test asks whether the argument was passed and the inner one whether it was
    // something other than None; the order matters, since the inner value can be read only when
    // the outer exists. Omitted and None both leave correction null, meaning no seasonality.
    if (seasonality && *seasonality) correction = (**seasonality)->installed();
    return holding<PyPiecewiseZeroInflationCurve>(guarded_date_call([&] {
        // The lambda moves correction away, so it must run at most once. The index is passed by
        // reference here; the curve reads fixings through its own unlinked copy, so relinking the
        // caller's index does not make the curve forecast through itself.
        return PiecewiseZeroInflationCurve<Linear>::with_last_fixing_date(
            reference_date, *index.inner, frequency_to_inner(frequency), day_counter.inner, core_helpers(helpers),
            std::move(correction));
    }));
}

PyPiecewiseYoYInflationCurve yoy_new(Date reference_date, Date base_date, double base_yoy_rate, PyFrequency frequency,
                                     const PyDayCounter& day_counter, std::vector<Ref<PyYoYInflationHelper>> helpers) {
    return holding<PyPiecewiseYoYInflationCurve>(guarded_date_call([&] {
        // base_yoy_rate goes straight to node zero and is not solved, so a wrong value here shifts
        // the interpolated rates up to the first helper's node without a bootstrap error.
        return PiecewiseYoYInflationCurve<Linear>::make(reference_date, base_date, base_yoy_rate,
                                                        frequency_to_inner(frequency), day_counter.inner,
                                                        core_helpers(helpers));
    }));
}

// The bootstrap rolls the helpers' dates: a fatal stop there becomes
// OrvaneError.
template <class S>
void calculate(const S& self) {
    // The wrapper is const, but the curve behind its shared pointer is not, so this can rebuild
    // the nodes. It returns nothing: its use is to bring a solver failure forward to a chosen
    // point.
    guarded_date_call([&] { self.curve->calculate(); });
}
template <class S>
std::vector<Date> dates(const S& self) {
    // The lambda returns by value, so the caller gets its own list, which a later solve does not
    // alter.
    return guarded_date_call([&] { return self.curve->dates(); });
}
template <class S>
std::vector<double> times(const S& self) {
    // Times are year fractions from the reference date, not from node zero, so the first may be
    // below zero.
    return guarded_date_call([&] { return self.curve->times(); });
}
template <class S>
std::vector<std::pair<Date, double>> nodes(const S& self) {
    return guarded_date_call([&] { return self.curve->nodes(); });
}

// Registers the shared reads on a builder the caller owns and returns that builder, so create()
// can be chained. The "template" keyword is needed because the builder's type depends on S. A read
// added here appears on both Python classes, so it must compile for both curve types.
template <class S>
ClassBuilder<S>& with_reads(ClassBuilder<S>& builder) {
    return builder.template method<&dates<S>>(DATES_DOC)
        .template method<&times<S>>(TIMES_DOC)
        .template method<&nodes<S>>(NODES_DOC)
        .template method<&calculate<S>>(CALCULATE_DOC);
}

}  // namespace piecewise_inflation_curves_binding

PyTypeObject* PyPiecewiseZeroInflationCurve::create_type() {
    namespace b = piecewise_inflation_curves_binding;
    // The builder is a named variable because with_reads takes a non-const reference, which a
    // temporary cannot bind to.
    ClassBuilder<PyPiecewiseZeroInflationCurve> builder(b::ZERO_CLASS_DOC);
    // with_last_fixing_date is registered on this class alone; the year-on-year class has just its
    // constructor and the shared reads.
    builder.init<&b::zero_new>().static_method<&b::with_last_fixing_date>(b::WITH_LAST_FIXING_DATE_DOC);
    return b::with_reads(builder).create();
}

PyTypeObject* PyPiecewiseYoYInflationCurve::create_type() {
    namespace b = piecewise_inflation_curves_binding;
    ClassBuilder<PyPiecewiseYoYInflationCurve> builder(b::YOY_CLASS_DOC);
    builder.init<&b::yoy_new>();
    // The constructor is registered before the shared reads, and create() comes last, once the
    // method set is complete.
    return b::with_reads(builder).create();
}

}  // namespace orvane::py
