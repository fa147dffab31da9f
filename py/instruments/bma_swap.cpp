/*
 * Binds a swap of scaled Ibor against BMA coupons to Python. A swap is built without an engine, so
 * set_engine has to come before the first valuation of a live swap. The value and the two fair
 * figures go through valued, which calculates and then reads the result, while the leg figures
 * call the core directly so that a bad leg number is reported first. Every entry point that can
 * price or change the swap is registered as an exclusive borrow.
 */
#include "py/instruments/bma_swap.hpp"

#include <cstddef>
#include <utility>

#include "core/pricingengines/swap/discounting_swap_engine.hpp"
#include "py/indexes/bma_index.hpp"
#include "py/indexes/ibor_index.hpp"
#include "py/instruments/swap_engine_docs.hpp"
#include "py/instruments/vanilla_swap.hpp"
#include "py/settings.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/time/schedule.hpp"

namespace orvane::py {

namespace bma_swap_binding {

constexpr const char* CLASS_DOC =
    R"(BMASwap(swap_type, nominal, libor_schedule, libor_fraction, libor_spread, libor_index, libor_day_counter, bma_schedule, bma_index, bma_day_counter, settings)
--

Municipal swap: payer pays BMA and receives the specified fraction of Ibor.

A new swap has no pricing engine: call set_engine before valuing it.

Create a municipal swap retaining both schedules, indexes and settings.

Args:
    swap_type (SwapType): Payer pays the BMA leg, Receiver the Ibor leg.
    nominal (float): The notional of both legs.
    libor_schedule (Schedule): The Ibor leg's schedule.
    libor_fraction (float): The fraction of the Ibor rate paid.
    libor_spread (float): Added to the Ibor coupons.
    libor_index (IborIndex): The Ibor leg's index.
    libor_day_counter (DayCounter): The Ibor leg's day count.
    bma_schedule (Schedule): The BMA leg's schedule, at least two dates.
    bma_index (BMAIndex): The BMA leg's index.
    bma_day_counter (DayCounter): The BMA leg's day count.
    settings (Settings): The settings both indexes hold.

Raises:
    OrvaneError: "BMA swap indexes must share settings", "BMA swap inputs
        must be finite", or a BMA schedule with fewer than two dates.)";

// The pieces are joined by the compiler as adjacent literals, so both macros must expand to string
// literals; a pointer constant would not compile. The argument text comes last because it
// continues the Args list.
constexpr const char* SET_ENGINE_DOC = R"(set_engine($self, curve, settings)
--

Attach a retained discount curve using settings-driven engine defaults.

The discounting engine leaves the settlement date, the NPV date and the
settlement-date-flows flag unset, and observes the curve's handle.

)" ORV_SWAP_ENGINE_SETTINGS_DOC R"(
Args:
    curve (YieldTermStructure): The discounting curve.
)" ORV_SWAP_ENGINE_SETTINGS_ARG_DOC;

constexpr const char* NPV_DOC = R"(npv($self)
--

Present value of both signed legs.

Returns:
    float: The NPV.

Raises:
    OrvaneError: "null pricing engine" for an unexpired swap without an
        engine, or the engine's errors.)";

constexpr const char* FAIR_FRACTION_DOC = R"(fair_libor_fraction($self)
--

Fraction of Ibor that makes the swap's value zero.

Returns:
    float: The fair fraction.

Raises:
    OrvaneError: "null Ibor NPV", or the valuation's errors.)";

constexpr const char* FAIR_SPREAD_DOC = R"(fair_libor_spread($self)
--

Ibor spread that makes the swap's value zero.

Returns:
    float: The fair spread.

Raises:
    OrvaneError: "null Ibor BPS", or the valuation's errors.)";

// The two signed legs add up to npv. For a payer swap whose Ibor leg is worth 120 and whose BMA
// leg costs 100, leg 0 gives 120, leg 1 gives -100 and npv gives 20.
constexpr const char* LEG_NPV_DOC = R"(leg_npv($self, leg)
--

Signed leg value: zero selects Ibor, one selects BMA.

Raises:
    OverflowError: For a negative leg.
    OrvaneError: "leg #{leg} doesn't exist!" for 2 or more.)";

constexpr const char* LEG_BPS_DOC = R"(leg_bps($self, leg)
--

Signed basis-point value: zero selects Ibor, one selects BMA.

Raises:
    OverflowError: For a negative leg.
    OrvaneError: "leg #{leg} doesn't exist!" for 2 or more.)";

