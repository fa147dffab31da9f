/*
 * Exposes to Python a two-stage strip of cap volatilities and the surface that serves its result.
 * Python arguments are reduced to core values, a core object is built behind a shared_ptr, and
 * later reads go to that same object, where the first read that needs the grid pays for the strip.
 * The order of building is fixed: a first stage comes first, then an optional second stage over
 * it, then the adapter over either. The later objects are handed shared pointers, not copies, so
 * they work on the same cached strip. The create_type functions at the end pair the functions with
 * docstrings that also spell the Python signatures.
 */
#include "py/termstructures/optionlet_strippers.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include "core/termstructures/volatility/optionlet/stripped_optionlet_adapter.hpp"
#include "py/indexes/ibor_index.hpp"
#include "py/indexes/overnight_index.hpp"
#include "py/settings.hpp"
#include "py/termstructures/cap_floor_term_volatility.hpp"
#include "py/termstructures/volatility_type.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace optionlet_strippers_binding {

// ---- docstrings ------------------------------------------------------------------

#define ORV_STRIPPER_OPTIONS                                                                       \
    "    accuracy (float): The tolerance of the implied-volatility solve,\n"                       \
    "        positive.\n"                                                                          \
    "    max_iter (int): The iteration cap of that solve, positive.\n"                             \
    "    displacement (float): The lognormal shift applied to forwards and\n"                      \
    "        strikes: finite, not negative, and 0 with normal volatilities.\n"                     \
    "    discount (YieldTermStructure | None): The curve the caps are priced\n"                    \
    "        on; None prices on the index's own forwarding curve.\n"
// Kept apart from ORV_STRIPPER_OPTIONS because the constructor documents optionlet_frequency
// between the two, while overnight documents it before both. The Args entries thus follow the
// positional order of each signature.
#define ORV_STRIPPER_TAIL                                                                          \
    "    switch_strike (float | None): A fixed switch strike; None lets the\n"                     \
    "        strip use the mean at-the-money caplet rate. Strikes below it are\n"                  \
    "        stripped out of floors, the others out of caps.\n"                                    \
    "    dont_throw (bool): Give a caplet whose implied-volatility inversion\n"                    \
    "        fails volatility 0 instead of failing the whole strip.\n"
// Opens with a newline so that a blank line comes before Raises. It is separate from
// ORV_STRIPPER_TAIL because overnight puts a Returns section between the two.
#define ORV_STRIPPER_RAISES                                                                        \
    "\nRaises:\n"                                                                                  \
    "    OrvaneError: On whatever the core rejects about the surface, the index\n"                 \
    "        or the solve parameters (\"accuracy and maximum iterations must be\n"                 \
    "        positive\", \"switch strike must be finite\", \"non-null displacement\n"              \
    "        is not allowed with Normal model\", ...); \"surface and index must\n"                 \
    "        share settings\" when the surface moves on another Settings object\n"                 \
    "        than the index, \"discount curve and index must share settings\"\n"                   \
    "        when discount follows another."

