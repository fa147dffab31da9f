/*
 * Exposes two cap/floor engines to Python, one reading shifted-lognormal volatilities and one
 * reading normal ones. Each class is built either from an existing optionlet surface through its
 * constructor, or from a single live quote through with_flat_vol. The binding functions unwrap the
 * Python arguments into core handles, call the matching core factory and keep the shared engine it
 * returns. They test nothing themselves, so the refusals listed in the docstrings come out of
 * those factory calls.
 */
#include "py/pricingengines/cap_floor_engines.hpp"

#include <optional>

#include "py/quotes/simple_quote.hpp"
#include "py/settings.hpp"
#include "py/termstructures/optionlet_volatility.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace cap_floor_engines_binding {

// Python's signature support reads the head of this text: the call line, a line of two dashes,
// then a blank line. Without that layout, inspect no longer finds a signature here. The parameter
// order and the None default shown have to be kept in step with black_new.
constexpr const char* BLACK_DOC = R"(BlackCapFloorEngine(vol, discount, displacement=None)
--

The shifted-lognormal Black-formula cap/floor engine: one Black-1976 optionlet per coupon.

Only the shifted-lognormal path is priced, so a normal-volatility surface is
rejected by the constructor rather than bound to a Bachelier engine. The
instrument it prices must resolve its dates against the same Settings object
as the engine's surface and curve; nothing compares them. The engine holds
no Settings and reads no evaluation date: the optionlets are timed from the
surface's reference date and discounted on the curve's, so a surface or
curve following another Settings object (a moving surface, the one
with_flat_vol builds on its settings, a curve over helpers) moves the price
with that object's evaluation date, with no error raised. Over a surface
and a curve following no Settings, no other Settings object than the
instrument's moves the price.

Build an engine reading volatilities off vol and discounting on discount.
It is fallible at construction.

Args:
    vol (OptionletVolatilityStructure): The caplet volatility surface.
    discount (YieldTermStructure): The discounting curve.
    displacement (float | None): The lognormal shift; None adopts the
        surface's own.

Raises:
    OrvaneError: If the surface handle is empty, the surface is
        normal-volatility, or a given displacement differs from the
        surface's own; "discount curve and volatility surface must share
        settings" when vol and discount follow two Settings objects.)";

// The curve comes first here, while the constructor takes vol first. Positional calls rely on this
// order, so it and the parameter list of black_with_flat_vol have to change together.
constexpr const char* BLACK_WITH_FLAT_VOL_DOC =
    R"(with_flat_vol(discount, vol, day_counter, displacement, settings)
--

Build an engine over a flat volatility quote.

The quote is wrapped in a constant optionlet surface on a null calendar
whose reference date tracks the evaluation date of settings: moving that
date moves the price of every cap or floor priced by the engine, whatever
its own Settings object, with no error raised. displacement has no
default because a trailing settings cannot follow a defaulted argument.

Args:
    discount (YieldTermStructure): The discounting curve.
    vol (SimpleQuote): The flat Black volatility, read live.
    day_counter (DayCounter): The day count the constant surface measures
        time on.
    displacement (float): The constant surface's lognormal shift.
    settings (Settings): The explicit settings the surface's reference date
        tracks.

Returns:
    BlackCapFloorEngine: The engine.

Raises:
    OrvaneError: "discount curve and volatility surface must share
        settings" when discount follows another Settings object than
        settings.)";

// The $self marker tells inspect which parameter is the receiver, so that it is left out of the
// signature shown for a bound method.
constexpr const char* DISPLACEMENT_DOC = R"(displacement($self)
--

Return the lognormal shift the engine applies to forwards and strikes.

Returns:
    float: The displacement.)";

constexpr const char* BACHELIER_DOC = R"(BachelierCapFloorEngine(vol, discount)
--

Normal-volatility engine for caps, floors and collars.)";

// The class docstring is fixed; help() shows the arguments with __init__.
constexpr const char* BACHELIER_INIT_DOC = R"(__init__($self, vol, discount)
--

Build an engine reading normal volatilities off vol and discounting on
discount. The engine is complete once built: calling __init__ again changes
nothing. As for BlackCapFloorEngine, the engine holds no Settings: a surface
or curve following another Settings object than the instrument's moves the
price with that object's evaluation date, with no error raised.

Args:
    vol (OptionletVolatilityStructure): The caplet volatility surface,
        quoted in normal volatilities.
    discount (YieldTermStructure): The discounting curve.

Raises:
    OrvaneError: If the surface is not normal-volatility; "discount curve
        and volatility surface must share settings" when vol and discount
        follow two Settings objects.)";

// This takes four arguments where the Black counterpart takes five, since a normal volatility
// needs no lognormal shift; a positional call written for one does not fit the other.
constexpr const char* BACHELIER_WITH_FLAT_VOL_DOC = R"(with_flat_vol(discount, vol, day_counter, settings)
--