constexpr const char* IS_CALCULATED_DOC = R"(is_calculated($self)
--

Whether cached pricing results are currently valid.

Returns:
    bool: True after a successful valuation, until an input changes.)";

PyBMASwap bma_swap_new(PySwapType swap_type, double nominal, const PySchedule& libor_schedule,
                       double libor_fraction, double libor_spread, const PyIborIndex& libor_index,
                       const PyDayCounter& libor_day_counter, const PySchedule& bma_schedule,
                       const PyBMAIndex& bma_index, const PyDayCounter& bma_day_counter,
                       const PySettings& settings) {
    // Building runs under the guard because it works through schedules and dates. The Ibor inputs
    // go before the BMA ones, and the paired schedules and day counters share types, so a mix-up
    // would compile. With a fraction of 0.67, a spread of 0.001 and Ibor at 3%, the Ibor leg
    // accrues at 0.67 * 0.03 + 0.001 = 0.0211.
    return PyBMASwap{guarded_date_call([&] {
        return BMASwap::make(swap_type_to_inner(swap_type), nominal, libor_schedule.inner(), libor_fraction,
                             libor_spread, libor_index.inner, libor_day_counter.inner, bma_schedule.inner(),
                             bma_index.inner, bma_day_counter.inner, settings.inner);
    })};
}

void set_engine(PyBMASwap& self, CurveArg curve, const PySettings& settings) {
    // Each call builds a new engine around the given handle, so two swaps set up this way share no
    // engine even when they share a curve.
    self.inner->set_pricing_engine(
        DiscountingSwapEngine::make(std::move(curve.handle), std::nullopt, std::nullopt, std::nullopt, settings.inner));
}

// Valuing reads fixings and rolls payment dates: a fatal stop there is an
// OrvaneError.
template <class F>
decltype(auto) valued(const PyBMASwap& self, F&& f) {
    return guarded_date_call([&]() -> decltype(auto) {
        // Runs before f, so the figure read belongs to current inputs. If it throws, f is not
        // reached and the caller gets the error instead of an old number.
        self.inner->calculate();
        return f(*self.inner);
    });
}

double npv(PyBMASwap& self) {
    return valued(self, [](const BMASwap& s) { return s.npv(); });
}
// Solves for the fraction with the spread held as it is: a swap rebuilt with this fraction and
// otherwise equal inputs is worth zero. fair_libor_spread does the reverse and holds the fraction.
double fair_libor_fraction(PyBMASwap& self) {
    return valued(self, [](const BMASwap& s) { return s.fair_libor_fraction(); });
}
double fair_libor_spread(PyBMASwap& self) {
    return valued(self, [](const BMASwap& s) { return s.fair_libor_spread(); });
}
// The leg is checked before anything is calculated.
double leg_npv(PyBMASwap& self, std::size_t leg) {
    // Does not go through valued, which would calculate first: asking for leg 2 of a swap without
    // an engine would then report the missing engine and not the leg.
    return guarded_date_call([&] { return self.inner->leg_npv(leg); });
}
double leg_bps(PyBMASwap& self, std::size_t leg) {
    return guarded_date_call([&] { return self.inner->leg_bps(leg); });
}
// Only reports the state of the cache and starts no valuation, so it can take the swap const.
bool is_calculated(const PyBMASwap& self) { return self.inner->is_calculated(); }

}  // namespace bma_swap_binding

PyTypeObject* PyBMASwap::create_type() {
    namespace b = bma_swap_binding;
    // Borrow::Exclusive goes with each method that calculates or replaces the engine, since these
    // alter the core swap behind the pointer. A new valuation method needs it too; is_calculated
    // only looks and keeps the default.
    return ClassBuilder<PyBMASwap>(b::CLASS_DOC)
        .init<&b::bma_swap_new>()
        .method<&b::set_engine, Borrow::Exclusive>(b::SET_ENGINE_DOC)
        .method<&b::npv, Borrow::Exclusive>(b::NPV_DOC)
        .method<&b::fair_libor_fraction, Borrow::Exclusive>(b::FAIR_FRACTION_DOC)
        .method<&b::fair_libor_spread, Borrow::Exclusive>(b::FAIR_SPREAD_DOC)
        .method<&b::leg_npv, Borrow::Exclusive>(b::LEG_NPV_DOC)
        .method<&b::leg_bps, Borrow::Exclusive>(b::LEG_BPS_DOC)
        .method<&b::is_calculated>(b::IS_CALCULATED_DOC)
        .create();
}

}  // namespace orvane::py
