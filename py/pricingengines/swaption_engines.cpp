/*
 * Binds three swaption pricing engines to Python: two closed-form ones that read a volatility
 * surface or a flat quote, and one that rolls the swap back on a Hull-White tree. A Python call
 * reaches a free function in swaption_engines_binding, which takes the core objects out of their
 * wrappers, hands them to a core factory and returns a wrapper around the engine it built. Nothing
 * is priced or checked in these functions, so the errors the docstrings list start in the core, at
 * construction or later when a swaption is priced. The create_type functions at the end join
 * docstrings and functions into Python classes.
 */
#include "py/pricingengines/swaption_engines.hpp"

#include <cstddef>

#include "py/models/hull_white.hpp"
#include "py/quotes/simple_quote.hpp"
#include "py/settings.hpp"
#include "py/termstructures/swaption_volatility.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/day_counter.hpp"

namespace orvane::py {

// The numbers must agree with PyCashAnnuityModel and with the core enum, because to_core converts
// by casting the number and has no switch that could catch a mismatch. DiscountCurve is 1 here, 1
// in the Python-side enum, and so becomes the core's value 1. Renumbering in one place alone would
// still compile and would price with the other annuity.
const EnumDef EnumTraits<PyCashAnnuityModel>::def{
    "orvane.pricingengines",
    "CashAnnuityModel",
    "The date a cash-settled par-yield annuity discounts to.\n\n"
    "SwapRate discounts to the swap's valuation date, DiscountCurve to the\n"
    "start of the swap. Only (Cash, ParYieldCurve) swaptions read it: every\n"
    "other settlement pair takes the fixed leg's BPS annuity and prices the\n"
    "same under either member. The swaption engines default to SwapRate.",
    {{"SwapRate", 0}, {"DiscountCurve", 1}},
};

namespace swaption_engines_binding {

// ---- docstrings ------------------------------------------------------------------

constexpr const char* BLACK_DOC = R"(BlackSwaptionEngine(vol, discount, settings, model=CashAnnuityModel.SwapRate)
--

The shifted-lognormal Black-formula swaption engine, European-only.

The engine values the underlying swap itself on discount, so the swap
needs no engine of its own (one it has keeps its own valuation). settings
should be the Settings object of the swaption and its swap; nothing
compares the two. The engine reads no evaluation date of its own: the swap
is valued on the swaption's and its index's, the option timed from the
surface's reference date. Over a surface and a curve following no
Settings, an engine on another Settings object prices as one on the
swaption's own; a surface or curve following the engine's Settings (a
moving surface, the one with_flat_vol builds, a curve over helpers) moves
the price with its evaluation date, with no error raised while that date
is before the expiry; a surface past it raises from Swaption.npv(), as
Swaption.set_black_engine describes. The surface's volatility type is
tested when pricing, not here, so a normal-volatility surface raises from
Swaption.npv().

Build an engine reading volatilities off vol and discounting on discount.

Args:
    vol (SwaptionVolatilityStructure): The swaption volatility surface or
        cube (shared).
    discount (YieldTermStructure): The discounting curve.
    settings (Settings): The Settings object vol and discount may follow;
        only its flag for cash flows paid on the curve's reference date is
        read, never its evaluation date.
    model (CashAnnuityModel): The annuity of (Cash, ParYieldCurve)
        swaptions; SwapRate when omitted.

Raises:
    OrvaneError: "engine and volatility surface must share settings" when
        vol moves on another Settings object than settings, "engine and
        discount curve must share settings" when discount follows another.)";

// The first line is the signature Python shows, and its order must follow the parameters of
// black_with_flat_vol. Here discount comes before vol, the reverse of the constructor, so
// positional arguments cannot be carried over from one to the other. It is also the one text given
// to the class builder that spells the Python name with_flat_vol.
constexpr const char* BLACK_WITH_FLAT_VOL_DOC =
    R"(with_flat_vol(discount, vol, day_counter, displacement, settings, model=CashAnnuityModel.SwapRate)
--

Build an engine over a flat volatility quote.

The quote is wrapped in a constant surface on a null calendar whose
reference date tracks the evaluation date of settings; moving the quote
marks every swaption priced by the engine stale. Moving that date moves
the price of every swaption priced by the engine, whatever its own
Settings object, with no error raised; once that date passes the expiry
of a swaption not yet expired on its own date, npv() raises "date ...
before reference date ...".

Args:
    discount (YieldTermStructure): The discounting curve.
    vol (SimpleQuote): The flat Black volatility, read live.
    day_counter (DayCounter): The day count the surface measures time on.
    displacement (float): The constant surface's lognormal shift.
    settings (Settings): The Settings object the surface's reference date
        tracks and discount may follow.
    model (CashAnnuityModel): SwapRate when omitted.

Returns:
    BlackSwaptionEngine: The engine.

Raises:
    OrvaneError: "engine and discount curve must share settings" when
        discount follows another Settings object than settings.)";

// Runs parallel to BLACK_DOC because bachelier_new takes the same arguments and forwards them in
// the same way. A change to the settings or annuity behaviour of one engine usually means editing
// both texts.
constexpr const char* BACHELIER_DOC = R"(BachelierSwaptionEngine(vol, discount, settings, model=CashAnnuityModel.SwapRate)
--

The normal-volatility swaption engine, European-only.

Like the Black engine it values the underlying swap itself and reads no
evaluation date of its own: on another Settings object than the
swaption's it changes nothing over a surface and a curve following no
Settings, and a surface or curve following it moves the price with its
evaluation date, with no error raised while that date is before the
expiry; a surface past it raises from Swaption.npv(). A shifted-lognormal
surface raises from Swaption.npv().

Build an engine reading normal volatilities off vol.

Args:
    vol (SwaptionVolatilityStructure): The normal swaption volatility
        surface (shared).
    discount (YieldTermStructure): The discounting curve.
    settings (Settings): The Settings object vol and discount may follow;
        its evaluation date is never read.
    model (CashAnnuityModel): SwapRate when omitted.

Raises:
    OrvaneError: "engine and volatility surface must share settings" when
        vol moves on another Settings object than settings, "engine and
        discount curve must share settings" when discount follows another.)";

// The signature equals the Black one argument for argument, displacement included, so a caller can
// change from one engine class to the other without touching the argument list.
constexpr const char* BACHELIER_WITH_FLAT_VOL_DOC =
    R"(with_flat_vol(discount, vol, day_counter, displacement, settings, model=CashAnnuityModel.SwapRate)
--

Build an engine over a flat normal volatility quote.

As for the Black engine, the quote is wrapped in a constant surface whose
reference date tracks the evaluation date of settings: moving that date
moves the price of every swaption priced by the engine, whatever its own
Settings object, with no error raised; once that date passes the expiry
of a swaption not yet expired on its own date, npv() raises "date ...
before reference date ...".

Args:
    discount (YieldTermStructure): The discounting curve.
    vol (SimpleQuote): The flat normal volatility, read live.
    day_counter (DayCounter): The day count the surface measures time on.
    displacement (float): Kept for parity with the Black engine; it has no
        effect on the normal price.
    settings (Settings): The Settings object the surface's reference date
        tracks and discount may follow.
    model (CashAnnuityModel): SwapRate when omitted.

Returns:
    BachelierSwaptionEngine: The engine.

Raises:
    OrvaneError: "engine and discount curve must share settings" when
        discount follows another Settings object than settings.)";

