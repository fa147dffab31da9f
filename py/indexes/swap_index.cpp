/*
 * Exposes an index of vanilla swap rates to Python, built in one of two ways: discounting on the
 * IBOR index's own forwarding curve, or on a separate curve. Both factories unwrap the Python
 * arguments to core values, let the core build the index and keep only the shared pointer to it.
 * The getters and fixing then read through that pointer, and fixing alone runs under the date
 * guard, since it has a swap to assemble and dates to roll.
 */
#include "py/indexes/swap_index.hpp"

#include <cstdint>
#include <string>
#include <utility>

#include "py/indexes/currency.hpp"
#include "py/indexes/ibor_index.hpp"
#include "py/settings.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/calendar.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"

namespace orvane::py {

namespace swap_index_binding {

// The signature lists its ten parameters in the order swap_index_new takes them. The two must be
// changed together, or the documented call no longer fits the function.
constexpr const char* CLASS_DOC =
    R"(SwapIndex(family_name, tenor, settlement_days, currency, calendar, fixed_leg_tenor, fixed_leg_convention, fixed_leg_day_counter, ibor_index, settings)
--

An index whose fixing is the fair rate of a vanilla swap.

The swap is assembled on the fly from the index tenor, the forecasting IBOR
index and the fixed-leg conventions, off the value date the fixing date
implies. The swaption volatility cubes read the at-the-money forward off two
of these.

Build a swap index forecasting and discounting off one curve.

Both legs use the IBOR index's forwarding curve; the index registers with
that index, so a relinked curve notifies its observers.

Args:
    family_name (str): The family the fixings are stored under.
    tenor (Period): The tenor of the underlying swap.
    settlement_days (int): The business days between the fixing date and
        the swap's start.
    currency (Currency): Read back only by currency().
    calendar (Calendar): The calendar the swap's dates roll on.
    fixed_leg_tenor (Period): The fixed leg's payment tenor.
    fixed_leg_convention (BusinessDayConvention): The fixed leg's roll.
    fixed_leg_day_counter (DayCounter): The fixed leg's day count.
    ibor_index (IborIndex): The index forecasting the floating leg, whose
        forwarding curve also discounts.
    settings (Settings): The explicit settings supplying the evaluation date
        and the stored fixings; it must be the very object ibor_index was
        built with, whose fixings the underlying swaps read.

Raises:
    OrvaneError: "swap index and ibor index must share settings" when
        ibor_index was built on another Settings object, even an equal
        one.)";

// There is no $self in this signature because the function is registered as a static method. Args
// covers just discount, the one parameter the constructor lacks; the rest mean what they mean
// there.
constexpr const char* WITH_EXOGENOUS_DOC =
    R"(with_exogenous_discount(family_name, tenor, settlement_days, currency, calendar, fixed_leg_tenor, fixed_leg_convention, fixed_leg_day_counter, ibor_index, discount, settings)
--

Build a swap index discounting off a separate curve.

The floating leg is still forecast off the IBOR index's forwarding curve,
but both legs are discounted on discount; the index registers with both.

Args:
    discount (YieldTermStructure): The discounting curve.

Returns:
    SwapIndex: The new index.

Raises:
    OrvaneError: "swap index and ibor index must share settings" when
        ibor_index was built on another Settings object; "swap index and
        discount curve must share settings" when discount follows another
        Settings object than settings.)";

constexpr const char* FIXING_DOC = R"(fixing($self, fixing_date, forecast_todays_fixing=False)
--

Return the underlying swap's fair rate for fixing_date.

Args:
    fixing_date (Date): A business day of the index calendar.
    forecast_todays_fixing (bool): Whether a fixing dated today is forecast
        rather than read from the history.

Returns:
    float: The fixing.

Raises:
    OrvaneError: If the forwarding handle is empty, the evaluation date is
        unset, or the fixing date is invalid.)";

constexpr const char* CURRENCY_DOC = R"(currency($self)
--

Return the index currency.

Returns:
    Currency: A copy of the currency given at construction.)";

constexpr const char* FIXED_LEG_TENOR_DOC = R"(fixed_leg_tenor($self)
--

Return the fixed leg's payment tenor.

Returns:
    Period: The fixed-leg tenor.)";

