/*
 * Exposes caps, floors and collars to Python: it turns Python arguments into core objects, wraps
 * the resulting instrument and registers the class. Three static builders take the coupons of an
 * IborLeg, a fourth builds overnight coupons itself, and the constructor leaves the leg to
 * MakeCapFloor; all five end in built(), which runs the core call under the date guard. No builder
 * attaches an engine, so a setter or price() has to come before a valuation. Valuation goes
 * through the shared instrument_valuation templates, while the strike and coupon accessors read
 * the instrument directly.
 */
#include "py/instruments/cap_floor.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/cashflows/overnight_leg.hpp"
#include "core/instruments/make_cap_floor.hpp"
#include "py/cashflows/ibor_leg.hpp"
#include "py/indexes/ibor_index.hpp"
#include "py/indexes/overnight_index.hpp"
#include "py/instruments/cap_floor_type.hpp"
#include "py/instruments/instrument_valuation.hpp"
#include "py/pricingengines/cap_floor_engines.hpp"
#include "py/pricingengines/tree_cap_floor_engine.hpp"
#include "py/settings.hpp"
#include "py/time/date.hpp"
#include "py/time/schedule.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace cap_floor_binding {

// ---- docstrings ------------------------------------------------------------------

constexpr const char* CLASS_DOC =
    R"(CapFloor(cap_floor_type, tenor, ibor_index, strike, forward_start, settings)
--

An interest-rate cap, floor or collar: one optionlet per floating coupon.

The leg built by the constructor carries a unit nominal and one strike, and
a zero forward_start makes the leg one coupon shorter than the schedule so
that the cap prices without a historical fixing at the evaluation date. The
static constructors cap exactly the leg they are given, spot caplet
included, with that leg's own notional, day counter and fixing days; they
are the only road to a collar. Pricing needs an engine (call
set_black_engine() before npv()).

Build a standard market cap or floor through MakeCapFloor.

Args:
    cap_floor_type (CapFloorType): Cap or Floor (the builder refuses
        Collar).
    tenor (Period): The length of the capped leg.
    ibor_index (IborIndex): The index the floating leg fixes off.
    strike (float): The single strike used for every coupon.
    forward_start (Period): The delay before the leg starts; a zero period
        excludes the spot caplet.
    settings (Settings): Supplies the evaluation date and the stored
        fixings: it must be the very object ibor_index was built with.

Raises:
    OrvaneError: "cap/floor and index must share settings" when ibor_index
        was built on another Settings object; if the type is Collar, if the
        derived schedule is degenerate, or if the start has to be derived
        and no evaluation date is set.)";

// The first line, the two dashes and the blank line follow the form CPython splits off as
// __text_signature__, which inspect.signature() reads. Breaking that form leaves the signature as
// plain text in the docstring. There is no $self because cap is registered as a static method.
constexpr const char* CAP_DOC = R"(cap(leg, cap_rates, settings)
--

Build a cap over the coupons leg builds, struck at cap_rates.

Args:
    leg (IborLeg): The leg whose coupons are capped, spot caplet included.
    cap_rates (list[float]): The cap rates; a shorter list is padded with
        its last entry up to one per coupon.
    settings (Settings): The evaluation date that decides expiry: the very
        Settings object the leg's index was built with, whose history the
        coupons fix on.

Returns:
    CapFloor: The cap.

Raises:
    OrvaneError: If the leg cannot build its coupons (no notional above
        all), "cap/floor and index must share settings" when the leg's
        index was built on another Settings object, or "no cap rates
        given".)";

// Names the parameters in the order floor() takes them in C++; the two have to change together, or
// help() shows a signature that calls do not follow.
constexpr const char* FLOOR_DOC = R"(floor(leg, floor_rates, settings)
--

Build a floor over the coupons leg builds, struck at floor_rates.

Args:
    leg (IborLeg): The leg whose coupons are floored, spot floorlet
        included.
    floor_rates (list[float]): The floor rates; a shorter list is padded
        with its last entry up to one per coupon.
    settings (Settings): The evaluation date that decides expiry: the very
        Settings object the leg's index was built with.

Returns:
    CapFloor: The floor.

Raises:
    OrvaneError: If the leg cannot build its coupons, "cap/floor and index
        must share settings" when the leg's index was built on another
        Settings object, or "no floor rates given".)";

// Cap rates come before floor rates here, in collar() and in the core call. Both are plain lists
// of floats, so a swap in one place would compile and quietly exchange the two strikes.
constexpr const char* COLLAR_DOC = R"(collar(leg, cap_rates, floor_rates, settings)
--

Build a collar: long the cap at cap_rates, short the floor at floor_rates.