// Describes behaviour of the core tree; tree_new does none of the date moving, so a change to that
// rule in the core makes these figures stale. In the example below, the exercise on 15 January
// 2025 lies two days before the 17 January reset, so that reset moves to the 15th and its periods
// are entered. The fixed period begun on 17 July 2024 is far outside the seven-day window, keeps
// its start before the exercise and loses its coupon.
constexpr const char* TREE_DOC = R"(TreeSwaptionEngine(model, time_steps, settings)
--

A Hull-White tree engine with a positive number of time steps.

Prices European and Bermudan swaptions by rolling the underlying swap back
on the model's trinomial tree; it reads the model's parameters at each
valuation, so a calibration marks its swaptions stale. It values each
floating coupon at par over its accrual period on the model's curve, so
three things a swap sets do not enter: the index's forwarding curve (an
index forwarding off another curve gives the same price), the floating
leg's day count (an Actual/365 Fixed leg on Actual/360 Euribor prices as
an Actual/360 one) and an index tenor other than a coupon's accrual period
(a stub).

Before building the tree it moves every date of the swap's fixed and
floating schedules but the last (each period start, which is also the
previous period's end and payment date) lying 1 to 7 calendar days from
an exercise date onto that exercise date, and prices the swap rebuilt on
the moved dates; an exercise whose move would fix a floating period
before the evaluation date moves nothing. A period whose two ends both
move onto one exercise (a stub of a day or a few within a week of it),
or whose start would move past its end, is refused: "snapped swap
schedule must remain strictly increasing".

An exercise a few days before a reset so enters a swap starting on the
exercise date, and the tree converges to that value, not the
swaption's. Against Hull-White values on the true dates, over strikes
200bp either side of par, payers and receivers, a flat 3% and a steep
curve, 1Y x 5Y and 5Y x 10Y swaptions and every distance the engine
moves (1 to 7 calendar days from reset to exercise), the moved value is
-0.78% to +2.65% off for a European exercised before its swap's start
(-0.22% to +0.74% at two days) and +0.03% to +1.51% for an annual
Bermudan exercised before each reset (+0.05% to +0.46% at two days),
receivers the most off (bench/tree_swaption_dates.py --grid; the usual
lag of two TARGET days moves two calendar days, four over a weekend).
At 4000 steps the tree less the moved value, both relative to the value
on the true dates, is within 1.2e-3 over that grid, up to 3.9e-3 in size
300bp from par. Further out of the money the bias is larger too (300bp:
up to +3.60% for a European).

An exercise a few days after a reset enters the coupons starting on or
after the exercise date, each leg from its next period (an annual fixed
leg a year on, a semiannual floating leg six months on). Against the
option on those coupons on their true dates, a European exercised after
its swap's start carries no bias (nothing else moves), an annual
Bermudan exercised after each reset is -2.26% to +1.27% off over the
same grid, and one exercised before some resets and after others
-3.57% to +1.55% (before the first, third, ... resets and after the
others). The period begun at the reset has its start moved forward
onto the exercise date and its coupons added only after the exercise
decision; it still counts, from that exercise date on, in the swap an
earlier exercise enters. Against the swap starting on the exercise date
instead, an at-the-money 1Y x 5Y European exercised three days after
its swap starts is worth 70% more.

Each exercise so enters only the coupons of periods starting on or after
it. Where the fixed leg starts before the exercise and the floating leg
after it, this engine drops the fixed coupon whose period began before
the exercise, while the Jamshidian engine (Swaption.set_jamshidian_engine)
values the swap's own flows, that coupon whole: a payer at 3% on a flat
3% curve (a = 0.05, sigma = 0.01), its annual fixed leg from 17 July 2024
(a first coupon paid on 17 January 2025) and its 6M Euribor leg from 17
January 2025, both to 17 January 2030, exercised on 15 January 2025, is
0.016883 here at 800 steps and 0.0101654130116 by Jamshidian. That engine
prices a European on the swap's own dates, exact on the model's curve to
its solve, wherever its floating leg starts on or after the exercise and
no later than the first fixed payment and no negative fixed coupon is
paid after the floating leg's last accrual end. See
docs/options-and-volatility.md.

Args:
    model (HullWhite): The model (shared, not copied).
    time_steps (int): The number of tree steps.
    settings (Settings): The Settings object the model's curve may follow.
        The tree reads only its flag for cash flows paid on the curve's
        reference date, never its evaluation date: on another Settings
        object than the swaption's, over a model curve following no
        Settings, it prices as one on the swaption's own.

Raises:
    OrvaneError: "timeSteps must be positive, 0 not allowed" for zero
        steps; "engine and model curve must share settings" when the
        model's curve follows another Settings object than settings (a
        curve over helpers pricing on it).)";

