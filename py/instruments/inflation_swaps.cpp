/*
 * Exposes two inflation swaps to Python, one with a single exchange at maturity and one with two
 * legs of coupons. Each wrapper holds a core swap in inner, and the shared templates work on
 * either type through that member: an engine is installed, calculate() brings the cached results
 * up to date, and the accessors read them. Values that rest on an engine therefore need set_engine
 * or price first. Building and valuing go through valued(), which reports a fatal date stop as an
 * error. The two swaps read Payer and Receiver in opposite ways.
 */
#include "py/instruments/inflation_swaps.hpp"

#include <optional>
#include <utility>

#include "py/indexes/inflation_index.hpp"
#include "py/instruments/fixed_vs_floating_swap.hpp"
#include "py/instruments/vanilla_swap.hpp"
#include "py/pricingengines/discounting_swap_engine.hpp"
#include "py/settings.hpp"
#include "py/time/calendar.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/time/schedule.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace inflation_swaps_binding {

// With a nominal of 1,000,000, K of 0.02 and T of 5, the fixed flow is 1,000,000 * (1.02^5 - 1),
// about 104,081. K must stay above -1 because 1 + K is raised to a power that need not be whole.
constexpr const char* ZERO_COUPON_DOC =
    R"(ZeroCouponInflationSwap(swap_type, nominal, start_date, maturity, fixed_calendar, fixed_convention, day_counter, fixed_rate, inflation_index, observation_lag, observation_interpolation, inflation_calendar, inflation_convention, settings)
--

One fixed flow against one inflation-indexed flow, both exchanged at maturity.

The fixed flow is nominal * ((1 + K)^T - 1), T the day counter's year
fraction from start_date to the raw maturity; the indexed flow is the
index's growth from start_date less the lag to maturity less the lag. The
swap type names the inflation leg: a Payer pays inflation and receives
fixed, a Receiver the reverse (the opposite reading from
YearOnYearInflationSwap). It is priced lazily by the DiscountingSwapEngine
given to set_engine or price; fair_rate() needs no engine.

Args:
    swap_type (SwapType): Payer pays inflation, Receiver receives it.
    nominal (float): The notional both flows are quoted on.
    start_date (Date): The inception the index ratio is measured from.
    maturity (Date): The raw maturity, before any adjustment.
    fixed_calendar (Calendar): The calendar the fixed payment rolls on.
    fixed_convention (BusinessDayConvention): The fixed payment roll.
    day_counter (DayCounter): The day count of the fixed amount.
    fixed_rate (float): The fixed rate K.
    inflation_index (ZeroInflationIndex): The index observed, through its
        own curve handle.
    observation_lag (Period): How far back the fixings are observed.
    observation_interpolation (CpiInterpolationType): Flat or Linear.
    inflation_calendar (Calendar | None): The calendar the inflation payment
        rolls on; None takes fixed_calendar.
    inflation_convention (BusinessDayConvention | None): The inflation
        payment roll; None takes fixed_convention.
    settings (Settings): The evaluation date; it must be the very object
        inflation_index was built on, whose stored fixings the index reads.

Raises:
    OrvaneError: If inflation_index was built on another Settings object
        ("swap and index must share settings"), if the nominal or the fixed
        rate is not finite, if the fixed rate is not above -1, or if the
        observation lag is too short for the index's availability lag.)";

// By this reading a Payer with a fixed_rate of 0.03 pays 3% on leg 0 and receives the index rate
// plus spread on leg 1, while the same SwapType value given to the zero-coupon swap makes it
// receive fixed. Text copied from one docstring to the other has to be turned round.
constexpr const char* YEAR_ON_YEAR_DOC =
    R"(YearOnYearInflationSwap(swap_type, nominal, fixed_schedule, fixed_rate, fixed_day_count, yoy_schedule, yoy_index, observation_lag, interpolation, spread, yoy_day_count, payment_calendar, payment_convention, settings)
--

A fixed leg against a leg of year-on-year inflation coupons.

Leg 0 pays fixed_rate, simply compounded over fixed_day_count, on the fixed
schedule; leg 1 pays each period's year-on-year rate plus spread on the
year-on-year schedule. The swap type names the fixed leg: a Payer pays fixed
and receives inflation, a Receiver the reverse (the opposite reading from
ZeroCouponInflationSwap). It is priced lazily by the DiscountingSwapEngine
given to set_engine or price.