// The first line has CPython's text-signature form: class name, parameters, a line of two dashes,
// a blank line. CPython cuts that part from __doc__ and offers it as the signature. The defaults
// in it are only text; the values used come from options_of, so change both together. The prefix
// rule in dates, with six-month coupons: from 31 August an 18-month cap ends on 28 February and
// rolls back to 28 August, while a two-year cap rolls back to 31 August, so their second coupons
// end on different days.
constexpr const char* STRIPPER1_DOC =
    "OptionletStripper1(term_vol_surface, ibor_index, volatility_type, accuracy=1e-6, max_iter=100, "
    "displacement=0.0, discount=None, optionlet_frequency=None, switch_strike=None, dont_throw=False)\n--\n\n"
    "Bootstraps caplet volatilities out of a market cap/floor term-volatility surface.\n\n"
    "It is not itself a volatility surface: it produces a grid of caplet\n"
    "volatilities that StrippedOptionletAdapter interpolates into one. Stripping\n"
    "is lazy and cached and re-runs only when a surface quote, the index or the\n"
    "curve changes. term_vol_surface must come from CapFloorTermVolSurface.moving\n"
    "or moving_with_quotes, since a pinned-reference surface carries no\n"
    "settlement days and fails the adapter. Normal and shifted-lognormal quotes\n"
    "are supported.\n\n"
    "Every length is stripped as the first coupons of the longest cap's leg,\n"
    "one coupon more per length, so those caps reprice exactly. A market cap of\n"
    "another length is that prefix only where its own schedule, rolled back from\n"
    "its maturity, lands on the longest cap's dates: always from a spot on the\n"
    "1st to the 28th, not always from the 29th to the 31st (from 31 August an\n"
    "18-month cap ends on 28 February). Such a market cap then misses its quote\n"
    "on the adapter, the more as the term volatilities change with length: by\n"
    "4.3e-4 to 5.4e-4 in volatility in docs/options-and-volatility.md.\n\n"
    "Build the stripper over a term-volatility surface and an index.\n\nArgs:\n"
    "    term_vol_surface (CapFloorTermVolSurface): The market term volatilities.\n"
    "    ibor_index (IborIndex): The index the caps fix off.\n"
    "    volatility_type (VolatilityType): The model of the stripped caplets.\n" ORV_STRIPPER_OPTIONS
    "    optionlet_frequency (Period | None): The caplet step; None uses the\n"
    "        index tenor. The step must be the index tenor: each cap of the strip\n"
    "        adds one coupon of the index.\n" ORV_STRIPPER_TAIL ORV_STRIPPER_RAISES;

// The function is called stripper1_overnight in C++, so this first line is where the Python name
// overnight is written. It has no $self because the method is static, and optionlet_frequency
// stands before the defaulted parameters because Python allows no required positional parameter
// after an optional one.
constexpr const char* STRIPPER1_OVERNIGHT_DOC =
    "overnight(term_vol_surface, overnight_index, volatility_type, optionlet_frequency, accuracy=1e-6, "
    "max_iter=100, displacement=0.0, discount=None, switch_strike=None, dont_throw=False)\n--\n\n"
    "Build an overnight stripper with an explicit optionlet frequency.\n\nArgs:\n"
    "    term_vol_surface (CapFloorTermVolSurface): The market term volatilities.\n"
    "    overnight_index (OvernightIndex): The index the caps compound.\n"
    "    volatility_type (VolatilityType): The model of the stripped caplets.\n"
    "    optionlet_frequency (Period): The caplet step (required).\n" ORV_STRIPPER_OPTIONS ORV_STRIPPER_TAIL
    "\nReturns:\n    OptionletStripper1: The stripper, not yet stripped.\n" ORV_STRIPPER_RAISES;

#undef ORV_STRIPPER_OPTIONS
#undef ORV_STRIPPER_TAIL
#undef ORV_STRIPPER_RAISES

// With a switch strike of 0.03, the strike 0.02 is stripped out of floors, and 0.03 and 0.04 out
// of caps. Each strike is thus read from the option that is at or out of the money at that rate.
constexpr const char* SWITCH_STRIKE_DOC = R"(switch_strike($self)
--

Return the floating switch strike, the mean at-the-money caplet rate.

It decides whether each strike is stripped out of caps or out of floors. A
switch strike given at construction is returned without stripping;
otherwise the first call triggers the strip.

Returns:
    float: The switch strike.

Raises:
    OrvaneError: On a stripping failure.)";

constexpr const char* ATM_OPTIONLET_RATES_DOC = R"(atm_optionlet_rates($self)
--

Return the at-the-money forward rate of each caplet.

Returns:
    list[float]: One rate per caplet maturity.

Raises:
    OrvaneError: On a stripping failure.)";

// The day counters must agree because a volatility has a meaning only with its measure of time:
// 0.20 over 1 year is a variance of 0.0400, but over 365/360 years it is 0.0406.
constexpr const char* STRIPPER2_DOC = R"(OptionletStripper2(stripper, atm_curve)
--

Correct a stripped lognormal grid to ATM cap term volatilities.

