/*
 * Exposes swaptions to Python. The constructor and the two static factories differ in the swap and
 * exercise wrappers they accept, and all pass the shared core objects to built, which makes the
 * core Swaption. An engine must be attached before a valuation: the Black, Bachelier and tree
 * setters share one template and take a ready engine, while set_jamshidian_engine makes its own
 * from a model. The valuation methods come from instrument_valuation and work on results cached in
 * the core object; the remaining accessors read the exercise or the underlying swap without
 * pricing.
 */
#include "py/instruments/swaption.hpp"

#include <utility>

#include "core/pricingengines/swaption/jamshidian_swaption_engine.hpp"
#include "py/instruments/exercise.hpp"
#include "py/instruments/fixed_vs_floating_swap.hpp"
#include "py/instruments/instrument_valuation.hpp"
#include "py/instruments/overnight_indexed_swap.hpp"
#include "py/instruments/settlement.hpp"
#include "py/instruments/vanilla_swap.hpp"
#include "py/models/hull_white.hpp"
#include "py/pricingengines/swaption_engines.hpp"
#include "py/settings.hpp"
#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace swaption_binding {

// ---- docstrings ------------------------------------------------------------------

constexpr const char* CLASS_DOC =
    R"(Swaption(swap, exercise, settlement_type, settlement_method, settings)
--

An option to enter a vanilla or overnight swap.

The swaption shares the swap object's core (it is not copied), so it hears
the swap's changes, and it registers with the evaluation date of settings.
Pricing needs an engine: call an engine setter before npv().

Build the swaption over swap.

The swap needs no discounting engine of its own: the swaption engine reads
its arguments. An inconsistent settlement pair is accepted here and
surfaces from npv().

Args:
    swap (VanillaSwap): The underlying swap (shared).
    exercise (EuropeanExercise): The exercise date (shared).
    settlement_type (SettlementType): Physical or Cash.
    settlement_method (SettlementMethod): The mechanics under that type.
    settings (Settings): The evaluation date that decides expiry: the very
        Settings object swap was built with.

Raises:
    OrvaneError: "swaption and swap must share settings" when swap was
        built on another Settings object.)";

// The overnight swap needs its own factory because it is a separate Python class, although its
// core pointer has the same type as a vanilla swap's. The header has no $self, since the method is
// registered as static.
constexpr const char* FROM_OIS_DOC =
    R"(from_ois(swap, exercise, settlement_type, settlement_method, settings)
--

Build an option on an overnight swap, retaining the same shared underlying.

Args:
    swap (OvernightIndexedSwap): The underlying swap (shared).
    exercise (EuropeanExercise): The exercise date (shared).
    settlement_type (SettlementType): Physical or Cash.
    settlement_method (SettlementMethod): The mechanics under that type.
    settings (Settings): The evaluation date that decides expiry: the very
        Settings object swap was built with.

Returns:
    Swaption: The swaption.

Raises:
    OrvaneError: "swaption and swap must share settings" when swap was
        built on another Settings object.)";

// The exercise style is settled by which factory is called, but the result is the same Python
// class as for a European option. All the engine setters therefore remain callable on it, and an
// engine that cannot handle several dates reports that at valuation.
constexpr const char* FROM_BERMUDAN_DOC =
    R"(from_bermudan(swap, exercise, settlement_type, settlement_method, settings)
--

Build a Bermudan option retaining the original vanilla swap.

Only the tree engine prices it; the closed-form and Jamshidian engines
refuse a Bermudan exercise when valuing.

Args:
    swap (VanillaSwap): The underlying swap (shared).
    exercise (BermudanExercise): The exercise dates (shared).
    settlement_type (SettlementType): Physical or Cash.
    settlement_method (SettlementMethod): The mechanics under that type.
    settings (Settings): The evaluation date that decides expiry: the very
        Settings object swap was built with.

Returns:
    Swaption: The swaption.

Raises:
    OrvaneError: "swaption and swap must share settings" when swap was
        built on another Settings object.)";