Args:
    leg (IborLeg): The leg whose coupons are collared.
    cap_rates (list[float]): The cap rates, padded with the last one.
    floor_rates (list[float]): The floor rates, padded with the last one.
    settings (Settings): The evaluation date that decides expiry: the very
        Settings object the leg's index was built with.

Returns:
    CapFloor: The collar.

Raises:
    OrvaneError: If the leg cannot build its coupons, "cap/floor and index
        must share settings" when the leg's index was built on another
        Settings object, "no cap rates given" or "no floor rates given"
        (the cap side first).)";

// The three defaults shown in this signature are text alone. The values used come from the
// value_or() calls in overnight(): 1.0, 0 and Following. Change both together.
constexpr const char* OVERNIGHT_DOC =
    R"(overnight(kind, schedule, index, cap_rates, floor_rates, settings, nominal=1.0, payment_lag=0, payment_adjustment=BusinessDayConvention.Following)
--

Build a cap, floor or collar on a compounded overnight schedule.

One optionlet per period of schedule, on the rate the overnight index
compounds over it; payments use the index's day counter.

Args:
    kind (CapFloorType): Cap, Floor or Collar.
    schedule (Schedule): The accrual periods (copied).
    index (OvernightIndex): The compounded index (shared).
    cap_rates (list[float]): The cap rates, padded with the last one; may
        be empty for a floor.
    floor_rates (list[float]): The floor rates, padded with the last one;
        may be empty for a cap.
    settings (Settings): The evaluation date that decides expiry: the very
        Settings object index was built with, whose history the coupons
        compound.
    nominal (float): The single notional.
    payment_lag (int): Business days from each period end to its payment.
    payment_adjustment (BusinessDayConvention): The payment roll;
        Following when omitted.

Returns:
    CapFloor: The instrument.

Raises:
    OrvaneError: "nominal and strikes must be finite" before anything is
        built, a leg the core cannot build (a lag moving a payment date out
        of the supported range), "cap/floor and index must share settings"
        when index was built on another Settings object, "no cap rates
        given" or "no floor rates given".)";

// $self marks the bound receiver in CPython's signature form, and inspect.signature() drops it
// when the method is looked up on an instance. The static constructors above leave it out.
constexpr const char* CAP_RATES_DOC = R"(cap_rates($self)
--

Return the cap strikes, one per coupon.

Returns:
    list[float]: A copy; empty for a floor.)";

constexpr const char* FLOOR_RATES_DOC = R"(floor_rates($self)
--

Return the floor strikes, one per coupon.

Returns:
    list[float]: A copy; empty for a cap.)";

constexpr const char* COUPON_COUNT_DOC = R"(coupon_count($self)
--

Return the number of optionlets.

Returns:
    int: The number of coupons, IBOR or overnight.)";

// This text goes with the set_engine template instance for PyBlackCapFloorEngine. create_type()
// passes the function and this docstring but no separate name, so the Python name set_black_engine
// stands in the first line here and not in the registration.
constexpr const char* SET_BLACK_ENGINE_DOC = R"(set_black_engine($self, engine)
--

Attach a Black engine, pricing each optionlet off a volatility surface.

The engine is shared, not copied. No check is made that the engine and the
instrument use the same Settings object: two different Settings objects
would price the leg and the optionlets on different dates with no error
raised. The engine reads no evaluation date of its own: the optionlets'
times run from its surface's reference date and the discounting from its
curve's, so a surface or curve following another Settings object (a
moving surface, the one with_flat_vol builds on its settings, a curve over
helpers) moves the price with that object's evaluation date. The
instrument's own Settings decides the fixings it reads and when it has
expired (0.0 from then on).

Args:
    engine (BlackCapFloorEngine): The engine.)";

constexpr const char* SET_BACHELIER_ENGINE_DOC = R"(set_bachelier_engine($self, engine)
--

Attach a Bachelier engine, pricing each optionlet off a normal volatility.

The engine is shared, not copied; as with set_black_engine(), nothing checks
that it uses the instrument's Settings object: the optionlets are timed on
the surface's reference date and discounted on the curve's, each moving
with the Settings object it follows, while the instrument's own Settings
decides its fixings and expiry, with no error raised.

Args:
    engine (BachelierCapFloorEngine): The engine.)";

constexpr const char* SET_TREE_ENGINE_DOC = R"(set_tree_engine($self, engine)
--

Attach a Hull-White tree engine, pricing the cap or floor on the model.

