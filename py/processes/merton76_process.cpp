/*
 * Exposes a jump-diffusion process whose seven inputs stay the caller's live objects. Construction
 * passes their handles to the core process; after that the accessors read through the shared
 * process, so a quote changed from Python shows up in the next call. Construction and the time
 * query run inside guarded_date_call, while the plain quote reads do not.
 */
#include "py/processes/merton76_process.hpp"

#include <utility>

#include "core/error.hpp"

#include "py/quotes/simple_quote.hpp"
#include "py/termstructures/black_vol.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace merton76_process_binding {

// The signature puts risk_free before dividend, and process_new must take its parameters in that
// order even though the core factory wants them the other way round.
constexpr const char* CLASS_DOC =
    R"(Merton76Process(spot, risk_free, dividend, volatility, jump_intensity, log_mean_jump, log_jump_volatility)
--

Merton's lognormal-jump model retaining observable market and jump inputs.

The process supports European pricing by the jump-diffusion engine. Generic
drift, diffusion and path generation are unavailable, because a Gaussian
step cannot represent jumps. All seven inputs are the caller's objects,
shared: a later change of any of them is seen by the next query and by every
engine built on the process. The inputs are checked once, when it is built.

Args:
    spot (SimpleQuote): The spot quote.
    risk_free (YieldTermStructure): The risk-free curve.
    dividend (YieldTermStructure): The dividend-yield curve.
    volatility (BlackVolTermStructure): The diffusion's Black volatility.
    jump_intensity (SimpleQuote): The Poisson jump intensity.
    log_mean_jump (SimpleQuote): The mean of the logarithmic jump size.
    log_jump_volatility (SimpleQuote): The standard deviation of the
        logarithmic jump size.

Raises:
    OrvaneError: "Merton76 spot must be finite and positive", an error of
        the curves, "Black volatility must be finite and non-negative",
        "jump intensity must be finite and non-negative", "log-jump mean
        must be finite", "log-jump volatility must be finite and
        non-negative" or "jump compensation is not representable", the
        first that applies, or an error of a quote; "risk-free and dividend
        curves must share settings" when the two curves follow two Settings
        objects.)";

constexpr const char* SPOT_DOC = R"(spot($self)
--

Return the current spot.

Returns:
    float: The spot quote's value.

Raises:
    OrvaneError: "Merton76 spot must be finite and positive" when it is
        not, or the quote's error.)";

constexpr const char* JUMP_INTENSITY_DOC = R"(jump_intensity($self)
--

Return the current jump intensity, unchecked.

Returns:
    float: The jump-intensity quote's value.

Raises:
    OrvaneError: The quote's error.)";

constexpr const char* LOG_MEAN_JUMP_DOC = R"(log_mean_jump($self)
--

Return the current mean of the logarithmic jump, unchecked.

Returns:
    float: The log-mean-jump quote's value.

Raises:
    OrvaneError: The quote's error.)";

constexpr const char* LOG_JUMP_VOLATILITY_DOC = R"(log_jump_volatility($self)
--

Return the current standard deviation of the logarithmic jump, unchecked.

Returns:
    float: The log-jump-volatility quote's value.

Raises:
    OrvaneError: The quote's error.)";

constexpr const char* TIME_DOC = R"(time($self, date)
--

Return the time of date from the risk-free curve's reference date.

Args:
    date (Date): The date.

Returns:
    float: The year fraction under the risk-free curve's day counter.

Raises:
    OrvaneError: "Merton76 time requires a non-null date", or an error of
        the risk-free curve.)";

// The quotes and curves arrive by value in argument wrappers, so their handles can be moved on.
// The volatility arrives as a reference to the Python object itself.
PyMerton76Process process_new(QuoteArg spot, CurveArg risk_free, CurveArg dividend,
                              Ref<PyBlackVolTermStructure> volatility, QuoteArg jump_intensity,
                              QuoteArg log_mean_jump, QuoteArg log_jump_volatility) {
    // the core takes the dividend curve before the risk-free one
    return {guarded_date_call([&] {
        // Both curve arguments have the same wrapper type, so swapping them would compile and
        // reverse the rate difference: 0.05 risk-free and 0.02 dividend would act as -0.03 instead
        // of 0.03. The volatility handle is passed without a move because it belongs to the
        // caller's object, which must keep it.
        return Merton76Process::make(std::move(spot.handle), std::move(dividend.handle),
                                     std::move(risk_free.handle), volatility->handle,
                                     std::move(jump_intensity.handle), std::move(log_mean_jump.handle),
                                     std::move(log_jump_volatility.handle));
    })};
}

// Asks the core for x0() instead of reading the quote directly as the three jump accessors do;
// SPOT_DOC promises a finite and positive value, and theirs promise no check.
double spot(const PyMerton76Process& self) { return self.inner->x0(); }
// The link is followed at each call and nothing is cached here: after set_value(0.3) on the
// caller's quote, the next call returns 0.3. A value that construction would refuse, such as a
// later -1.0, is returned as it stands.
double jump_intensity(const PyMerton76Process& self) { return self.inner->jump_intensity().current_link()->value(); }
double log_mean_jump(const PyMerton76Process& self) { return self.inner->log_mean_jump().current_link()->value(); }
double log_jump_volatility(const PyMerton76Process& self) {
    return self.inner->log_jump_volatility().current_link()->value();
}
double time(const PyMerton76Process& self, Date date) {
    // the curve would measure the null date as a date in 1899, a plausible
    // looking negative time: refused instead
    ORV_REQUIRE(!date.is_null(), "Merton76 time requires a non-null date");
    // The null test has already run, so the curve is asked about real dates only. A date before
    // the risk-free curve's reference date is not refused here.
    return guarded_date_call([&] { return self.inner->time(date); });
}

}  // namespace merton76_process_binding

PyTypeObject* PyMerton76Process::create_type() {
    namespace b = merton76_process_binding;
    // The three jump accessors have the same type, so the compiler cannot tell if their docstrings
    // are exchanged.
    return ClassBuilder<PyMerton76Process>(b::CLASS_DOC)
        .init<&b::process_new>()
        .method<&b::spot>(b::SPOT_DOC)
        .method<&b::jump_intensity>(b::JUMP_INTENSITY_DOC)
        .method<&b::log_mean_jump>(b::LOG_MEAN_JUMP_DOC)
        .method<&b::log_jump_volatility>(b::LOG_JUMP_VOLATILITY_DOC)
        .method<&b::time>(b::TIME_DOC)
        .create();
}

}  // namespace orvane::py