// The accessor returns the first stored date, so it relies on the exercise holding at least one
// date, in ascending order. For a Bermudan option exercisable in one, two and three years it gives
// the one-year date, although the option expires only after the three-year one.
constexpr const char* EXERCISE_DATE_DOC = R"(exercise_date($self)
--

Return the first exercise date (the sole date for a European option).

Returns:
    Date: The earliest exercise date.)";

constexpr const char* UNDERLYING_FIXED_RATE_DOC = R"(underlying_fixed_rate($self)
--

Return the underlying swap's fixed rate.

Returns:
    float: The fixed rate of the shared swap.)";

// The error comes from the core swap when the nominal is asked for, so a swaption on a swap with
// varying nominals can be built and fails only at this call or in an engine that needs a single
// nominal.
constexpr const char* UNDERLYING_NOMINAL_DOC = R"(underlying_nominal($self)
--

Return the underlying swap's nominal.

Returns:
    float: The nominal of the shared swap.

Raises:
    OrvaneError: "nominal is not constant" for a swap whose nominal
        varies.)";

// An example of the mixed dates: with the swaption's evaluation date six months before the expiry
// and the surface's reference date three months before it, the option is timed at three months,
// while the swap is still valued on the swaption's date. The price looks ordinary, so a caller who
// needs consistent dates must pass the same Settings object to both.
constexpr const char* SET_BLACK_ENGINE_DOC = R"(set_black_engine($self, engine)
--

Attach a Black engine, pricing off a swaption volatility surface.

The engine is shared, not copied, and may price many swaptions. It must
carry the same Settings object as the swaption; nothing compares the two.
The engine reads no evaluation date of its own: the swap is valued on the
swaption's and its index's, the option timed from the surface's reference
date. On a surface moving on another Settings object (the engine's, as
with_flat_vol builds it) with both dates before the expiry, the price
mixes the two dates and nothing is raised. With the surface's date past
the expiry and the swaption's before it, npv() raises OrvaneError from the
volatility structure, "date ... before reference date ...", naming the
expiry and that date; with the swaption's date past the expiry, the
swaption is expired and worth 0.0. Over a surface and a curve following
no Settings, the engine's Settings object changes nothing.

Args:
    engine (BlackSwaptionEngine): The engine.)";

// A normal volatility is in absolute rate units while a Black one is relative to the forward: at a
// 3% forward, a normal volatility of 0.006 is 60 basis points a year, roughly a Black volatility
// of 0.20. The two surfaces are not interchangeable, which is why each engine has its own setter
// and Python type.
constexpr const char* SET_BACHELIER_ENGINE_DOC = R"(set_bachelier_engine($self, engine)
--

Attach a Bachelier engine, pricing off a normal-volatility surface.

The engine is shared, not copied, and must carry the same Settings object
as the swaption; nothing compares the two. As set_black_engine describes,
the option is timed from the surface's reference date: on a surface
moving on another Settings object, a mixed price with both dates before
the expiry, OrvaneError "date ... before reference date ..." from npv()
with only the surface's date past it (the expiry and that date), 0.0 with
the swaption's date past it.

Args:
    engine (BachelierSwaptionEngine): The engine.)";

// This is the engine to use for swaptions from from_bermudan. Those from from_ois offer the same
// method, since every factory returns one class, but the tree does not support their underlying.
constexpr const char* SET_TREE_ENGINE_DOC = R"(set_tree_engine($self, engine)
--

Attach a Hull-White tree engine. OIS underlyings are unsupported.

Nothing compares the engine's Settings with the swaption's, and the tree
never reads the engine's evaluation date (only its flag for cash flows
paid on the curve's reference date): the exercises still to come are the
swaption's, told on the swaption's evaluation date (0.0 once the last has
passed), and their times run from the model curve's reference date. On a
model curve that follows no Settings, an engine on another Settings
object therefore prices as one on the swaption's own. A model curve that
follows the engine's Settings (a curve over helpers pricing on it) moves
the price with that evaluation date, with no error raised.

Args:
    engine (TreeSwaptionEngine): The engine (shared).)";