// ---- construction ----------------------------------------------------------------

CashAnnuityModel annuity_model(const Opt<PyCashAnnuityModel>& model) {
    // The single place where an omitted model becomes SwapRate, that is the core's value 0. The
    // four Black and Bachelier builders below all go through it, so their defaults cannot drift
    // apart; the docstring signatures repeat the default as text and must be changed with it.
    return to_core(model.value_or(PyCashAnnuityModel::SwapRate));
}

// Parameters stand in the order of the Python signature, vol first. The settings object is passed
// on even though the engine takes no evaluation date from it: the core compares it with what the
// surface and the curve follow and refuses a mismatch.
PyBlackSwaptionEngine black_new(const PySwaptionVolatilityStructure& vol, CurveArg discount,
                                const PySettings& settings, Opt<PyCashAnnuityModel> model) {
    // The core factory wants the curve before the surface, the opposite of the Python order, so
    // the two are crossed here. The result is held by shared_ptr, which lets swaptions go on using
    // the engine after the Python object that built it is gone.
    return PyBlackSwaptionEngine{
        BlackSwaptionEngine::make(discount.handle, vol.vol_handle, annuity_model(model), settings.inner)};
}

// The volatility arrives as a quote handle and is passed on as one. Reading its number here
// instead would freeze the price at today's quote and break the live link the docstring promises.
PyBlackSwaptionEngine black_with_flat_vol(CurveArg discount, QuoteArg vol, const PyDayCounter& day_counter,
                                          double displacement, const PySettings& settings,
                                          Opt<PyCashAnnuityModel> model) {
    // Displacement is fourth in Python but last in the core call, after the annuity model and the
    // settings.
    return PyBlackSwaptionEngine{BlackSwaptionEngine::with_flat_vol(
        discount.handle, vol.handle, day_counter.inner, annuity_model(model), settings.inner, displacement)};
}

