/*
 * Exposes fixed-vs-Ibor swaps to Python in two ways: a swap with both schedules spelled out, and a
 * builder that derives them from a tenor and an index. A directly constructed swap starts without
 * an engine, so set_engine() or price() has to attach a discounting engine before a live swap can
 * be valued; a swap from the builder arrives with one. Both routes give the same wrapper, whose
 * readers are the swap_accessors templates instantiated for it. The builder keeps its
 * configuration and builds from a copy, so it can be used repeatedly.
 */
#include "py/instruments/vanilla_swap.hpp"

#include <utility>

#include "core/instruments/make_vanilla_swap.hpp"
#include "core/instruments/vanilla_swap.hpp"
#include "core/pricingengines/swap/discounting_swap_engine.hpp"
#include "py/indexes/ibor_index.hpp"
#include "py/instruments/fixed_vs_floating_swap.hpp"
#include "py/instruments/swap_engine_docs.hpp"
#include "py/settings.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/time/schedule.hpp"

namespace orvane::py {

// The numbers are the values of the Python-side enum. They are not cast to the core SwapType: the
// two functions below translate by member, so the core enum may number its members differently.
const EnumDef EnumTraits<PySwapType>::def{
    "orvane.instruments",
    "SwapType",
    "Which side of the named leg the swap is seen from.\n\n"
    "For a vanilla swap, Payer pays the fixed leg and receives the floating\n"
    "leg; Receiver the opposite.",
    {{"Payer", 0}, {"Receiver", 1}},
};

// A two-way choice: whatever is not Payer becomes Receiver, here and in the reverse function. A
// third member would silently turn into Receiver, so adding one means changing both.
SwapType swap_type_to_inner(PySwapType t) { return t == PySwapType::Payer ? SwapType::Payer : SwapType::Receiver; }
PySwapType swap_type_from_inner(SwapType t) { return t == SwapType::Payer ? PySwapType::Payer : PySwapType::Receiver; }

namespace vanilla_swap_binding {

constexpr const char* CLASS_DOC =
    R"(VanillaSwap(swap_type, nominal, fixed_schedule, fixed_rate, fixed_day_count, float_schedule, ibor_index, spread, floating_day_count, settings)
--

A fixed-vs-Ibor interest-rate swap.

Pricing needs an engine: call set_engine before fair_rate or npv.

Build the swap from both schedules spelled out.

Args:
    swap_type (SwapType): Whether the fixed leg is paid (Payer) or received.
    nominal (float): The notional both legs accrue on.
    fixed_schedule (Schedule): The fixed leg's accrual schedule.
    fixed_rate (float): The fixed leg's rate.
    fixed_day_count (DayCounter): The fixed leg's day count.
    float_schedule (Schedule): The floating leg's accrual schedule.
    ibor_index (IborIndex): The index the floating leg fixes off.
    spread (float): Added to every floating fixing.
    floating_day_count (DayCounter): The floating leg's day count.
    settings (Settings): The ibor_index's own Settings object: its
        evaluation date decides which flows have occurred, its history holds
        the fixings the floating leg reads.

Raises:
    OrvaneError: If the floating leg cannot be built, a degenerate leg
        being the usual cause, or "swap and index must share settings"
        when ibor_index was built on another Settings object.)";

// The ORV_ macros sit between raw strings and are joined to them as adjacent literals, so they
// must expand to string literals and not to variables. The Args heading stays outside them because
// the curve entry is specific to this method.
constexpr const char* SET_ENGINE_DOC = R"(set_engine($self, curve, settings)
--

Attach a discounting engine over curve so the swap prices.

The engine is built with the settings-driven flow defaults, leaving the
settlement date, the NPV date and the settlement-date-flows flag unset. It
replaces any engine attached before.

)" ORV_SWAP_ENGINE_SETTINGS_DOC R"(
Args:
    curve (YieldTermStructure): The discounting curve (shared, not copied).
)" ORV_SWAP_ENGINE_SETTINGS_ARG_DOC;

constexpr const char* PRICE_DOC = R"(price($self, curve, settings)
--

Attach a discounting engine over curve and return the NPV.

)" ORV_SWAP_ENGINE_SETTINGS_DOC R"(
Args:
    curve (YieldTermStructure): The discounting curve.
    settings (Settings): The settings the engine resolves its dates with.

Returns:
    float: The NPV.

Raises:
    OrvaneError: "engine and discount curve must share settings" when curve
        follows another Settings object than settings; otherwise if the
        valuation fails.)";

constexpr const char* NPV_DOC = R"(npv($self)
--

Return the swap NPV under the attached engine.

