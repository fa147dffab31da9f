/*
 * Exposes a flat year-on-year optionlet volatility to Python through a thin wrapper that holds one
 * shared pointer to the core surface and no values of its own. Two factories build it, one from a
 * plain number and one from a live quote, and both turn the Python argument wrappers into core
 * types first. Queries then go through that pointer, so an answer reflects the state of the core
 * surface at call time. Those that work with dates run inside guarded_date_call, while those that
 * read construction settings do not. create_type joins the functions and their docstrings into the
 * Python class.
 */
#include "py/termstructures/constant_yoy_optionlet_volatility.hpp"

#include <cstdint>

#include "py/quotes/simple_quote.hpp"
#include "py/settings.hpp"
#include "py/time/calendar.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace constant_yoy_optionlet_volatility_binding {

// The signature line, the two dashes and the blank line after them follow CPython's text-signature
// layout, from which inspect.signature() and help() read the parameters. The eleven names stand in
// the order of volatility_new's parameters, so an argument added or moved there has to be added or
// moved here too.
constexpr const char* CLASS_DOC =
    R"(ConstantYoYOptionletVolatility(volatility, settlement_days, calendar, business_day_convention, day_counter, observation_lag, frequency, index_is_interpolated, min_strike, max_strike, settings)
--

One year-on-year optionlet volatility for every strike and every date.

The reference date is the evaluation date of settings advanced by
settlement_days business days on calendar, so that date must be set before
the surface is queried. Variances run from the base date: the reference
date moved back by observation_lag and, unless index_is_interpolated, onto
the first day of its inflation period under frequency. Nothing is validated:
an inverted or non-finite strike domain, or a negative volatility, is
accepted as given. Use with_quote for a volatility that can move.

Args:
    volatility (float): The volatility, held in a private quote.
    settlement_days (int): Business days from the evaluation date to the
        reference date.
    calendar (Calendar): The calendar the reference date rolls on.
    business_day_convention (BusinessDayConvention): The surface's roll.
    day_counter (DayCounter): The day count of variance times.
    observation_lag (Period): The surface's own observation lag.
    frequency (Frequency): The frequency of the observed index.
    index_is_interpolated (bool): Whether the observed index interpolates
        between fixings.
    min_strike (float): The lowest strike answered (inclusive).
    max_strike (float): The highest strike answered (inclusive).
    settings (Settings): The evaluation date the reference date follows.)";

// The signature has no $self because a static method receives no instance. It lists the same
// eleven names as CLASS_DOC; the first one is a SimpleQuote here and a float there.
constexpr const char* WITH_QUOTE_DOC =
    R"(with_quote(volatility, settlement_days, calendar, business_day_convention, day_counter, observation_lag, frequency, index_is_interpolated, min_strike, max_strike, settings)
--

Build the surface on a live quote: a later set_value moves every query.

The surface observes the quote, so engines, pricers and instruments built
on it are told of the change and revalue on their next query.

Args:
    volatility (SimpleQuote): The quote giving the volatility.
    settlement_days (int): Business days from the evaluation date to the
        reference date.
    calendar (Calendar): The calendar the reference date rolls on.
    business_day_convention (BusinessDayConvention): The surface's roll.
    day_counter (DayCounter): The day count of variance times.
    observation_lag (Period): The surface's own observation lag.
    frequency (Frequency): The frequency of the observed index.
    index_is_interpolated (bool): Whether the observed index interpolates
        between fixings.
    min_strike (float): The lowest strike answered (inclusive).
    max_strike (float): The highest strike answered (inclusive).
    settings (Settings): The evaluation date the reference date follows.

Returns:
    ConstantYoYOptionletVolatility: The surface on that quote.)";

// $self marks the receiver in CPython's signature text. inspect drops it for a method looked up on
// an instance, so callers see base_date() without arguments.
constexpr const char* BASE_DATE_DOC = R"(base_date($self)
--

Return the date total variances are measured from.

Returns:
    Date: The reference date less the surface's observation lag, on the
        first day of its inflation period unless the index is interpolated.

Raises:
    OrvaneError: If no evaluation date is set.)";

constexpr const char* FREQUENCY_DOC = R"(frequency($self)
--

Return the frequency of the observed index.

Returns:
    Frequency: The member given at construction.)";

constexpr const char* OBSERVATION_LAG_DOC = R"(observation_lag($self)
--

Return the surface's own observation lag.

Returns:
    Period: A new Period equal to the lag.)";

constexpr const char* INDEX_IS_INTERPOLATED_DOC = R"(index_is_interpolated($self)
--

Return whether the observed index interpolates between fixings.

Returns:
    bool: The flag given at construction.)";

constexpr const char* VOLATILITY_DOC = R"(volatility($self, date, strike, obs_lag)
--

Return the volatility of the optionlet fixing at date, struck at strike.

The date is moved back by obs_lag (and onto the first day of its inflation
period unless the index is interpolated) before it is checked; pass
observation_lag() to observe with the surface's own lag.

Args:
    date (Date): The optionlet's fixing date.
    strike (float): The strike.
    obs_lag (Period): The lag the date is observed with.

Returns:
    float: The quote's current value.

Raises:
    OrvaneError: If no evaluation date is set, the observed date is before
        the base date, the strike is outside [min_strike, max_strike] (a NaN
        strike always is), the lag leaves the date range, or the quote has
        no value.)";

// With a volatility of 0.2 and a year fraction of 1.5, the described result is 0.04 times 1.5, or
// 0.06. The time ends at the observed date and not at date itself, so a longer obs_lag gives a
// smaller variance.
constexpr const char* TOTAL_VARIANCE_DOC = R"(total_variance($self, date, strike, obs_lag)
--