One additive volatility spread per cap maturity makes the caps reprice the
at-the-money term volatilities of atm_curve; the correction runs lazily.

Retain the first-stage stripper and live ATM curve.

Args:
    stripper (OptionletStripper1): The first stage, shifted-lognormal.
    atm_curve (CapFloorTermVolCurve): The at-the-money term volatilities.

Raises:
    OrvaneError: "OptionletStripper2 requires shifted-lognormal volatility"
        for a normal first stage, "different day counters provided" unless
        the surface and the curve share their day counter, "stripper and ATM
        curve must share settings" when atm_curve moves on another Settings
        object than the first stage's index.)";

// This list and the two below have one entry per cap maturity of the ATM curve, so equal positions
// belong to the same cap. They do not line up with atm_optionlet_rates, which has one entry per
// caplet.
constexpr const char* SPREADS_VOL_DOC = R"(spreads_vol($self)
--

Return the calibrated additive volatility spreads.

Returns:
    list[float]: One spread per cap maturity of the ATM curve.

Raises:
    OrvaneError: On a stripping failure.)";

constexpr const char* ATM_CAP_FLOOR_PRICES_DOC = R"(atm_cap_floor_prices($self)
--

Return the target ATM cap prices.

Returns:
    list[float]: One price per cap maturity of the ATM curve.

Raises:
    OrvaneError: On a stripping failure.)";

constexpr const char* ATM_CAP_FLOOR_STRIKES_DOC = R"(atm_cap_floor_strikes($self)
--

Return the ATM cap strikes.

Returns:
    list[float]: One strike per cap maturity of the ATM curve.

Raises:
    OrvaneError: On a stripping failure.)";

// The end of the surface lies before the end of the longest cap: with six-month coupons the last
// caplet of a five-year cap fixes about 4.5 years out, and the grid stops there.
constexpr const char* ADAPTER_DOC = R"(StrippedOptionletAdapter(stripper, settings)
--

Serves a stripper's caplet volatility grid as an OptionletVolatilityStructure.

Linear in strike within each maturity, then linear across maturities; it
closes the cap/floor volatility loop. Its reference date floats off the
evaluation date of settings, advanced by the term-volatility surface's
settlement days. It ends at the last caplet fixing, so pricing a cap that
reaches it wants enable_extrapolation().

It reprices exactly the caps OptionletStripper1 stripped: the first coupons
of the longest cap's leg. From a spot on the 29th to the 31st a market cap
of another length need not be such a prefix, and then misses its quote, the
more as the term volatilities change with length: by 4.3e-4 to 5.4e-4 in
volatility in docs/options-and-volatility.md.

Build the interpolated surface over a stripper. It strips eagerly: the
constructor reads the caplet strikes and fixing dates.

Args:
    stripper (OptionletStripper1 | OptionletStripper2): The stripped grid.
    settings (Settings): The settings supplying the evaluation date: the
        very object the stripper's index was built with, on which the
        caplets were stripped.

Raises:
    TypeError: If stripper is of another class.
    OrvaneError: "adapter and stripper must share settings" when the
        stripper's index was built on another Settings object, on a
        stripper whose term-volatility surface carries no settlement days
        (every pinned-reference surface) and on a stripping failure.)";

// ---- OptionletStripper1 ----------------------------------------------------------

using FrequencyArg = Opt<std::optional<Ref<PyPeriod>>>;

// The optional arguments with their defaults filled in, shared by the constructor and overnight so
// that both use the same values. options_of fills it by position; accuracy and displacement are
// both doubles, so exchanging those two fields would still compile.
struct StripperOptions {
    double accuracy;
    std::uint32_t max_iter;
    double displacement;
    // Empty when no separate discount curve was given.
    Handle<YieldTermStructure> discount;
    // Its switch strike has no value when the strip is to find one itself.
    OptionletStripper1Options options;
};