Returns:
    float: The NPV.

Raises:
    OrvaneError: Ending in "null pricing engine" when no engine is attached
        to a swap that has not expired, or when the engine fails.)";

constexpr const char* CALCULATE_DOC = R"(calculate($self)
--

Force the valuation. Idempotent.

Raises:
    OrvaneError: If no engine is attached, no evaluation date is set, or
        the engine refuses the swap.)";

constexpr const char* RESULTS_DOC = R"(results($self)
--

Return a frozen snapshot of the valuation, calculating first.

Returns:
    Results: The NPV, error estimate, valuation date and additional results
        of this valuation; later changes to the swap leave it unchanged.)";

// Stricter than npv() about expiry: an expired swap needs no engine for its NPV, but it has no
// fair rate, so this raises even when an engine is attached.
constexpr const char* FAIR_RATE_DOC = R"(fair_rate($self)
--

Return the fixed rate that zeroes the swap NPV.

Returns:
    float: The fair fixed rate.

Raises:
    OrvaneError: If no engine is attached or the swap has expired ("result
        not available").)";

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
    float: The stored fixed rate (no calculation).)";

constexpr const char* IS_CALCULATED_DOC = R"(is_calculated($self)
--

Return whether the cached results are currently valid.

Returns:
    bool: True after a successful valuation, until an input changes.)";

constexpr const char* MAKE_DOC =
    R"(MakeVanillaSwap(swap_tenor, ibor_index, settings, fixed_rate=None, forward_start=None, effective_date=None, nominal=None, fixed_leg_tenor=None, fixed_leg_day_count=None)
--

Market-convention builder for a VanillaSwap.

It derives the start and end dates, both schedules, the fixed-leg tenor and
day count and the discounting engine from a swap tenor and an IBOR index.
fixed_rate=None builds a par swap: its fair rate is written into the fixed
leg, so it prices to a zero NPV. The discounting curve is always the index's
forwarding curve. The configuration is kept; every build() returns a new,
independent swap.

Args:
    swap_tenor (Period): The swap's length.
    ibor_index (IborIndex): The index the floating leg fixes off, and whose
        forwarding curve discounts.
    settings (Settings): The ibor_index's own Settings object, whose
        evaluation date the dates derive from and whose history the floating
        leg fixes on.
    fixed_rate (float | None): The fixed rate; None builds the par swap.
    forward_start (Period | None): None starts the swap spot, at a zero-day
        period.
    effective_date (Date | None): None derives the start from the
        evaluation date.
    nominal (float | None): None keeps the core default, 1.0.
    fixed_leg_tenor (Period | None): None takes the currency's market
        convention.
    fixed_leg_day_count (DayCounter | None): None takes the currency's
        market convention.

Raises:
    OrvaneError: "swap and index must share settings" when ibor_index was
        built on another Settings object.)";

constexpr const char* BUILD_DOC = R"(build($self)
--

Build the priced swap.

Returns:
    VanillaSwap: A new swap carrying a discounting engine on the index's
        forwarding curve.

Raises:
    OrvaneError: If effective_date is unset and no evaluation date is set,
        if the index is neither EUR nor USD (the two currencies whose
        fixed-leg defaults are known) while a default is needed, or if the
        par-rate fill fails to price.)";

PyVanillaSwap vanilla_swap_new(PySwapType swap_type, double nominal, const PySchedule& fixed_schedule,
                               double fixed_rate, const PyDayCounter& fixed_day_count,
                               const PySchedule& float_schedule, const PyIborIndex& ibor_index, double spread,
                               const PyDayCounter& floating_day_count, const PySettings& settings) {
    std::shared_ptr<VanillaSwap> swap = guarded_date_call([&] {
        // The order differs from the Python signature: nominal, second there, comes late here,
        // next to the fixed rate and the spread. All three are doubles, so swapping two of them
        // compiles and misprices the swap. The nullopt leaves unset an optional term for which the
        // Python constructor has no argument.
        return VanillaSwap::make(swap_type_to_inner(swap_type), fixed_schedule.inner(), fixed_day_count.inner,
                                 float_schedule.inner(), ibor_index.inner, floating_day_count.inner, nominal,
                                 fixed_rate, spread, std::nullopt, settings.inner);
    });
    return PyVanillaSwap{std::move(swap)};
}

void set_engine(PyVanillaSwap& self, CurveArg curve, const PySettings& settings) {
    // The engine is made before set_pricing_engine() is entered, so if make() raises, the swap
    // keeps the engine it had. The three nullopts are the settlement date, NPV date and flows flag
    // that the docstring calls unset.
    self.inner->set_pricing_engine(
        DiscountingSwapEngine::make(std::move(curve.handle), std::nullopt, std::nullopt, std::nullopt, settings.inner));
}

