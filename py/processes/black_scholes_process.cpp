/*
 * Wraps a generalized Black-Scholes process for Python, built in one of two ways. From plain
 * numbers, the constructor makes a private quote, two flat curves and a constant volatility around
 * one reference date and day counter. From curve objects, from_curves takes over the caller's
 * handles, so later market changes reach the process, though the spot is still a private fixed
 * number. Both ways end in the same core make, so the two rate getters work alike on either kind,
 * through the shared helper zero_rate.
 */
#include "py/processes/black_scholes_process.hpp"

#include <utility>

#include "core/patterns/handle.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/volatility/black_constant_vol.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/compounding.hpp"
#include "core/time/frequency.hpp"
#include "py/termstructures/black_vol.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace black_scholes_process_binding {

// The text before the second summary describes the class, the text after it the constructor, since
// Python shows one docstring for both.
constexpr const char* CLASS_DOC =
    R"(BlackScholesProcess(spot, risk_free_rate, dividend_yield, volatility, reference_date, day_counter)
--

A generalized Black-Scholes process, built from scalars or curve objects.

Built from numbers, the process owns a private spot quote, two flat
continuously compounded curves fixed at reference_date and a constant Black
volatility: none of them can change afterwards. Built with from_curves it
follows the caller's curves and volatility. Engines and options that take
the process share it; they never copy it.

Build the process from plain numbers.

Nothing is checked: zero, negative and non-finite inputs are stored as
given.

Args:
    spot (float): The spot value.
    risk_free_rate (float): The flat continuously compounded risk-free rate.
    dividend_yield (float): The flat continuously compounded dividend yield.
    volatility (float): The constant Black volatility.
    reference_date (Date): The fixed reference date of the curves and the
        volatility.
    day_counter (DayCounter): The day counter of both curves and the
        volatility.)";

// The spot is a number here as well, so a process built this way follows its curves and volatility
// but needs rebuilding when the spot moves.
constexpr const char* FROM_CURVES_DOC = R"(from_curves(spot, risk_free, dividend, vol)
--

Build the process on the caller's curves and volatility.

The curves and the volatility are shared, so later changes to them are seen
by the process and by every engine built on it. Only the curves' Settings
are checked: the curves may differ in reference date, day counter or
calendar, and one curve may serve as both.

Args:
    spot (float): The spot value, held in a private quote.
    risk_free (YieldTermStructure): The risk-free curve.
    dividend (YieldTermStructure): The dividend-yield curve.
    vol (BlackVolTermStructure): The Black volatility.

Returns:
    BlackScholesProcess: The new process.

Raises:
    OrvaneError: "risk-free and dividend curves must share settings" when
        the two curves follow two Settings objects (curves over helpers
        priced on them, or moving with their evaluation dates).)";

constexpr const char* RISK_FREE_RATE_DOC = R"(risk_free_rate($self)
--

Return the risk-free curve's continuously compounded zero rate at its reference date.

Returns:
    float: The rate measured over the first 1e-4 years.

Raises:
    OrvaneError: If the curve cannot answer.)";

constexpr const char* DIVIDEND_YIELD_DOC = R"(dividend_yield($self)
--

Return the dividend curve's continuously compounded zero rate at its reference date.

Returns:
    float: The rate measured over the first 1e-4 years.

Raises:
    OrvaneError: If the curve cannot answer.)";

// The process's own spot quote: nothing outside can set it.
Handle<Quote> private_spot(double spot) { return Handle<Quote>(std::make_shared<SimpleQuote>(spot)); }

// Builds one flat curve for either rate. A rate of 0.05 gives a discount factor of exp(-0.05 * 2)
// = 0.9048 at two years.
Handle<YieldTermStructure> flat_curve(Date reference_date, double rate, const DayCounter& day_counter) {
    // Continuous compounding has no compounding periods, so Frequency::Annual merely fills the
    // parameter and does not alter the discount factors.
    return Handle<YieldTermStructure>(
        FlatForward::with_rate(reference_date, rate, day_counter, Compounding::Continuous, Frequency::Annual));
}

PyBlackScholesProcess process_new(double spot, double risk_free_rate, double dividend_yield, double volatility,
                                  Date reference_date, const PyDayCounter& day_counter) {
    // The quote is created inside this call and its handle is moved into the process, so Python
    // code gets no object through which to set it.
    Handle<Quote> x0 = private_spot(spot);
    // The two curves are separate objects with the same reference date and day counter, so their
    // times agree, which from_curves does not demand of the caller's curves.
    Handle<YieldTermStructure> risk_free = flat_curve(reference_date, risk_free_rate, day_counter.inner);
    Handle<YieldTermStructure> dividend = flat_curve(reference_date, dividend_yield, day_counter.inner);
    // The volatility uses the same reference date and day counter as the curves, so variance and
    // discounting run on the same clock.
    Handle<BlackVolTermStructure> vol(
        BlackConstantVol::make(reference_date, std::nullopt, volatility, day_counter.inner));
    // the core takes the dividend curve before the risk-free one
    return {GeneralizedBlackScholesProcess::make(std::move(x0), std::move(dividend), std::move(risk_free),
                                                 std::move(vol))};
}

// The curve arguments are taken by value and their handles moved on. The volatility handle is left
// in place, since it belongs to the Python object the caller still holds.
PyBlackScholesProcess from_curves(double spot, CurveArg risk_free, CurveArg dividend,
                                  Ref<PyBlackVolTermStructure> vol) {
    // the core takes the dividend curve before the risk-free one
    return {GeneralizedBlackScholesProcess::make(private_spot(spot), std::move(dividend.handle),
                                                 std::move(risk_free.handle), vol->handle)};
}

// Shared by the two rate getters. current_link() is read at each call, so a process on live curves
// reports their present state.
double zero_rate(const Handle<YieldTermStructure>& curve) {
    return guarded_date_call([&] {
        // Asks for the rate at time zero, where -ln(1) / 0 has no value, so the curve measures it
        // over a short first interval. With a flat 0.05 and 1e-4 years, the discount factor is
        // exp(-0.000005), and -ln of it over 1e-4 gives back 0.05.
        return curve.current_link()->zero_rate(0.0, Compounding::Continuous, Frequency::Annual, true).rate();
    });
}

// For a process built from numbers, this returns the constructor's rate up to rounding, as it is
// recomputed from the curve and not stored.
double risk_free_rate(const PyBlackScholesProcess& self) { return zero_rate(self.inner->risk_free_rate()); }
double dividend_yield(const PyBlackScholesProcess& self) { return zero_rate(self.inner->dividend_yield()); }

}  // namespace black_scholes_process_binding

PyTypeObject* PyBlackScholesProcess::create_type() {
    namespace b = black_scholes_process_binding;
    // The constructor and from_curves return the same wrapper type, so the methods below serve
    // both kinds of process.
    return ClassBuilder<PyBlackScholesProcess>(b::CLASS_DOC)
        .init<&b::process_new>()
        .static_method<&b::from_curves>(b::FROM_CURVES_DOC)
        .method<&b::risk_free_rate>(b::RISK_FREE_RATE_DOC)
        .method<&b::dividend_yield>(b::DIVIDEND_YIELD_DOC)
        .create();
}

}  // namespace orvane::py