// With nothing passed, the result is 1e-6, 100, 0.0, an empty handle, no switch strike and false.
// Ranges are not checked here: a zero accuracy or an infinite switch strike travels on to the
// core, which rejects it.
StripperOptions options_of(Opt<double> accuracy, Opt<std::uint32_t> max_iter, Opt<double> displacement,
                           Opt<OptionalCurveArg> discount, Opt<std::optional<double>> switch_strike,
                           Opt<bool> dont_throw) {
    return StripperOptions{
        accuracy.value_or(1e-6),
        max_iter.value_or(100),
        displacement.value_or(0.0),
        discount ? discount->handle : Handle<YieldTermStructure>::empty(),
        OptionletStripper1Options{switch_strike.or_none(), dont_throw.value_or(false)},
    };
}

PyOptionletStripper1 stripper1_new(const PyCapFloorTermVolSurface& term_vol_surface, const PyIborIndex& ibor_index,
                                   PyVolatilityType volatility_type, Opt<double> accuracy,
                                   Opt<std::uint32_t> max_iter, Opt<double> displacement,
                                   Opt<OptionalCurveArg> discount, FrequencyArg optionlet_frequency,
                                   Opt<std::optional<double>> switch_strike, Opt<bool> dont_throw) {
    // Not const, because the discount handle is moved out of it below.
    StripperOptions o = options_of(accuracy, max_iter, displacement, discount, switch_strike, dont_throw);
    std::optional<Period> frequency;
    // A null pointer leaves frequency empty, which selects the index tenor as the caplet step. A
    // given Period is copied, so the core does not depend on the Python object.
    if (const auto* p = optionlet_frequency.pointer_or_null()) frequency = p->inner;
    return guarded_date_call([&] {
        // The core's order differs from Python's: max_iter comes before the volatility type, and
        // accuracy near the end. accuracy and displacement are neighbouring doubles, so exchanging
        // them compiles, and the defaults would then ask for a tolerance of 0.0 and a shift of
        // 1e-6. Moving o.discount makes the lambda fit for a single run.
        return PyOptionletStripper1{OptionletStripper1::make_with_options(
            term_vol_surface.inner, ibor_index.inner, std::move(o.discount), o.max_iter, to_core(volatility_type),
            frequency, o.options, o.accuracy, o.displacement)};
    });
}

// Unlike in stripper1_new, the caplet step is required: an overnight index has a tenor of one day,
// which cannot serve as the length of a caplet period.
PyOptionletStripper1 stripper1_overnight(const PyCapFloorTermVolSurface& term_vol_surface,
                                         const PyOvernightIndex& overnight_index, PyVolatilityType volatility_type,
                                         const PyPeriod& optionlet_frequency, Opt<double> accuracy,
                                         Opt<std::uint32_t> max_iter, Opt<double> displacement,
                                         Opt<OptionalCurveArg> discount, Opt<std::optional<double>> switch_strike,
                                         Opt<bool> dont_throw) {
    StripperOptions o = options_of(accuracy, max_iter, displacement, discount, switch_strike, dont_throw);
    // A local owner that keeps the index alive through the call and passes it on as read-only.
    const std::shared_ptr<const OvernightIndex> index = overnight_index.inner;
    return guarded_date_call([&] {
        return PyOptionletStripper1{OptionletStripper1::make_overnight(
            term_vol_surface.inner, index, std::move(o.discount), o.max_iter, to_core(volatility_type),
            optionlet_frequency.inner, o.options, o.accuracy, o.displacement)};
    });
}

// Stripping rolls schedules and fixing dates: a fatal stop there is an
// OrvaneError.
double switch_strike(const PyOptionletStripper1& self) {
    // The const wrapper does not prevent a strip: constness stops at the shared_ptr, and the core
    // object may fill its cache during this call.
    return guarded_date_call([&] { return self.inner->switch_strike(); });
}
// Returns the rates by value, so a list held in Python keeps its old numbers after a quote moves
// and has to be read again.
std::vector<double> atm_optionlet_rates(const PyOptionletStripper1& self) {
    return guarded_date_call([&] { return self.inner->atm_optionlet_rates(); });
}

// ---- OptionletStripper2 ----------------------------------------------------------