double price(PyVanillaSwap& self, CurveArg curve, const PySettings& settings) {
    // curve is this call's own copy of the argument and is not used again, so its handle can be
    // moved on. An exception here skips the valuation below.
    set_engine(self, std::move(curve), settings);
    return swap_accessors::price(self);
}

PyMakeVanillaSwap make_new(const PyPeriod& swap_tenor, const PyIborIndex& ibor_index, const PySettings& settings,
                           Opt<std::optional<double>> fixed_rate, Opt<std::optional<Ref<PyPeriod>>> forward_start,
                           Opt<std::optional<Date>> effective_date, Opt<std::optional<double>> nominal,
                           Opt<std::optional<Ref<PyPeriod>>> fixed_leg_tenor,
                           Opt<std::optional<Ref<PyDayCounter>>> fixed_leg_day_count) {
    const PyPeriod* start = forward_start.pointer_or_null();
    // None for the rate means a par swap, while 0.0 is a real rate and stays one, because the
    // optional carries the difference. A missing forward start becomes a zero-day period.
    MakeVanillaSwap builder(swap_tenor.inner, ibor_index.inner, fixed_rate.or_none(),
                            start ? start->inner : Period(0, TimeUnit::Days), settings.inner);
    // Each setter is called on the moved builder and its result is assigned back, so the next step
    // continues from it. An option left at None skips its step, and the core default stays.
    if (const std::optional<Date> date = effective_date.or_none())
        builder = std::move(builder).with_effective_date(*date);
    // Tests whether a value is present, not whether it is nonzero: nominal=0.0 still reaches
    // with_nominal(), while None keeps 1.0.
    if (const std::optional<double> value = nominal.or_none()) builder = std::move(builder).with_nominal(*value);
    if (const PyPeriod* tenor = fixed_leg_tenor.pointer_or_null())
        builder = std::move(builder).with_fixed_leg_tenor(tenor->inner);
    if (const PyDayCounter* day_count = fixed_leg_day_count.pointer_or_null())
        builder = std::move(builder).with_fixed_leg_day_count(day_count->inner);
    return PyMakeVanillaSwap{std::move(builder)};
}

PyVanillaSwap build(const PyMakeVanillaSwap& self) {
    // Builds from a copy, so self stays const and a second build() starts from the same
    // configuration. Without an effective date the start is derived during the build: if the
    // evaluation date moves between two calls, the two swaps can start on different days.
    std::shared_ptr<VanillaSwap> swap = guarded_date_call([&] { return MakeVanillaSwap(self.builder).build(); });
    return PyVanillaSwap{std::move(swap)};
}

}  // namespace vanilla_swap_binding

PyTypeObject* PyVanillaSwap::create_type() {
    namespace b = vanilla_swap_binding;
    namespace a = swap_accessors;
    // Exclusive access marks the methods that attach an engine or may calculate. nominal(),
    // fixed_rate() and is_calculated() read stored state and do without it.
    return ClassBuilder<PyVanillaSwap>(b::CLASS_DOC)
        .init<&b::vanilla_swap_new>()
        .method<&b::set_engine, Borrow::Exclusive>(b::SET_ENGINE_DOC)
        .method<&b::price, Borrow::Exclusive>(b::PRICE_DOC)
        .method<&a::npv<PyVanillaSwap>, Borrow::Exclusive>(b::NPV_DOC)
        .method<&a::calculate<PyVanillaSwap>, Borrow::Exclusive>(b::CALCULATE_DOC)
        .method<&a::results<PyVanillaSwap>, Borrow::Exclusive>(b::RESULTS_DOC)
        .method<&a::fair_rate<PyVanillaSwap>, Borrow::Exclusive>(b::FAIR_RATE_DOC)
        .method<&a::nominal<PyVanillaSwap>>(b::NOMINAL_DOC)
        .method<&a::fixed_rate<PyVanillaSwap>>(b::FIXED_RATE_DOC)
        .method<&a::is_calculated<PyVanillaSwap>>(b::IS_CALCULATED_DOC)
        .create();
}

PyTypeObject* PyMakeVanillaSwap::create_type() {
    namespace b = vanilla_swap_binding;
    // build() is bound without exclusive access because it takes the builder as const.
    return ClassBuilder<PyMakeVanillaSwap>(b::MAKE_DOC).init<&b::make_new>().method<&b::build>(b::BUILD_DOC).create();
}

}  // namespace orvane::py