The engine is shared, not copied, and follows its model: a recalibration
changes later prices. It values the caplets still to fix at par on the
model's curve and reads no forwarding curve of the index: an index
forwarding off another curve gives the same price. Nothing compares the model's curve with the
instrument's Settings: the tree runs from the curve's reference date, and
a curve following another Settings object (one over helpers pricing on
it) moves the price with that object's evaluation date, with no error
raised; the instrument's own Settings decides its fixings and expiry.

Args:
    engine (TreeCapFloorEngine): The engine.)";

constexpr const char* CALCULATE_DOC = R"(calculate($self)
--

Force the valuation. Idempotent.

Raises:
    OrvaneError: "null pricing engine" without an engine, or whatever the
        engine reports.)";

// Registered without Borrow::Exclusive, unlike calculate() and npv(): it asks about the cache and
// starts no valuation.
constexpr const char* IS_CALCULATED_DOC = R"(is_calculated($self)
--

Return whether the cached results are currently valid.

Returns:
    bool: False before the first valuation and after any change the
        instrument observes.)";

// price() is registered for the Black engine alone. A Bachelier or tree engine goes through its
// own setter, followed by npv().
constexpr const char* PRICE_DOC = R"(price($self, engine)
--

Attach engine and return the NPV.

The engine stays installed even when the valuation fails. No check is
made that the engine and the instrument use the same Settings object:
two different Settings objects would price the leg and the optionlets on
different dates with no error raised. As with set_black_engine(), the
optionlets are timed on the surface's reference date and discounted on
the curve's, each moving with the Settings object it follows; the
instrument's own Settings decides its fixings and expiry.

Args:
    engine (BlackCapFloorEngine): The engine.

Returns:
    float: The NPV.

Raises:
    OrvaneError: If the valuation fails.)";

constexpr const char* RESULTS_DOC = R"(results($self)
--

Return a frozen snapshot of the valuation, calculating first.

Returns:
    Results: Copies of the NPV, error estimate, valuation date and
        additional results; later changes never alter it.

Raises:
    OrvaneError: If the valuation fails.)";

constexpr const char* NPV_DOC = R"(npv($self)
--

Return the cap/floor NPV under the attached engine.

Returns:
    float: The NPV.

Raises:
    OrvaneError: "null pricing engine" without an engine, "NPV not
        provided", or whatever the engine reports.)";

// ---- construction ----------------------------------------------------------------

// Construction and valuation roll dates (the derived schedule, fixings,
// payment lags, a moving surface's reference date): a fatal stop there is
// an OrvaneError.
template <class F>
PyCapFloor built(F&& f) {
    // Wraps whatever f returns as the Python object. Date work belongs in the lambda: a step done
    // before this call is outside the guard set up here. The result is needed at once, so f has
    // run by the time built() returns and the callers can capture their locals by reference.
    return PyCapFloor{guarded_date_call(std::forward<F>(f))};
}

// Behind CapFloor(...) in Python, through .init. MakeCapFloor derives the schedule and the leg
// from tenor and forward_start; the type is converted without a test here, so a Collar is refused
// by the builder and its error passes through.
PyCapFloor cap_floor_new(PyCapFloorType cap_floor_type, const PyPeriod& tenor, const PyIborIndex& ibor_index,
                         double strike, const PyPeriod& forward_start, const PySettings& settings) {
    return built([&] {
        return MakeCapFloor(cap_floor_type_to_inner(cap_floor_type), tenor.inner, ibor_index.inner, strike,
                            forward_start.inner, settings.inner)
            .build();
    });
}

PyCapFloor cap(const PyIborLeg& leg, std::vector<double> cap_rates, const PySettings& settings) {
    // Coupons are built before built() starts, so a leg that cannot build them fails first, ahead
    // of the settings and strike-list errors of CapFloor::cap. With both an incomplete leg and an
    // empty list, the caller sees the leg's error.
    auto coupons = leg.coupons();
    return built([&] { return CapFloor::cap(std::move(coupons), std::move(cap_rates), settings.inner); });
}

PyCapFloor floor(const PyIborLeg& leg, std::vector<double> floor_rates, const PySettings& settings) {
    auto coupons = leg.coupons();
    // The lambda empties coupons and floor_rates as it runs, so it is good for one call; neither
    // may be read afterwards.
    return built([&] { return CapFloor::floor(std::move(coupons), std::move(floor_rates), settings.inner); });
}

PyCapFloor collar(const PyIborLeg& leg, std::vector<double> cap_rates, std::vector<double> floor_rates,
                  const PySettings& settings) {
    auto coupons = leg.coupons();
    return built([&] {
        return CapFloor::collar(std::move(coupons), std::move(cap_rates), std::move(floor_rates), settings.inner);
    });
}