// The tolerance, the -10 to 10 range and the quoted messages describe the core engine, so a change
// there has to be carried into this text. For the bound, a nominal of 1,000,000 with P(0, s) = 1
// and L = 30 gives 1e-8 * 1,000,000 * 30, about 0.3. For the refused case, ignore volatility and
// mean reversion and let x be the one-year discount factor: 0.99x - 0.01x^2 = 1 holds near x =
// 1.02 and x = 98, rates of about -0.02 and -4.6. Both lie inside the range, so its two ends have
// the same sign and bracket no root.
constexpr const char* SET_JAMSHIDIAN_ENGINE_DOC = R"(set_jamshidian_engine($self, model)
--

Attach a Jamshidian engine so the swaption prices off Hull-White.

Each call builds a new engine on the model. European exercises only: a
Bermudan exercise fails when the swaption is valued.

The engine values the swap's own flows: each fixed coupon from its
payment date, the first one whole where the fixed leg starts before the
exercise, and each floating coupon at par over its accrual period on the
model's curve, so that the floating leg is worth the nominal at its first
accrual start s less the nominal repaid at its last accrual end. Four
things a swap sets therefore do not enter the price: the index's
forwarding curve (an index forwarding off another curve gives the same
price), the floating leg's day count (an Actual/365 Fixed leg on
Actual/360 Euribor prices as an Actual/360 one), an index tenor other
than a coupon's accrual period (a stub) and an overnight-indexed swap's
payment lag on its floating leg. Where the fixed leg starts before the
exercise the tree engine values another swap, without the coupons of
periods begun before the exercise (docs/options-and-volatility.md, "Where
the two engines value different swaps", gives an example).

Valuing fails for a floating leg starting before the exercise ("floating
leg start (...) before exercise date (...) not supported in Jamshidian
swaption engine") and for a fixed payment before the floating leg's
start ("fixed payment (...) before the floating leg's start (...) not
supported in Jamshidian swaption engine"); for a floating spread ("non
zero spread (...) not allowed"), cash settlement on the par yield curve
("cash settled (ParYieldCurve) swaptions not priced with
JamshidianSwaptionEngine"), a Bermudan exercise ("cannot use the
Jamshidian decomposition on exotic swaptions") and nominals that vary
("non-constant nominals are not supported yet"). It also fails ("root not
bracketed") where a negative fixed coupon paid after the floating leg's
last accrual end makes the coupon bond cross the nominal twice at short
rates within -10 to 10, the range the engine solves in: at a market's
volatility, where that coupon is paid months after the floating leg ends.
A two-year annual fixed leg at -1% against a one-year 6M Euribor leg from
the same start, its second coupon paid a year after the floating leg
ends, on a flat 3% curve (a = 0.05, sigma = 0.01), is refused so.

With the floating leg read at par, the price is exact on the model's curve
for every swap whose floating leg starts on or after the exercise and no
later than the first fixed payment, each leg on its own dates (legs that
start or end days apart, as a swap index on one calendar and its Ibor
index on another build them, included), and where no negative fixed coupon
is paid after the floating leg's last accrual end, to the solve of its
critical short rate. The solver stops within eps of that rate (1e-8, plus
9e-16 times the rate), which leaves the price, for a fixed rate of 0 or
more, within eps * N * P(0, s) * L * (1 + 2 * eps * L) of the exact value:
N the nominal, P(0, s) the curve's discount factor to s, L the years from
s to the swap's last flow in the curve's day count. That is 1e-8 of the
nominal discounted to s per year of L, 3e-7 of the nominal on a 30-year
swap with positive rates. Payer minus receiver misses the swap's value by
no more. docs/options-and-volatility.md derives the bound and gives it for
a negative fixed rate.

Where a negative fixed coupon is paid after the floating leg's last
accrual end, the coupon bond crosses the nominal a second time, at a lower
short rate, and the price leaves out the payer's value below that rate
(the receiver's price is as much lower: it counts its negative swap value
there). A 1Y x 10Y payer at -0.5% on a flat -0.5% curve (a = 0.03,
sigma = 0.005), its annual 30/360 leg ending two days after its 6M
Euribor leg, crosses again at a short rate of -1306.2 and leaves out less
than 1e-300 of the nominal. docs/options-and-volatility.md says which
swaps cross twice within the solve's range (refused, above) and what the
price is with the second crossing alone in it.

The engine holds no Settings, and nothing compares the model's curve with
the swaption's: the swaption's evaluation date decides only whether it
has expired (0.0 from then on), and the option's times run from the model
curve's reference date. A model curve that follows another Settings
object (a curve over helpers pricing on it) moves the price with that
object's evaluation date, with no error raised, even once that date has
passed the expiry.

Args:
    model (HullWhite): The model (shared).)";

// A repeated call reuses the cached results while they are valid, so it costs a new valuation only
// after something the swaption observes has changed.
constexpr const char* CALCULATE_DOC = R"(calculate($self)
--

Force the valuation. Idempotent.

Raises:
    OrvaneError: "null pricing engine" without an engine, or whatever the
        engine reports.)";

constexpr const char* IS_CALCULATED_DOC = R"(is_calculated($self)
--

Return whether the cached results are currently valid.

Returns:
    bool: False before the first valuation and after any change the
        swaption observes.)";

// The engine is attached first and stays, so this call also decides what later npv() calls use.
// After set_jamshidian_engine, one price(engine) leaves the swaption on the Black engine until
// another setter is called.
constexpr const char* PRICE_DOC = R"(price($self, engine)
--

Attach the Black engine and return the NPV.

set_black_engine() then npv() in one call; the engine stays installed
even when the valuation fails. The other engines keep their own setters.
No check is made that the engine and the swaption use the same Settings
object: over a surface moving on another, the price mixes the two dates
as set_black_engine describes (no error raised before the expiry).

Args:
    engine (BlackSwaptionEngine): The engine.

Returns:
    float: The NPV.

Raises:
    OrvaneError: If the valuation fails.)";

// The snapshot is detached from the swaption: after an evaluation date change, npv() gives the new
// value while an earlier Results keeps the old one.
constexpr const char* RESULTS_DOC = R"(results($self)
--

Return a frozen snapshot of the valuation, calculating first.

Returns:
    Results: Copies of the NPV, error estimate, valuation date and
        additional results; later changes never alter it.

Raises:
    OrvaneError: If the valuation fails.)";