Return the volatility squared times the time from the base date.

The time is the day counter's year fraction from base_date() to the
observed date; the checks are those of volatility().

Args:
    date (Date): The optionlet's fixing date.
    strike (float): The strike.
    obs_lag (Period): The lag the date is observed with.

Returns:
    float: The total variance.

Raises:
    OrvaneError: As volatility() does.)";

// The core takes its arguments in another order than Python does: volatility comes first here but
// seventh in make, directly before min_strike and max_strike. Those three are all doubles, so a
// mix-up would still compile: with 0.2, -0.05 and 0.5, exchanging the first two would give a
// volatility of -0.05 and a lowest strike of 0.2.
PyConstantYoYOptionletVolatility volatility_new(double volatility, std::uint32_t settlement_days,
                                                const PyCalendar& calendar,
                                                PyBusinessDayConvention business_day_convention,
                                                const PyDayCounter& day_counter, const PyPeriod& observation_lag,
                                                PyFrequency frequency, bool index_is_interpolated, double min_strike,
                                                double max_strike, const PySettings& settings) {
    // The guarded calendar: the reference date rolls on it at every query.
    return PyConstantYoYOptionletVolatility{ConstantYoYOptionletVolatility::make(
        settlement_days, calendar.guarded_calendar(), business_day_convention_to_inner(business_day_convention),
        day_counter.inner, observation_lag.inner, frequency_to_inner(frequency), volatility, min_strike, max_strike,
        index_is_interpolated, settings.inner)};
}

// Passes the quote's handle instead of a number, so the surface keeps reading the caller's quote.
// The core's with_quote takes the strike bounds before the frequency, whereas make takes them
// after it, so the argument list of one factory cannot be copied to the other.
PyConstantYoYOptionletVolatility with_quote(QuoteArg volatility, std::uint32_t settlement_days,
                                            const PyCalendar& calendar,
                                            PyBusinessDayConvention business_day_convention,
                                            const PyDayCounter& day_counter, const PyPeriod& observation_lag,
                                            PyFrequency frequency, bool index_is_interpolated, double min_strike,
                                            double max_strike, const PySettings& settings) {
    // The braces fill inner, the wrapper's only non-static data member. The calendar is the
    // guarded one, as in volatility_new, because this surface also rolls its reference date on
    // later queries.
    return PyConstantYoYOptionletVolatility{ConstantYoYOptionletVolatility::with_quote(
        volatility.handle, settlement_days, calendar.guarded_calendar(),
        business_day_convention_to_inner(business_day_convention), day_counter.inner, observation_lag.inner,
        min_strike, max_strike, frequency_to_inner(frequency), index_is_interpolated, settings.inner)};
}

// Queries roll the reference date and move dates back by lags: a date
// leaving the supported range is an OrvaneError, never a fault.
Date base_date(const PyConstantYoYOptionletVolatility& self) {
    // The wrapper caches no date, so two calls can differ once the evaluation date has moved.
    return guarded_date_call([&] { return self.inner->base_date(); });
}

// Reads the setting through surface_base(), as the next two accessors do, and converts the core
// enum back to the Python one, the reverse of the step made in the factories.
PyFrequency frequency(const PyConstantYoYOptionletVolatility& self) {
    return frequency_from_inner(self.inner->surface_base().frequency());
}

// Wraps the lag in a new PyPeriod that can be handed straight back as obs_lag to volatility() or
// total_variance().
PyPeriod observation_lag(const PyConstantYoYOptionletVolatility& self) {
    return PyPeriod{self.inner->surface_base().observation_lag()};
}

// A caller who wants to reproduce the base date by hand needs this flag together with the lag and
// the frequency.
bool index_is_interpolated(const PyConstantYoYOptionletVolatility& self) {
    return self.inner->surface_base().index_is_interpolated();
}

// obs_lag has no default: the caller chooses it on each call, and the surface's own lag is used
// only if it is passed in. The core takes the lag before the strike, so the last two arguments
// change places on the way.
double volatility(const PyConstantYoYOptionletVolatility& self, Date date, double strike, const PyPeriod& obs_lag) {
    return guarded_date_call([&] { return self.inner->volatility(date, obs_lag.inner, strike); });
}

double total_variance(const PyConstantYoYOptionletVolatility& self, Date date, double strike,
                      const PyPeriod& obs_lag) {
    // Asks the core for the variance instead of squaring what volatility() returns, because the
    // time factor depends on the base date and the day counter, which the core surface holds. The
    // lag and strike change places as in volatility().
    return guarded_date_call([&] { return self.inner->total_variance(date, obs_lag.inner, strike); });
}

}  // namespace constant_yoy_optionlet_volatility_binding

// volatility_new becomes the constructor and with_quote a static method called on the class. Each
// function is named as a template argument, so its name has to stay unique in the binding
// namespace: an overload would make the address ambiguous.
PyTypeObject* PyConstantYoYOptionletVolatility::create_type() {
    namespace b = constant_yoy_optionlet_volatility_binding;
    return ClassBuilder<PyConstantYoYOptionletVolatility>(b::CLASS_DOC)
        .init<&b::volatility_new>()
        .static_method<&b::with_quote>(b::WITH_QUOTE_DOC)
        .method<&b::base_date>(b::BASE_DATE_DOC)
        .method<&b::frequency>(b::FREQUENCY_DOC)
        .method<&b::observation_lag>(b::OBSERVATION_LAG_DOC)
        .method<&b::index_is_interpolated>(b::INDEX_IS_INTERPOLATED_DOC)
        .method<&b::volatility>(b::VOLATILITY_DOC)
        .method<&b::total_variance>(b::TOTAL_VARIANCE_DOC)
        .create();
}

}  // namespace orvane::py