PyOptionletStripper2 stripper2_new(const PyOptionletStripper1& stripper, const PyCapFloorTermVolCurve& atm_curve) {
    // Passes the first stage's own shared_ptr, so the Python stripper and the second stage refer
    // to one core object. The spreads are not solved here but on the first read.
    return PyOptionletStripper2{OptionletStripper2::make(stripper.inner, atm_curve.inner)};
}
std::vector<double> spreads_vol(const PyOptionletStripper2& self) {
    return guarded_date_call([&] { return self.inner->spreads_vol(); });
}
std::vector<double> atm_cap_floor_prices(const PyOptionletStripper2& self) {
    return guarded_date_call([&] { return self.inner->atm_cap_floor_prices(); });
}
std::vector<double> atm_cap_floor_strikes(const PyOptionletStripper2& self) {
    return guarded_date_call([&] { return self.inner->atm_cap_floor_strikes(); });
}

// ---- StrippedOptionletAdapter ----------------------------------------------------

// Settings is extracted before the stripper's class is examined.
PyStrippedOptionletAdapter adapter_new(PyObject* stripper, const PySettings& settings) {
    // The common base of both strippers, so the code after the branches need not know which stage
    // it got. It starts null: each branch has to set it or throw.
    std::shared_ptr<StrippedOptionletBase> base;
    // acquire_unchecked is reached only once is_instance has confirmed the class. The shared_ptr
    // is copied out of the temporary Ref, so the core stripper outlives it.
    if (is_instance<PyOptionletStripper1>(stripper))
        base = Ref<PyOptionletStripper1>::acquire_unchecked(stripper)->inner;
    else if (is_instance<PyOptionletStripper2>(stripper))
        base = Ref<PyOptionletStripper2>::acquire_unchecked(stripper)->inner;
    else
        throw_error(PyExc_TypeError, "expected OptionletStripper1 or OptionletStripper2");
    PyStrippedOptionletAdapter out;
    // The adapter reads strikes and fixing dates while it is built, so this call can run the whole
    // strip and needs the guard. If it throws, no adapter reaches Python.
    out.handle = Handle<OptionletVolatilityStructure>(
        guarded_date_call([&] { return StrippedOptionletAdapter::make(std::move(base), settings.inner); }));
    return out;
}

}  // namespace optionlet_strippers_binding

PyTypeObject* PyOptionletStripper1::create_type() {
    namespace b = optionlet_strippers_binding;
    // The constructor and overnight both return PyOptionletStripper1, so Python sees one class for
    // either index. The docstrings are plain pointers: pairing one with the wrong function would
    // still compile.
    return ClassBuilder<PyOptionletStripper1>(b::STRIPPER1_DOC)
        .init<&b::stripper1_new>()
        .static_method<&b::stripper1_overnight>(b::STRIPPER1_OVERNIGHT_DOC)
        .method<&b::switch_strike>(b::SWITCH_STRIKE_DOC)
        .method<&b::atm_optionlet_rates>(b::ATM_OPTIONLET_RATES_DOC)
        .create();
}

PyTypeObject* PyOptionletStripper2::create_type() {
    namespace b = optionlet_strippers_binding;
    // The second stage has no base class here, so switch_strike and atm_optionlet_rates are asked
    // of the first-stage object.
    return ClassBuilder<PyOptionletStripper2>(b::STRIPPER2_DOC)
        .init<&b::stripper2_new>()
        .method<&b::spreads_vol>(b::SPREADS_VOL_DOC)
        .method<&b::atm_cap_floor_prices>(b::ATM_CAP_FLOOR_PRICES_DOC)
        .method<&b::atm_cap_floor_strikes>(b::ATM_CAP_FLOOR_STRIKES_DOC)
        .create();
}

PyTypeObject* PyStrippedOptionletAdapter::create_type() {
    namespace b = optionlet_strippers_binding;
    // Registers the constructor alone: the queries and the extrapolation switch come from
    // bound_base and work on the handle that adapter_new fills.
    return ClassBuilder<PyStrippedOptionletAdapter>(b::ADAPTER_DOC).init<&b::adapter_new>().create();
}

}  // namespace orvane::py