// This is where problems accepted at construction show up, such as Physical paired with
// ParYieldCurve. An expired swaption is not an error and gives 0.0.
constexpr const char* NPV_DOC = R"(npv($self)
--

Return the swaption NPV under the attached engine.

Returns:
    float: The NPV.

Raises:
    OrvaneError: "null pricing engine" without an engine, an inconsistent
        settlement pair, "NPV not provided", or whatever the engine
        reports.)";

// ---- construction ----------------------------------------------------------------

PySwaption built(const std::shared_ptr<FixedVsFloatingSwap>& swap, std::shared_ptr<const Exercise> exercise,
                 PySettlementType settlement_type, PySettlementMethod settlement_method,
                 const PySettings& settings) {
    // Every construction path ends here, so the refusal of a foreign Settings object applies to
    // all three and is raised before a PySwaption exists. The core swaption shares ownership of
    // the swap and exercise, which lets both outlive the Python objects they came from. The
    // settlement pair is only cast to the core enums, not checked.
    return PySwaption{Swaption::make(swap, std::move(exercise), to_core(settlement_type), to_core(settlement_method),
                                     settings.inner)};
}

PySwaption swaption_new(const PyVanillaSwap& swap, const PyEuropeanExercise& exercise,
                        PySettlementType settlement_type, PySettlementMethod settlement_method,
                        const PySettings& settings) {
    // The European exercise pointer converts to a pointer to the const Exercise base here; from
    // this point on the code no longer distinguishes the exercise styles by C++ type.
    return built(swap.inner, exercise.inner, settlement_type, settlement_method, settings);
}