Args:
    swap_type (SwapType): Payer pays fixed, Receiver receives it.
    nominal (float): The notional of both legs.
    fixed_schedule (Schedule): The fixed leg's schedule; its calendar rolls
        the fixed payments.
    fixed_rate (float): The fixed coupon rate.
    fixed_day_count (DayCounter): The fixed leg's day count.
    yoy_schedule (Schedule): The year-on-year leg's schedule.
    yoy_index (YoYInflationIndex): The index observed, through its own curve
        handle.
    observation_lag (Period): How far back each coupon's fixing is observed.
    interpolation (CpiInterpolationType): Flat or Linear.
    spread (float): Added to every year-on-year rate.
    yoy_day_count (DayCounter): The year-on-year leg's day count.
    payment_calendar (Calendar): The calendar the year-on-year coupons pay on.
    payment_convention (BusinessDayConvention): The payment roll of both
        legs.
    settings (Settings): The evaluation date; it must be the very object
        yoy_index was built on, whose stored fixings the index reads.

Raises:
    OrvaneError: If yoy_index was built on another Settings object ("swap
        and index must share settings"), or if a leg cannot be built, for
        instance from a schedule that spans no period.)";

// What an engine on another Settings does: set_engine and price say it alike.
#define ORV_INFLATION_SWAP_ENGINE_SETTINGS_DOC \
    "No check is made that the engine and the swap use the same Settings\n" \
    "object, and the engine never reads its evaluation date: the flows still to\n" \
    "come are those after the curve's reference date, and the inflation\n" \
    "coupons fix on their index's Settings. On a curve that follows no\n" \
    "Settings, an engine on another Settings object therefore prices as one on\n" \
    "the swap's own; a curve that follows the engine's (one over helpers\n" \
    "pricing on it) moves the price with that evaluation date, with no error\n" \
    "raised.\n"

// Raw strings and the macro's ordinary literals stand side by side, so the compiler joins them
// into one docstring. The macro is undefined after PRICE_DOC, so further text that uses it has to
// come before that point.
constexpr const char* SET_ENGINE_DOC = R"(set_engine($self, engine)
--

Install a pricing engine, replacing any earlier one, and mark the swap stale.

)" ORV_INFLATION_SWAP_ENGINE_SETTINGS_DOC R"(
Args:
    engine (DiscountingSwapEngine): The engine; it is shared, not copied.)";

constexpr const char* PRICE_DOC = R"(price($self, engine)
--

Install engine as set_engine does and return the swap's NPV.

)" ORV_INFLATION_SWAP_ENGINE_SETTINGS_DOC R"(
Args:
    engine (DiscountingSwapEngine): The engine; it is shared, not copied.

Returns:
    float: The net present value.

Raises:
    OrvaneError: If the valuation fails.)";
#undef ORV_INFLATION_SWAP_ENGINE_SETTINGS_DOC

constexpr const char* NPV_DOC = R"(npv($self)
--

Return the net present value, calculating if needed.

Returns:
    float: The NPV.

Raises:
    OrvaneError: If no engine is installed or the valuation fails.)";

constexpr const char* CALCULATE_DOC = R"(calculate($self)
--

Run the valuation if the cached results are stale.

Raises:
    OrvaneError: If no engine is installed or the valuation fails.)";

constexpr const char* IS_CALCULATED_DOC = R"(is_calculated($self)
--

Return whether the cached results are valid.

Returns:
    bool: True when the next priced accessor reads the cache.)";

constexpr const char* RESULTS_DOC = R"(results($self)
--

Return a frozen snapshot of the valuation, calculating if needed.

Returns:
    Results: The NPV, error estimate, valuation date and additional results.

Raises:
    OrvaneError: If no engine is installed or the valuation fails.)";

constexpr const char* FIXED_LEG_NPV_DOC = R"(fixed_leg_npv($self)
--

Return the NPV of the fixed leg (leg 0), calculating if needed.

Returns:
    float: The leg's NPV, signed by whether the swap pays it.

Raises:
    OrvaneError: If no engine is installed, the valuation fails or the
        engine gave no value for the leg.)";

constexpr const char* INFLATION_LEG_NPV_DOC = R"(inflation_leg_npv($self)
--

Return the NPV of the inflation leg (leg 1), calculating if needed.

Returns:
    float: The leg's NPV, signed by whether the swap pays it.

Raises:
    OrvaneError: If no engine is installed, the valuation fails or the
        engine gave no value for the leg.)";

constexpr const char* YOY_LEG_NPV_DOC = R"(yoy_leg_npv($self)
--

Return the NPV of the year-on-year leg (leg 1), calculating if needed.

Returns:
    float: The leg's NPV, signed by whether the swap pays it.

Raises:
    OrvaneError: If no engine is installed, the valuation fails or the
        engine gave no value for the leg.)";