// Builds the coupons here rather than through a Python leg object. The order is finite check,
// payment roll, coupons, instrument, so a NaN strike is reported before the schedule is touched.
PyCapFloor overnight(PyCapFloorType kind, const PySchedule& schedule, const PyOvernightIndex& index,
                     std::vector<double> cap_rates, std::vector<double> floor_rates, const PySettings& settings,
                     Opt<double> nominal, Opt<std::int32_t> payment_lag,
                     Opt<PyBusinessDayConvention> payment_adjustment) {
    // Opt is empty when the Python caller left the argument out; 1.0 then matches the signature in
    // the docstring.
    const double notional = nominal.value_or(1.0);
    bool finite = std::isfinite(notional);
    // Both lists are scanned whatever the kind, so a NaN floor rate is refused even for a cap. An
    // empty list adds nothing to the test: {0.03, inf} fails, {} passes, and missing strikes are
    // left to from_overnight.
    for (const double r : cap_rates) finite = finite && std::isfinite(r);
    for (const double r : floor_rates) finite = finite && std::isfinite(r);
    if (!finite) throw_plain_error("nominal and strikes must be finite");
    const BusinessDayConvention adjustment =
        business_day_convention_to_inner(payment_adjustment.value_or(PyBusinessDayConvention::Following));
    // Unlike the IBOR builders, the coupons are built inside the guard: the lag and the adjustment
    // move payment dates on a calendar, and a lag that runs past the known years has to come out
    // as an OrvaneError.
    return built([&] {
        auto coupons = OvernightLeg(schedule.inner(), index.inner)
                           .with_notional(notional)
                           .with_payment_lag(payment_lag.value_or(0))
                           .with_payment_adjustment(adjustment)
                           .coupons();
        return CapFloor::from_overnight(cap_floor_type_to_inner(kind), std::move(coupons), std::move(cap_rates),
                                        std::move(floor_rates), settings.inner);
    });
}

// ---- accessors -------------------------------------------------------------------

std::vector<double> cap_rates(const PyCapFloor& self) { return self.inner->cap_rates(); }
// Returns by value, so Python gets a new list and changing it cannot alter the instrument's
// strikes.
std::vector<double> floor_rates(const PyCapFloor& self) { return self.inner->floor_rates(); }
// Adds the sizes of both legs so that no test of the instrument's origin is needed: twenty IBOR
// coupons and no overnight ones give 20 + 0 = 20.
std::size_t coupon_count(const PyCapFloor& self) {
    return self.inner->floating_leg().size() + self.inner->overnight_leg().size();
}

}  // namespace cap_floor_binding

// Pairs each function with its docstring and creates the Python type. Engine setters and
// valuations take Borrow::Exclusive because they replace the engine or fill the cached results;
// the accessors and is_calculated() leave it out. A new method that can start a valuation belongs
// in the first group.
PyTypeObject* PyCapFloor::create_type() {
    namespace b = cap_floor_binding;
    namespace v = instrument_valuation;
    return ClassBuilder<PyCapFloor>(b::CLASS_DOC)
        .init<&b::cap_floor_new>()
        .static_method<&b::cap>(b::CAP_DOC)
        .static_method<&b::floor>(b::FLOOR_DOC)
        .static_method<&b::collar>(b::COLLAR_DOC)
        .static_method<&b::overnight>(b::OVERNIGHT_DOC)
        .method<&b::cap_rates>(b::CAP_RATES_DOC)
        .method<&b::floor_rates>(b::FLOOR_RATES_DOC)
        .method<&b::coupon_count>(b::COUPON_COUNT_DOC)
        .method<&v::set_engine<PyCapFloor, PyBlackCapFloorEngine>, Borrow::Exclusive>(b::SET_BLACK_ENGINE_DOC)
        .method<&v::set_engine<PyCapFloor, PyBachelierCapFloorEngine>, Borrow::Exclusive>(b::SET_BACHELIER_ENGINE_DOC)
        .method<&v::set_engine<PyCapFloor, PyTreeCapFloorEngine>, Borrow::Exclusive>(b::SET_TREE_ENGINE_DOC)
        .method<&v::calculate<PyCapFloor>, Borrow::Exclusive>(b::CALCULATE_DOC)
        .method<&v::is_calculated<PyCapFloor>>(b::IS_CALCULATED_DOC)
        .method<&v::price<PyCapFloor, PyBlackCapFloorEngine>, Borrow::Exclusive>(b::PRICE_DOC)
        .method<&v::results<PyCapFloor>, Borrow::Exclusive>(b::RESULTS_DOC)
        .method<&v::npv<PyCapFloor>, Borrow::Exclusive>(b::NPV_DOC)
        .create();
}

}  // namespace orvane::py