constexpr const char* EXOGENOUS_DOC = R"(exogenous_discount($self)
--

Return whether the index discounts off a separate curve.

Returns:
    bool: True exactly for an index built by with_exogenous_discount.)";

// The two tenors share a type, so swapping them still compiles. For a ten-year swap with yearly
// fixed payments, tenor is 10Y and fixed_leg_tenor 1Y; exchanged, they would ask for a one-year
// swap paying every ten years.
PySwapIndex swap_index_new(std::string family_name, const PyPeriod& tenor, std::uint32_t settlement_days,
                           const PyCurrency& currency, const PyCalendar& calendar, const PyPeriod& fixed_leg_tenor,
                           PyBusinessDayConvention fixed_leg_convention, const PyDayCounter& fixed_leg_day_counter,
                           const PyIborIndex& ibor_index, const PySettings& settings) {
    // Settings are not compared here: the mismatch error quoted in the docstring comes out of the
    // core call. It concerns object identity, which is why settings.inner is handed on as it is
    // and not rebuilt from its values.
    return PySwapIndex{SwapIndex::make(std::move(family_name), tenor.inner, settlement_days, currency.inner,
                                       calendar.guarded_calendar(), fixed_leg_tenor.inner,
                                       business_day_convention_to_inner(fixed_leg_convention),
                                       fixed_leg_day_counter.inner, ibor_index.inner, settings.inner)};
}

// Takes a CurveArg where the overnight constructors take an OptionalCurveArg, because an index of
// this kind has no meaning without its discount curve. The curve goes just before settings, both
// in the Python signature and in the core call. Forecasting still uses the curve inside
// ibor_index.
PySwapIndex with_exogenous_discount(std::string family_name, const PyPeriod& tenor, std::uint32_t settlement_days,
                                    const PyCurrency& currency, const PyCalendar& calendar,
                                    const PyPeriod& fixed_leg_tenor, PyBusinessDayConvention fixed_leg_convention,
                                    const PyDayCounter& fixed_leg_day_counter, const PyIborIndex& ibor_index,
                                    CurveArg discount, const PySettings& settings) {
    return PySwapIndex{SwapIndex::with_exogenous_discount(
        std::move(family_name), tenor.inner, settlement_days, currency.inner, calendar.guarded_calendar(),
        fixed_leg_tenor.inner, business_day_convention_to_inner(fixed_leg_convention), fixed_leg_day_counter.inner,
        ibor_index.inner, std::move(discount.handle), settings.inner)};
}

// An omitted flag becomes false, so today's fixing is read from the history unless the caller asks
// for a forecast. The guard covers the whole call, so a fatal stop while the swap's dates are
// rolled reaches Python as an OrvaneError.
double fixing(const PySwapIndex& self, Date fixing_date, Opt<bool> forecast_todays_fixing) {
    return guarded_date_call([&] { return self.inner->fixing(fixing_date, forecast_todays_fixing.value_or(false)); });
}

// Wraps the core's value in a new Python object. This and the two getters below return what was
// settled at construction and do no date work, so they go without the guard.
PyCurrency currency(const PySwapIndex& self) { return PyCurrency{self.inner->currency()}; }
PyPeriod fixed_leg_tenor(const PySwapIndex& self) { return PyPeriod{self.inner->fixed_leg_tenor()}; }
bool exogenous_discount(const PySwapIndex& self) { return self.inner->exogenous_discount(); }

}  // namespace swap_index_binding

PyTypeObject* PySwapIndex::create_type() {
    namespace b = swap_index_binding;
    // Functions are passed by address as template arguments, so a name such as fixing must not be
    // overloaded inside the binding namespace. The namespace also keeps it apart from the fixing
    // of other index bindings.
    return ClassBuilder<PySwapIndex>(b::CLASS_DOC)
        .init<&b::swap_index_new>()
        .static_method<&b::with_exogenous_discount>(b::WITH_EXOGENOUS_DOC)
        .method<&b::fixing>(b::FIXING_DOC)
        .method<&b::currency>(b::CURRENCY_DOC)
        .method<&b::fixed_leg_tenor>(b::FIXED_LEG_TENOR_DOC)
        .method<&b::exogenous_discount>(b::EXOGENOUS_DOC)
        .create();
}

}  // namespace orvane::py