// A lagged index growth R of 1.21 over a T of 2 years gives 1.21^0.5 - 1 = 0.10. The first line
// gives the Python name fair_rate, while the bound function is zero_fair_rate.
constexpr const char* ZERO_FAIR_RATE_DOC = R"(fair_rate($self)
--

Return the fixed rate that prices the swap at zero, without any engine.

With R the index's lagged fixing at the maturity over its lagged fixing at
the start and T the fixed leg's year fraction, it is R^(1/T) - 1.

Returns:
    float: The fair fixed rate.

Raises:
    OrvaneError: If the index cannot give either fixing.)";

// For a nominal of 1,000,000, K of 0.02, T of 2 and d of 0.9 on a received fixed leg, 1.0201^2 -
// 1.02^2 is 0.00020401, which gives 183.61. The basis point is added inside the compounding, so
// the result depends on K as well as on T.
constexpr const char* FIXED_LEG_BPS_DOC = R"(fixed_leg_bps($self)
--

Return the fixed leg's value of one basis point on the fixed rate.

It is s * d * nominal * ((1 + K + 0.0001)^T - (1 + K)^T), d the fixed leg's
end discount factor from the engine and s -1 when the swap pays the fixed
leg, +1 when it receives it.

Returns:
    float: The basis-point value.

Raises:
    OrvaneError: If no engine is installed or the valuation fails.)";

constexpr const char* OBS_DATE_DOC = R"(obs_date($self)
--

Return the date the maturity fixing is observed at.

It is the maturity less the observation lag, not moved to the first day of
its inflation period.

Returns:
    Date: The observation date.)";

constexpr const char* INFLATION_FIXING_DATE_DOC = R"(inflation_fixing_date($self)
--

Return the date the maturity fixing is observed at, as obs_date() does.

Returns:
    Date: The maturity less the observation lag.)";

constexpr const char* MATURITY_DATE_DOC = R"(maturity_date($self)
--

Return the raw maturity given to the constructor.

Returns:
    Date: The maturity, before any adjustment.)";

// A Payer at 0.03 with an NPV of -2000 and a fixed-leg BPS of -400 gets 0.03 - (-2000 * 0.0001 /
// -400) = 0.0295: paying less brings the swap back to zero. The division needs a BPS other than
// zero, which a leg with no live coupon cannot give.
constexpr const char* YOY_FAIR_RATE_DOC = R"(fair_rate($self)
--

Return the fixed rate that prices the swap at zero, calculating if needed.

Returns:
    float: fixed_rate - NPV * 0.0001 / (the fixed leg's BPS).

Raises:
    OrvaneError: If no engine is installed, the valuation fails, or the value
        is not available (an expired swap, a fixed leg with no live coupon).)";

// For the same Payer, with a spread of 0.001, an NPV of -2000 and a year-on-year BPS of 400, the
// result is 0.001 + 0.0005 = 0.0015: receiving more makes up the loss.
constexpr const char* FAIR_SPREAD_DOC = R"(fair_spread($self)
--

Return the spread that prices the swap at zero, calculating if needed.

Returns:
    float: spread - NPV * 0.0001 / (the year-on-year leg's BPS).

Raises:
    OrvaneError: If no engine is installed, the valuation fails, or the value
        is not available (an expired swap, a year-on-year leg with no live
        coupon).)";

constexpr const char* FIXED_RATE_DOC = R"(fixed_rate($self)
--

Return the fixed rate given at construction.

Returns:
    float: The fixed rate.)";

constexpr const char* SPREAD_DOC = R"(spread($self)
--

Return the spread given at construction.

Returns:
    float: The spread.)";

// ---- shared by both swaps ----------------------------------------------------

// Valuing rolls dates (fixings, payment dates): a fatal stop there is an
// OrvaneError, never a fault.
template <class F>
decltype(auto) valued(F&& f) {
    // decltype(auto) hands back just what guarded_date_call returns, so one helper serves lambdas
    // that return a double, a core object or nothing at all.
    return guarded_date_call(std::forward<F>(f));
}