Build an engine over a flat normal volatility quote.

The quote is wrapped in a constant normal optionlet surface on a null
calendar whose reference date tracks the evaluation date of settings:
moving that date moves the price of every cap or floor priced by the
engine, whatever its own Settings object, with no error raised.

Args:
    discount (YieldTermStructure): The discounting curve.
    vol (SimpleQuote): The flat normal volatility, read live.
    day_counter (DayCounter): The day count the constant surface measures
        time on.
    settings (Settings): The explicit settings the surface's reference date
        tracks.

Returns:
    BachelierCapFloorEngine: The engine.

Raises:
    OrvaneError: "discount curve and volatility surface must share
        settings" when discount follows another Settings object than
        settings.)";

// The shift stays optional all the way down: or_none turns the argument into an std::optional, and
// an empty one makes the engine adopt the surface's own shift. A given value has to match the
// surface: 0.01 over a surface shifted by 0.02 is refused, not applied on top.
PyBlackCapFloorEngine black_new(const PyOptionletVolatilityStructure& vol, CurveArg discount,
                                Opt<std::optional<double>> displacement) {
    // The core factory takes the curve before the surface, the reverse of the Python order.
    return PyBlackCapFloorEngine{BlackCapFloorEngine::make(discount.handle, vol.handle, displacement.or_none())};
}

// The shift is a plain double, so it must be given, even when it is 0.0. There is no surface yet
// to adopt one from: the value becomes the shift of the constant surface built around the quote.
PyBlackCapFloorEngine black_with_flat_vol(CurveArg discount, QuoteArg vol, const PyDayCounter& day_counter,
                                          double displacement, const PySettings& settings) {
    // settings and displacement trade places on the way to the core, which takes the shift last.
    // The quote is handed over as a handle and not as a number, which is what lets later changes
    // of the quote reach the price.
    return PyBlackCapFloorEngine{BlackCapFloorEngine::with_flat_vol(discount.handle, vol.handle, day_counter.inner,
                                                                    settings.inner, displacement)};
}

// Asks the engine instead of keeping a copy in the wrapper, so a shift adopted from the surface is
// reported as well as one given explicitly.
double displacement(const PyBlackCapFloorEngine& self) { return self.engine->displacement(); }

// Needs a surface quoted in normal volatilities, the opposite of what black_new accepts, so one
// surface cannot serve both engines.
PyBachelierCapFloorEngine bachelier_new(const PyOptionletVolatilityStructure& vol, CurveArg discount) {
    return PyBachelierCapFloorEngine{BachelierCapFloorEngine::make(discount.handle, vol.handle)};
}

// The value is complete after construction, as for every bound class.
void bachelier_init(const PyBachelierCapFloorEngine&, const PyOptionletVolatilityStructure&, CurveArg) {}

// The evaluation date of these settings drives the constant surface's reference date. A discount
// curve that follows a different Settings object is therefore refused, while one that follows none
// is accepted.
PyBachelierCapFloorEngine bachelier_with_flat_vol(CurveArg discount, QuoteArg vol, const PyDayCounter& day_counter,
                                                  const PySettings& settings) {
    return PyBachelierCapFloorEngine{
        BachelierCapFloorEngine::with_flat_vol(discount.handle, vol.handle, day_counter.inner, settings.inner)};
}

}  // namespace cap_floor_engines_binding

// No Python name is passed for the methods: with_flat_vol is spelled only at the head of its
// docstring, and the C++ function is called black_with_flat_vol. Editing that first docstring line
// is thus more than a change of wording.
PyTypeObject* PyBlackCapFloorEngine::create_type() {
    namespace b = cap_floor_engines_binding;
    return ClassBuilder<PyBlackCapFloorEngine>(b::BLACK_DOC)
        .init<&b::black_new>()
        .static_method<&b::black_with_flat_vol>(b::BLACK_WITH_FLAT_VOL_DOC)
        .method<&b::displacement>(b::DISPLACEMENT_DOC)
        .create();
}

// Two functions share the construction: bachelier_new builds the complete value, and
// bachelier_init is bound as __init__ with the same arguments and an empty body. Its parameter
// list has to stay equal to that of bachelier_new, since both describe the same Python call.
PyTypeObject* PyBachelierCapFloorEngine::create_type() {
    namespace b = cap_floor_engines_binding;
    return ClassBuilder<PyBachelierCapFloorEngine>(b::BACHELIER_DOC)
        .init<&b::bachelier_new>()
        .method<&b::bachelier_init>(b::BACHELIER_INIT_DOC)
        .static_method<&b::bachelier_with_flat_vol>(b::BACHELIER_WITH_FLAT_VOL_DOC)
        .create();
}

}  // namespace orvane::py
