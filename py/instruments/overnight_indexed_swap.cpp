/*
 * Binds the overnight swap and its builder to Python. make_new translates the Python arguments
 * into a core MakeOis, which PyMakeOis stores; build runs a copy of that builder and hands back
 * the swap under the shared FixedVsFloatingSwap type. The swap class registers no constructor, so
 * a swap enters Python through build, with its engine already attached. Its methods are the
 * swap_accessors templates instantiated for this class, and create_type pairs each with its
 * docstring.
 */
#include "py/instruments/overnight_indexed_swap.hpp"

#include <utility>

#include "core/instruments/make_ois.hpp"
#include "core/instruments/overnight_indexed_swap.hpp"
#include "py/indexes/overnight_index.hpp"
#include "py/instruments/fixed_vs_floating_swap.hpp"
#include "py/settings.hpp"
#include "py/termstructures/rate_helper.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"

namespace orvane::py {

namespace overnight_indexed_swap_binding {

constexpr const char* CLASS_DOC = R"(A fixed leg versus a simple-averaged or compounded overnight leg.

Only MakeOis builds one, so it always arrives priced: there is no set_engine
and no raw constructor.)";

// The header follows the form CPython splits off into __text_signature__: the name, the parameters
// in parentheses, a line of two dashes, then an empty line. If that form is broken, the header
// stays in the visible docstring and the signature is lost. The other method texts here use the
// same form.
constexpr const char* PRICE_DOC = R"(price($self)
--

Price the swap and return the NPV.

The only price() form takes no arguments, since MakeOis already attached the
discounting engine.

Returns:
    float: The NPV.

Raises:
    OrvaneError: On anything that makes the valuation fail, including "null
        pricing engine".)";

constexpr const char* NPV_DOC = R"(npv($self)
--

Return the swap NPV under the engine the builder attached.

Returns:
    float: The NPV.

Raises:
    OrvaneError: If the valuation fails.)";

constexpr const char* CALCULATE_DOC = R"(calculate($self)
--

Force the valuation. Idempotent.

Raises:
    OrvaneError: If no evaluation date is set or the engine refuses the swap.)";

constexpr const char* RESULTS_DOC = R"(results($self)
--

Return a frozen snapshot of the valuation, calculating first.

Returns:
    Results: The NPV, error estimate, valuation date and additional results
        of this valuation; later changes to the swap leave it unchanged.)";

constexpr const char* FAIR_RATE_DOC = R"(fair_rate($self)
--

Return the fixed rate that zeroes the swap NPV.

Returns:
    float: The fair fixed rate.

Raises:
    OrvaneError: If the swap has expired or its engine fails to price.)";

constexpr const char* NOMINAL_DOC = R"(nominal($self)
--

Return the notional both legs accrue on.

Returns:
    float: The nominal.

Raises:
    OrvaneError: If the legs carry per-coupon nominals.)";

constexpr const char* FIXED_RATE_DOC = R"(fixed_rate($self)
--

Return the fixed-leg rate.

Returns:
    float: The rate given to the builder, or the fair rate it filled in for
        a par swap.)";

constexpr const char* IS_CALCULATED_DOC = R"(is_calculated($self)
--

Return whether the cached results are currently valid.

Returns:
    bool: True after a successful valuation, until an input changes.)";

// The eleven names follow make_new's parameters in the same order, so a parameter added or moved
// there has to change here too.
constexpr const char* MAKE_DOC =
    R"(MakeOis(swap_tenor, overnight_index, settings, fixed_rate=None, forward_start=None, effective_date=None, nominal=None, payment_lag=None, discounting_term_structure=None, averaging_method=None, fixed_leg_day_count=None)
--

Market-convention builder for an OvernightIndexedSwap.

It derives the start and end dates, both schedules and the discounting
engine from a swap tenor and an overnight index. fixed_rate=None builds a
par swap: the fair rate is computed off a temporary swap and written into
the fixed leg, so the result prices to a zero NPV. The core options not
exposed here keep their defaults, and the four the core rejects outright
(telescopic value dates, lookback, lockout, observation shift) cannot be
reached. The configuration is kept; every build() returns a new,
independent swap.

Args:
    swap_tenor (Period): The swap's length.
    overnight_index (OvernightIndex): The index the overnight leg fixes off;
        its forwarding curve discounts unless a discounting curve is given.
    settings (Settings): The overnight_index's own Settings object, whose
        evaluation date the dates derive from and whose history the
        overnight leg fixes on.
    fixed_rate (float | None): The fixed rate; None builds the par swap.
    forward_start (Period | None): None starts the swap spot.
    effective_date (Date | None): None derives the start from the
        evaluation date.
    nominal (float | None): None keeps 1.0.
    payment_lag (int | None): Business days between accrual end and payment;
        None keeps 0.
    discounting_term_structure (YieldTermStructure | None): The discounting
        curve; None discounts on the index's forwarding curve.
    averaging_method (RateAveraging | None): None compounds.
    fixed_leg_day_count (DayCounter | None): None takes the index's day
        counter.

Raises:
    OrvaneError: "payment lag must not be negative" for a negative
        payment_lag; "swap and index must share settings" when
        overnight_index was built on another Settings object; "swap and
        discount curve must share settings" when discounting_term_structure
        follows another Settings object than settings. All three are
        refused here, when the builder is made, not at build().)";