template <class P>
void set_engine(P& self, const PyDiscountingSwapEngine& engine) {
    // Nothing is valued at this point; the next priced accessor does that. The Settings of engine
    // and swap are not compared.
    self.inner->set_pricing_engine(engine.engine);
}
template <class P>
double npv(P& self) {
    // Calculation and read sit in one guarded call. calculate() reuses results that are still
    // valid, so repeated calls do not run the engine again.
    return valued([&] {
        self.inner->calculate();
        return self.inner->npv();
    });
}
template <class P>
double price(P& self, const PyDiscountingSwapEngine& engine) {
    // The engine is installed before valuing and is not put back afterwards: later npv() calls
    // keep using it, even when this valuation throws.
    self.inner->set_pricing_engine(engine.engine);
    return npv(self);
}
template <class P>
void calculate(P& self) {
    valued([&] { self.inner->calculate(); });
}
template <class P>
bool is_calculated(const P& self) {
    // Only asks about the cache, so it is called without the guard and does not start a valuation.
    return self.inner->is_calculated();
}
template <class P>
PyObject* results(P& self) {
    // The snapshot below copies stored results, so they must be brought up to date first; without
    // this line a swap not yet valued would have nothing current to show.
    valued([&] { self.inner->calculate(); });
    return results_snapshot(self.inner->stored_results());
}
template <class P>
double fixed_leg_npv(P& self) {
    // There is no separate calculate() here: the core accessor values the swap if needed, which is
    // why it has to run inside the guard.
    return valued([&] { return self.inner->fixed_leg_npv(); });
}

// ---- ZeroCouponInflationSwap -------------------------------------------------

PyZeroCouponInflationSwap zero_coupon_new(PySwapType swap_type, double nominal, Date start_date, Date maturity,
                                          const PyCalendar& fixed_calendar, PyBusinessDayConvention fixed_convention,
                                          const PyDayCounter& day_counter, double fixed_rate,
                                          const PyZeroInflationIndex& inflation_index, const PyPeriod& observation_lag,
                                          PyCpiInterpolationType observation_interpolation,
                                          std::optional<Ref<PyCalendar>> inflation_calendar,
                                          std::optional<PyBusinessDayConvention> inflation_convention,
                                          const PySettings& settings) {
    // None stays an empty optional and is passed on as such, and the core then takes the fixed
    // flow's calendar or convention. The two fall back separately, so a caller can give a calendar
    // and still inherit the roll.
    std::optional<Calendar> calendar;
    if (inflation_calendar) calendar = (*inflation_calendar)->guarded_calendar();
    std::optional<BusinessDayConvention> convention;
    if (inflation_convention) convention = business_day_convention_to_inner(*inflation_convention);
    // The argument conversions inside the lambda run under the guard too. calendar can be moved
    // because nothing reads it after this call.
    return PyZeroCouponInflationSwap{valued([&] {
        // swap_type is passed on unchanged here and in year_on_year_new; the opposite meaning of
        // Payer lies in the core types, not in a flip made by this binding.
        return ZeroCouponInflationSwap::make(
            swap_type_to_inner(swap_type), nominal, start_date, maturity, fixed_calendar.guarded_calendar(),
            business_day_convention_to_inner(fixed_convention), day_counter.inner, fixed_rate, inflation_index.inner,
            observation_lag.inner, cpi_interpolation_to_inner(observation_interpolation), std::move(calendar),
            convention, settings.inner);
    })};
}

double zero_fair_rate(const PyZeroCouponInflationSwap& self) {
    // The ratio of index fixings needs no engine, but finding those fixings works with dates, so
    // the guard stays.
    return valued([&] { return self.inner->fair_rate(); });
}
double inflation_leg_npv(PyZeroCouponInflationSwap& self) {
    return valued([&] { return self.inner->inflation_leg_npv(); });
}
double fixed_leg_bps(PyZeroCouponInflationSwap& self) {
    // Depends on the engine's end discount factor, so unlike fair_rate on this swap it can start a
    // valuation.
    return valued([&] { return self.inner->fixed_leg_bps(); });
}
Date obs_date(const PyZeroCouponInflationSwap& self) { return self.inner->observation_date(); }
// Returns the same core date as obs_date. The docstring promises that the two agree, so a change
// to one has to be made in both.
Date inflation_fixing_date(const PyZeroCouponInflationSwap& self) { return self.inner->observation_date(); }
Date maturity_date(const PyZeroCouponInflationSwap& self) { return self.inner->maturity_date(); }

// ---- YearOnYearInflationSwap -------------------------------------------------

