/*
 * Exposes the core's municipal swap bootstrap helper to Python as a subclass of the bound rate
 * helper. The constructor function unwraps each Python argument to its core value, builds the core
 * helper under the date guard and stores it in a member inherited from the base. The type
 * registers only a docstring and a constructor, so the other methods Python can call on it come
 * from the base class.
 */
#include "py/termstructures/bma_swap_rate_helper.hpp"

#include <cstdint>
#include <utility>

#include "core/termstructures/yield/bma_swap_rate_helper.hpp"
#include "py/indexes/bma_index.hpp"
#include "py/indexes/ibor_index.hpp"
#include "py/quotes/simple_quote.hpp"
#include "py/time/calendar.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"

namespace orvane::py {

namespace bma_swap_rate_helper_binding {

constexpr const char* CLASS_DOC =
    R"(BMASwapRateHelper(quote, tenor, settlement_days, calendar, bma_period, bma_convention, bma_day_counter, bma_index, libor_index)
--

Bootstrap helper quoting the fair Ibor fraction of a municipal swap.

The swap's BMA leg forecasts off the curve being bootstrapped; its Ibor leg
forecasts off the Ibor index's own forwarding curve, which also discounts.
The swap is rebuilt whenever the evaluation date moves; a failed rebuild is
reported by implied_quote until a valid evaluation date restores it.

Create a helper quoting the municipal swap's fair Ibor fraction.

Args:
    quote (SimpleQuote): The quoted fair Ibor fraction.
    tenor (Period): The swap's length from its start.
    settlement_days (int): Business days from the evaluation date to the
        start.
    calendar (Calendar): The calendar of the start and of the maturity.
    bma_period (Period): The BMA leg's coupon period.
    bma_convention (BusinessDayConvention): The BMA schedule's roll.
    bma_day_counter (DayCounter): The BMA leg's day count.
    bma_index (BMAIndex): The index whose curve is bootstrapped.
    libor_index (IborIndex): The Ibor leg's index, on the same Settings.

Raises:
    OrvaneError: "BMA and Ibor indexes must share settings", "BMA
        settlement days outside supported range", "BMA periods must use
        calendar units", "BMA periods must be positive and within supported
        range", or the first date initialisation's error.)";

PyBMASwapRateHelper helper_new(QuoteArg quote, const PyPeriod& tenor, std::uint32_t settlement_days,
                               const PyCalendar& calendar, const PyPeriod& bma_period,
                               PyBusinessDayConvention bma_convention, const PyDayCounter& bma_day_counter,
                               const PyBMAIndex& bma_index, const PyIborIndex& libor_index) {
    // The member inner belongs to the base struct, so the object is default-constructed and then
    // filled. If the build throws, h is destroyed on the way out and Python never receives an
    // empty helper.
    PyBMASwapRateHelper h;
    // Building the helper also sets its first dates, and that calendar arithmetic can fail.
    // guarded_calendar() is called inside the lambda as well, so a failure there passes through
    // the same guard.
    h.inner = guarded_date_call([&] {
        // quote is a by-value parameter, so its handle can be moved out; the lambda must therefore
        // run at most once.
        return BMASwapRateHelper::make(std::move(quote.handle), tenor.inner, settlement_days,
                                       calendar.guarded_calendar(), bma_period.inner,
                                       business_day_convention_to_inner(bma_convention), bma_day_counter.inner,
                                       bma_index.inner, libor_index.inner);
    });
    return h;
}

}  // namespace bma_swap_rate_helper_binding

PyTypeObject* PyBMASwapRateHelper::create_type() {
    namespace b = bma_swap_rate_helper_binding;
    return ClassBuilder<PyBMASwapRateHelper>(b::CLASS_DOC).init<&b::helper_new>().create();
}

}  // namespace orvane::py