// Same shape as black_new. The surface's volatility type is not looked at, so a lognormal surface
// still yields an engine and the error appears at the first pricing.
PyBachelierSwaptionEngine bachelier_new(const PySwaptionVolatilityStructure& vol, CurveArg discount,
                                        const PySettings& settings, Opt<PyCashAnnuityModel> model) {
    // The curve and surface are crossed here too, as in black_new.
    return PyBachelierSwaptionEngine{
        BachelierSwaptionEngine::make(discount.handle, vol.vol_handle, annuity_model(model), settings.inner)};
}

// Differs from the Black version in the core engine it builds: the same quote is then read as a
// normal volatility, in rate units rather than as a fraction of the rate. A quote of 0.01 means
// 100 basis points a year here, but 1% lognormal volatility there.
PyBachelierSwaptionEngine bachelier_with_flat_vol(CurveArg discount, QuoteArg vol, const PyDayCounter& day_counter,
                                                  double displacement, const PySettings& settings,
                                                  Opt<PyCashAnnuityModel> model) {
    // Displacement is forwarded although it leaves the normal price unchanged, which keeps this
    // call in step with the Black one.
    return PyBachelierSwaptionEngine{BachelierSwaptionEngine::with_flat_vol(
        discount.handle, vol.handle, day_counter.inner, annuity_model(model), settings.inner, displacement)};
}

// Takes no discount curve and no annuity model: the tree discounts on the curve inside the
// Hull-White model. The step count is unsigned, so a negative Python integer has no value here and
// must be dealt with while arguments are converted, before this body runs.
PyTreeSwaptionEngine tree_new(const PyHullWhite& model, std::size_t time_steps, const PySettings& settings) {
    // Passes the model object itself, not its current parameters, so a later calibration reaches
    // the engine. A step count of 0 is passed through as well and is refused by the core factory.
    return PyTreeSwaptionEngine{TreeSwaptionEngine::make(model.model, time_steps, settings.inner)};
}

}  // namespace swaption_engines_binding

// The functions are template arguments, so their parameter types are known to the builder at
// compile time and changing a signature above changes what Python may pass. The docstrings are
// constants with static storage and stay valid for the life of the type.
PyTypeObject* PyBlackSwaptionEngine::create_type() {
    namespace b = swaption_engines_binding;
    return ClassBuilder<PyBlackSwaptionEngine>(b::BLACK_DOC)
        .init<&b::black_new>()
        .static_method<&b::black_with_flat_vol>(b::BLACK_WITH_FLAT_VOL_DOC)
        .create();
}

PyTypeObject* PyBachelierSwaptionEngine::create_type() {
    namespace b = swaption_engines_binding;
    // Both closed-form classes offer with_flat_vol in Python; the C++ functions carry a prefix
    // because they share one namespace.
    return ClassBuilder<PyBachelierSwaptionEngine>(b::BACHELIER_DOC)
        .init<&b::bachelier_new>()
        .static_method<&b::bachelier_with_flat_vol>(b::BACHELIER_WITH_FLAT_VOL_DOC)
        .create();
}

PyTypeObject* PyTreeSwaptionEngine::create_type() {
    namespace b = swaption_engines_binding;
    // Registers a constructor and no static method, since a tree engine is built in one way.
    return ClassBuilder<PyTreeSwaptionEngine>(b::TREE_DOC).init<&b::tree_new>().create();
}

}  // namespace orvane::py
