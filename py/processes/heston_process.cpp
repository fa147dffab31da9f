/*
 * Builds a square-root stochastic-variance process for Python out of plain numbers. The
 * constructor function wraps the spot in a quote of its own and the two rates in flat curves, then
 * moves all three into the core process together with the variance parameters. The binding keeps
 * no other hold on those market inputs, and the accessors just read, so Python has no way to alter
 * the process once it is built. The class builder at the end joins the constructor, the accessors
 * and their docstrings into the Python type.
 */
#include "py/processes/heston_process.hpp"

#include <utility>

#include "core/patterns/handle.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/compounding.hpp"
#include "core/time/frequency.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace heston_process_binding {

// ---- docstrings ------------------------------------------------------------------

constexpr const char* HESTON_DOC =
    R"(HestonProcess(risk_free_rate, dividend_yield, spot, v0, kappa, theta, sigma, rho, reference_date, day_counter)
--

The square-root stochastic-variance process.

dS = (r - q) S dt + sqrt(v) S dW1 and dv = kappa (theta - v) dt +
sigma sqrt(v) dW2 with d<W1, W2> = rho dt, on a private spot quote and two
flat continuously compounded curves fixed at reference_date. Paths use the
martingale-corrected quadratic-exponential scheme. Nothing can change after
construction.

Build the process from plain numbers.

Nothing is checked: a negative v0 or a rho outside [-1, 1] is stored as
given.

Args:
    risk_free_rate (float): The flat risk-free rate.
    dividend_yield (float): The flat dividend yield.
    spot (float): The spot value.
    v0 (float): The initial variance.
    kappa (float): The mean-reversion speed.
    theta (float): The long-run variance.
    sigma (float): The volatility of variance.
    rho (float): The spot/variance correlation.
    reference_date (Date): The fixed reference date of both curves.
    day_counter (DayCounter): The day counter of both curves.)";

// The opening line and the -- under it have CPython's text-signature form, from which
// inspect.signature can read the parameters; $self stands for the bound object.
constexpr const char* V0_DOC = R"(v0($self)
--

Return the initial variance.

Returns:
    float: v0 as stored.)";

constexpr const char* KAPPA_DOC = R"(kappa($self)
--

Return the mean-reversion speed.

Returns:
    float: kappa as stored.)";

constexpr const char* THETA_DOC = R"(theta($self)
--

Return the long-run variance.

Returns:
    float: theta as stored.)";

constexpr const char* SIGMA_DOC = R"(sigma($self)
--

Return the volatility of variance.

Returns:
    float: sigma as stored.)";

constexpr const char* RHO_DOC = R"(rho($self)
--

Return the spot/variance correlation.

Returns:
    float: rho as stored.)";

// ---- HestonProcess -----------------------------------------------------------------

Handle<YieldTermStructure> flat_curve(Date reference_date, double rate, const DayCounter& day_counter) {
    // With continuous compounding the discount factor is exp(-rate * t), so a rate of 0.05 gives
    // about 0.9512 at t = 1. The Annual frequency plays no part in that formula.
    return Handle<YieldTermStructure>(
        FlatForward::with_rate(reference_date, rate, day_counter, Compounding::Continuous, Frequency::Annual));
}

// Eight doubles stand in a row, so a swapped pair would still compile; their order has to match
// the signature line of HESTON_DOC. None is checked here: a rho of 1.5 goes on to the core as
// given.
PyHestonProcess heston_new(double risk_free_rate, double dividend_yield, double spot, double v0, double kappa,
                           double theta, double sigma, double rho, Date reference_date,
                           const PyDayCounter& day_counter) {
    // Both curves get the same reference date and day counter, so a date means the same time on
    // each and r - q is taken on one time scale.
    Handle<YieldTermStructure> risk_free = flat_curve(reference_date, risk_free_rate, day_counter.inner);
    Handle<YieldTermStructure> dividend = flat_curve(reference_date, dividend_yield, day_counter.inner);
    // The quote is created here and not handed to Python, so no set_value call can reach it.
    Handle<Quote> s0(std::make_shared<SimpleQuote>(spot));
    return {HestonProcess::make(std::move(risk_free), std::move(dividend), std::move(s0), v0, kappa, theta, sigma,
                                rho)};
}

double heston_v0(const PyHestonProcess& self) { return self.inner->v0(); }
double heston_kappa(const PyHestonProcess& self) { return self.inner->kappa(); }
double heston_theta(const PyHestonProcess& self) { return self.inner->theta(); }
double heston_sigma(const PyHestonProcess& self) { return self.inner->sigma(); }
double heston_rho(const PyHestonProcess& self) { return self.inner->rho(); }

}  // namespace heston_process_binding

PyTypeObject* PyHestonProcess::create_type() {
    namespace b = heston_process_binding;
    // The accessors share one function type, so a docstring paired with the wrong one would
    // compile and mislead help().
    return ClassBuilder<PyHestonProcess>(b::HESTON_DOC)
        .init<&b::heston_new>()
        .method<&b::heston_v0>(b::V0_DOC)
        .method<&b::heston_kappa>(b::KAPPA_DOC)
        .method<&b::heston_theta>(b::THETA_DOC)
        .method<&b::heston_sigma>(b::SIGMA_DOC)
        .method<&b::heston_rho>(b::RHO_DOC)
        .create();
}

}  // namespace orvane::py