// Dates are worked out when build() runs, not when the builder is made. With effective_date unset,
// two calls on either side of an evaluation date change can therefore give swaps with different
// start dates.
constexpr const char* BUILD_DOC = R"(build($self)
--

Build the priced swap.

Returns:
    OvernightIndexedSwap: A new swap carrying a discounting engine.

Raises:
    OrvaneError: If effective_date is unset and no evaluation date is set,
        if the schedule or the overnight leg is degenerate, or if the
        par-rate fill fails to price.)";

// An omitted argument and an explicit None end up the same: or_none gives an empty optional,
// pointer_or_null a null pointer, and the matching setter is skipped so that the core default
// stands. A throw leaves before the PyMakeOis exists, so no half-configured builder reaches
// Python.
PyMakeOis make_new(const PyPeriod& swap_tenor, const PyOvernightIndex& overnight_index, const PySettings& settings,
                   Opt<std::optional<double>> fixed_rate, Opt<std::optional<Ref<PyPeriod>>> forward_start,
                   Opt<std::optional<Date>> effective_date, Opt<std::optional<double>> nominal,
                   Opt<std::optional<std::int32_t>> payment_lag,
                   Opt<std::optional<CurveArg>> discounting_term_structure,
                   Opt<std::optional<PyRateAveraging>> averaging_method,
                   Opt<std::optional<Ref<PyDayCounter>>> fixed_leg_day_count) {
    // The forward start goes to the builder's constructor as a plain Period, so a missing one
    // becomes a zero-day period, which means a spot start.
    const PyPeriod* start = forward_start.pointer_or_null();
    // fixed_rate stays an optional instead of getting a numeric default because 0.0 is a real
    // rate: 0.0 asks for a fixed leg paying nothing, while an empty value asks for the par swap.
    MakeOis builder(swap_tenor.inner, overnight_index.inner, fixed_rate.or_none(),
                    start ? start->inner : Period(0, TimeUnit::Days), settings.inner);
    // Each setter is called on the moved builder and its result assigned back; without the
    // assignment the setting would be lost. The condition tests presence, not value, so a nominal
    // of 0.0 below is still passed on.
    if (const std::optional<Date> date = effective_date.or_none())
        builder = std::move(builder).with_effective_date(*date);
    if (const std::optional<double> value = nominal.or_none()) builder = std::move(builder).with_nominal(*value);
    if (const std::optional<std::int32_t> lag = payment_lag.or_none()) {
        // the core counts the lag in whole business days forward
        if (*lag < 0) throw_plain_error("payment lag must not be negative");
        // The cast keeps the value only because negatives were refused just above: a lag of -1
        // would otherwise become 4294967295 business days.
        builder = std::move(builder).with_payment_lag(static_cast<std::uint32_t>(*lag));
    }
    if (const CurveArg* curve = discounting_term_structure.pointer_or_null())
        builder = std::move(builder).with_discounting_term_structure(curve->handle);
    if (const std::optional<PyRateAveraging> method = averaging_method.or_none())
        builder = std::move(builder).with_averaging_method(rate_averaging_to_inner(*method));
    if (const PyDayCounter* day_count = fixed_leg_day_count.pointer_or_null())
        builder = std::move(builder).with_fixed_leg_day_count(day_count->inner);
    return PyMakeOis{std::move(builder)};
}

PyOvernightIndexedSwap build(const PyMakeOis& self) {
    // build() is run on a temporary copy, so the stored configuration survives and the next call
    // starts from the same settings. The derivation of dates and the par-rate fill both happen
    // inside this guarded call.
    std::shared_ptr<OvernightIndexedSwap> swap = guarded_date_call([&] { return MakeOis(self.builder).build(); });
    // Converting to the common swap type lets the swap_accessors templates and the swaption
    // binding take this swap just as they take a vanilla one. The local pointer is moved from here
    // and must not be used afterwards.
    return PyOvernightIndexedSwap{OvernightIndexedSwap::into_fixed_vs_floating(std::move(swap))};
}

}  // namespace overnight_indexed_swap_binding

// Methods that may run a valuation, and so rewrite the cached results, borrow the object
// exclusively; fair_rate is among them because it needs a priced swap. nominal, fixed_rate and
// is_calculated only read, so they keep the default borrow.
PyTypeObject* PyOvernightIndexedSwap::create_type() {
    namespace b = overnight_indexed_swap_binding;
    namespace a = swap_accessors;
    using P = PyOvernightIndexedSwap;
    return ClassBuilder<P>(b::CLASS_DOC)
        .method<&a::npv<P>, Borrow::Exclusive>(b::NPV_DOC)
        .method<&a::price<P>, Borrow::Exclusive>(b::PRICE_DOC)
        .method<&a::calculate<P>, Borrow::Exclusive>(b::CALCULATE_DOC)
        .method<&a::results<P>, Borrow::Exclusive>(b::RESULTS_DOC)
        .method<&a::fair_rate<P>, Borrow::Exclusive>(b::FAIR_RATE_DOC)
        .method<&a::nominal<P>>(b::NOMINAL_DOC)
        .method<&a::fixed_rate<P>>(b::FIXED_RATE_DOC)
        .method<&a::is_calculated<P>>(b::IS_CALCULATED_DOC)
        .create();
}

PyTypeObject* PyMakeOis::create_type() {
    namespace b = overnight_indexed_swap_binding;
    return ClassBuilder<PyMakeOis>(b::MAKE_DOC).init<&b::make_new>().method<&b::build>(b::BUILD_DOC).create();
}

}  // namespace orvane::py