PyYearOnYearInflationSwap year_on_year_new(PySwapType swap_type, double nominal, const PySchedule& fixed_schedule,
                                           double fixed_rate, const PyDayCounter& fixed_day_count,
                                           const PySchedule& yoy_schedule, const PyYoYInflationIndex& yoy_index,
                                           const PyPeriod& observation_lag, PyCpiInterpolationType interpolation,
                                           double spread, const PyDayCounter& yoy_day_count,
                                           const PyCalendar& payment_calendar,
                                           PyBusinessDayConvention payment_convention, const PySettings& settings) {
    return PyYearOnYearInflationSwap{valued([&] {
        // payment_calendar serves the year-on-year leg alone, as the fixed leg rolls its payments
        // on the calendar inside fixed_schedule. payment_convention, in contrast, applies to both
        // legs.
        return YearOnYearInflationSwap::make(
            swap_type_to_inner(swap_type), nominal, fixed_schedule.inner(), fixed_rate, fixed_day_count.inner,
            yoy_schedule.inner(), yoy_index.inner, observation_lag.inner, cpi_interpolation_to_inner(interpolation),
            spread, yoy_day_count.inner, payment_calendar.guarded_calendar(),
            business_day_convention_to_inner(payment_convention), settings.inner);
    })};
}

double yoy_fair_rate(PyYearOnYearInflationSwap& self) {
    // Rests on the NPV and so may run the engine, which is why it takes a non-const wrapper and is
    // bound with exclusive access, unlike the zero-coupon fair rate.
    return valued([&] { return self.inner->fair_rate(); });
}
double fair_spread(PyYearOnYearInflationSwap& self) {
    return valued([&] { return self.inner->fair_spread(); });
}
double yoy_leg_npv(PyYearOnYearInflationSwap& self) {
    return valued([&] { return self.inner->yoy_leg_npv(); });
}
// Gives back the contract rate, not the fair one, and needs no engine or valuation.
double fixed_rate(const PyYearOnYearInflationSwap& self) { return self.inner->fixed_rate(); }
double spread(const PyYearOnYearInflationSwap& self) { return self.inner->spread(); }

// Adds the seven methods both swaps share and returns the same builder, so the caller can go on
// chaining onto its own local object. P must have an inner that offers the calls the templates
// make. The builder's type depends on P, which is why its member templates are called with the
// template keyword.
template <class P>
ClassBuilder<P>& with_valuation(ClassBuilder<P>& builder) {
    return builder.template method<&set_engine<P>, Borrow::Exclusive>(SET_ENGINE_DOC)
        .template method<&price<P>, Borrow::Exclusive>(PRICE_DOC)
        .template method<&npv<P>, Borrow::Exclusive>(NPV_DOC)
        .template method<&calculate<P>, Borrow::Exclusive>(CALCULATE_DOC)
        .template method<&is_calculated<P>>(IS_CALCULATED_DOC)
        .template method<&results<P>, Borrow::Exclusive>(RESULTS_DOC)
        .template method<&fixed_leg_npv<P>, Borrow::Exclusive>(FIXED_LEG_NPV_DOC);
}

}  // namespace inflation_swaps_binding

PyTypeObject* PyZeroCouponInflationSwap::create_type() {
    namespace b = inflation_swaps_binding;
    using P = PyZeroCouponInflationSwap;
    ClassBuilder<P> builder(b::ZERO_COUPON_DOC);
    builder.init<&b::zero_coupon_new>();
    // The fair rate and the date accessors keep the default borrow because they take a const
    // wrapper and need no engine. The two figures that rest on engine results ask for exclusive
    // access.
    b::with_valuation(builder)
        .method<&b::zero_fair_rate>(b::ZERO_FAIR_RATE_DOC)
        .method<&b::inflation_leg_npv, Borrow::Exclusive>(b::INFLATION_LEG_NPV_DOC)
        .method<&b::fixed_leg_bps, Borrow::Exclusive>(b::FIXED_LEG_BPS_DOC)
        .method<&b::obs_date>(b::OBS_DATE_DOC)
        .method<&b::inflation_fixing_date>(b::INFLATION_FIXING_DATE_DOC)
        .method<&b::maturity_date>(b::MATURITY_DATE_DOC);
    return builder.create();
}

PyTypeObject* PyYearOnYearInflationSwap::create_type() {
    namespace b = inflation_swaps_binding;
    using P = PyYearOnYearInflationSwap;
    ClassBuilder<P> builder(b::YEAR_ON_YEAR_DOC);
    builder.init<&b::year_on_year_new>();
    // The first three figures may each run the engine and so are exclusive; fixed_rate and spread
    // only read terms set at construction.
    b::with_valuation(builder)
        .method<&b::yoy_fair_rate, Borrow::Exclusive>(b::YOY_FAIR_RATE_DOC)
        .method<&b::fair_spread, Borrow::Exclusive>(b::FAIR_SPREAD_DOC)
        .method<&b::yoy_leg_npv, Borrow::Exclusive>(b::YOY_LEG_NPV_DOC)
        .method<&b::fixed_rate>(b::FIXED_RATE_DOC)
        .method<&b::spread>(b::SPREAD_DOC);
    return builder.create();
}

}  // namespace orvane::py