PySwaption from_ois(const PyOvernightIndexedSwap& swap, const PyEuropeanExercise& exercise,
                    PySettlementType settlement_type, PySettlementMethod settlement_method,
                    const PySettings& settings) {
    // No conversion of the swap is needed, because PyOvernightIndexedSwap already holds the common
    // FixedVsFloatingSwap pointer that built expects.
    return built(swap.inner, exercise.inner, settlement_type, settlement_method, settings);
}

PySwaption from_bermudan(const PyVanillaSwap& swap, const PyBermudanExercise& exercise,
                         PySettlementType settlement_type, PySettlementMethod settlement_method,
                         const PySettings& settings) {
    // The Bermudan exercise passes through the same base type, carrying all its dates with it; the
    // parameter type above is what keeps a European exercise out of this factory.
    return built(swap.inner, exercise.inner, settlement_type, settlement_method, settings);
}

// ---- accessors -------------------------------------------------------------------

Date exercise_date(const PySwaption& self) { return self.inner->exercise()->dates().front(); }
// The rate is read from the shared swap at each call, with no copy kept in the binding. For a par
// swap from MakeOis it is the fair rate that was filled in.
double underlying_fixed_rate(const PySwaption& self) { return self.inner->underlying_swap()->fixed_rate(); }
double underlying_nominal(const PySwaption& self) { return self.inner->underlying_swap()->nominal(); }

// ---- engines and valuation -------------------------------------------------------

void set_jamshidian_engine(PySwaption& self, const PyHullWhite& model) {
    // A fresh engine is made on every call, so two swaptions given the same model share the model
    // but not the engine. Attaching succeeds whatever the exercise or the floating leg, because
    // the engine's conditions are checked when the swaption is valued.
    self.inner->set_pricing_engine(JamshidianSwaptionEngine::make(model.model));
}

}  // namespace swaption_binding

PyTypeObject* PySwaption::create_type() {
    namespace b = swaption_binding;
    namespace v = instrument_valuation;
    // Setters and valuation methods take an exclusive borrow because they change the attached
    // engine or the cached results; the accessors and is_calculated only read and keep the
    // default. The three set_engine instantiations need separate Python names, as each accepts one
    // engine type. price is instantiated for the Black engine alone, so the other engines go
    // through their setter and then npv.
    return ClassBuilder<PySwaption>(b::CLASS_DOC)
        .init<&b::swaption_new>()
        .static_method<&b::from_ois>(b::FROM_OIS_DOC)
        .static_method<&b::from_bermudan>(b::FROM_BERMUDAN_DOC)
        .method<&b::exercise_date>(b::EXERCISE_DATE_DOC)
        .method<&b::underlying_fixed_rate>(b::UNDERLYING_FIXED_RATE_DOC)
        .method<&b::underlying_nominal>(b::UNDERLYING_NOMINAL_DOC)
        .method<&v::set_engine<PySwaption, PyBlackSwaptionEngine>, Borrow::Exclusive>(b::SET_BLACK_ENGINE_DOC)
        .method<&v::set_engine<PySwaption, PyBachelierSwaptionEngine>, Borrow::Exclusive>(b::SET_BACHELIER_ENGINE_DOC)
        .method<&v::set_engine<PySwaption, PyTreeSwaptionEngine>, Borrow::Exclusive>(b::SET_TREE_ENGINE_DOC)
        .method<&b::set_jamshidian_engine, Borrow::Exclusive>(b::SET_JAMSHIDIAN_ENGINE_DOC)
        .method<&v::calculate<PySwaption>, Borrow::Exclusive>(b::CALCULATE_DOC)
        .method<&v::is_calculated<PySwaption>>(b::IS_CALCULATED_DOC)
        .method<&v::price<PySwaption, PyBlackSwaptionEngine>, Borrow::Exclusive>(b::PRICE_DOC)
        .method<&v::results<PySwaption>, Borrow::Exclusive>(b::RESULTS_DOC)
        .method<&v::npv<PySwaption>, Borrow::Exclusive>(b::NPV_DOC)
        .create();
}

}  // namespace orvane::py
