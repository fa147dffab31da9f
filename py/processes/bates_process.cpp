/*
 * Exposes to Python a Heston process with lognormal jumps, built on a quote and two curves that
 * the caller keeps. The constructor moves the handles into one core process, which the Python
 * object then holds and reads for each query. The five Heston parameters sit in an inner Heston
 * process, while the three jump parameters are read from the Bates process directly. Spot and time
 * are computed at the call, so their answers follow the quote and the risk-free curve; the
 * parameter getters return what was given at construction.
 */
#include "py/processes/bates_process.hpp"

#include <utility>
#include <vector>

#include "py/quotes/simple_quote.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace bates_process_binding {

// ---- docstrings ------------------------------------------------------------------

constexpr const char* BATES_DOC =
    R"(BatesProcess(spot, risk_free, dividend, v0, kappa, theta, sigma, rho, lambda_, nu, delta)
--

Heston variance with independent constant-intensity lognormal jumps.

It retains the live spot quote and yield curves for analytic pricing, not
path generation: later changes of the quote or the curves are seen by the
process and by every model and engine built on it. The parameters are
checked once, when it is built.

Build the process on the caller's quote and curves.

Args:
    spot (SimpleQuote): The spot quote, shared.
    risk_free (YieldTermStructure): The risk-free curve, shared.
    dividend (YieldTermStructure): The dividend-yield curve, shared.
    v0 (float): The initial variance.
    kappa (float): The mean-reversion speed.
    theta (float): The long-run variance.
    sigma (float): The volatility of variance.
    rho (float): The spot/variance correlation.
    lambda_ (float): The jump intensity.
    nu (float): The mean of the logarithmic jump size.
    delta (float): The standard deviation of the logarithmic jump size.

Raises:
    OrvaneError: "Bates parameters must be finite", "Bates theta, kappa,
        sigma and v0 must be positive", "Bates rho must lie in [-1, 1]",
        "Bates delta and lambda must be non-negative", "Bates jump
        compensation is not representable", "Bates curves require non-null
        reference dates", "Bates spot must be finite and positive",
        "risk-free and dividend curves must share settings" when the two
        curves follow two Settings objects, or an error of the curves or the
        quote.)";

// The Python method name is given by the first line of the docstring; the C++ function behind it
// carries a bates_ prefix that Python does not see.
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

// The trailing underscore is needed because lambda is a reserved word in Python, where
// obj.lambda() would be a syntax error.
constexpr const char* LAMBDA_DOC = R"(lambda_($self)
--

Return the jump intensity.

Returns:
    float: lambda as stored.)";

constexpr const char* NU_DOC = R"(nu($self)
--

Return the mean of the logarithmic jump size.

Returns:
    float: nu as stored.)";

constexpr const char* DELTA_DOC = R"(delta($self)
--

Return the standard deviation of the logarithmic jump size.

Returns:
    float: delta as stored.)";

constexpr const char* SPOT_DOC = R"(spot($self)
--

Return the current value of the spot quote.

Returns:
    float: The spot, read live.

Raises:
    OrvaneError: "Bates spot must be finite and positive", or the quote's
        error.)";

constexpr const char* INITIAL_VALUES_DOC = R"(initial_values($self)
--

Return the current spot and the initial variance.

Returns:
    list[float]: [spot, v0], the spot read live.

Raises:
    OrvaneError: "Bates spot must be finite and positive", or the quote's
        error.)";

// Time is measured on the risk-free curve alone. With an Actual/365 Fixed day counter, a date 73
// days after the curve's reference date gives 73 / 365 = 0.2.
constexpr const char* TIME_DOC = R"(time($self, date)
--

Return the time of date measured by the risk-free curve.

Args:
    date (Date): The date.

Returns:
    float: The year fraction from the curve's reference date under its day
        counter.

Raises:
    OrvaneError: "Bates time requires a non-null date", "Bates risk-free
        curve requires a non-null reference date", or the curve's error.)";

// ---- BatesProcess ------------------------------------------------------------------

PyBatesProcess bates_new(QuoteArg spot, CurveArg risk_free, CurveArg dividend, double v0, double kappa, double theta,
                         double sigma, double rho, double lambda, double nu, double delta) {
    // The core order is risk-free, dividend, spot, while Python passes the spot first. The two
    // curves have the same type, so the compiler would not notice a swap; the Black-Scholes core
    // process takes them the other way round, so do not copy the order from there. The handles are
    // by-value arguments not used again, hence the moves.
    return {BatesProcess::make(std::move(risk_free.handle), std::move(dividend.handle), std::move(spot.handle), v0,
                               kappa, theta, sigma, rho, lambda, nu, delta)};
}

// This getter and the next four go through heston(), the part of the process that owns the
// variance dynamics and the spot/variance correlation.
double bates_v0(const PyBatesProcess& self) { return self.inner->heston()->v0(); }
double bates_kappa(const PyBatesProcess& self) { return self.inner->heston()->kappa(); }
double bates_theta(const PyBatesProcess& self) { return self.inner->heston()->theta(); }
double bates_sigma(const PyBatesProcess& self) { return self.inner->heston()->sigma(); }
double bates_rho(const PyBatesProcess& self) { return self.inner->heston()->rho(); }
// From here the getters read the Bates process itself: the jump parameters are not part of the
// inner Heston process.
double bates_lambda(const PyBatesProcess& self) { return self.inner->lambda(); }
double bates_nu(const PyBatesProcess& self) { return self.inner->nu(); }
double bates_delta(const PyBatesProcess& self) { return self.inner->delta(); }

std::vector<double> bates_initial_values(const PyBatesProcess& self) {
    // One call supplies both components, so the pair comes from a single reading of the quote. The
    // core Array is then copied into a vector: index 0 is the spot, index 1 is v0.
    const Array values = self.inner->initial_values();
    return {values[0], values[1]};
}

// Takes the spot from initial_values() instead of reading the quote, so a spot that is zero,
// negative or not finite fails with the same error as in bates_initial_values.
double bates_spot(const PyBatesProcess& self) { return self.inner->initial_values()[0]; }

double bates_time(const PyBatesProcess& self, Date date) {
    // The lambda captures by reference, which holds because its result is needed as a double
    // before this function returns.
    return guarded_date_call([&] { return self.inner->time(date); });
}

}  // namespace bates_process_binding

PyTypeObject* PyBatesProcess::create_type() {
    namespace b = bates_process_binding;
    // Each method is registered with a function and its docstring side by side. Getters share one
    // C++ signature, so a function paired with the wrong docstring would still compile.
    return ClassBuilder<PyBatesProcess>(b::BATES_DOC)
        .init<&b::bates_new>()
        .method<&b::bates_v0>(b::V0_DOC)
        .method<&b::bates_kappa>(b::KAPPA_DOC)
        .method<&b::bates_theta>(b::THETA_DOC)
        .method<&b::bates_sigma>(b::SIGMA_DOC)
        .method<&b::bates_rho>(b::RHO_DOC)
        .method<&b::bates_lambda>(b::LAMBDA_DOC)
        .method<&b::bates_nu>(b::NU_DOC)
        .method<&b::bates_delta>(b::DELTA_DOC)
        .method<&b::bates_spot>(b::SPOT_DOC)
        .method<&b::bates_initial_values>(b::INITIAL_VALUES_DOC)
        .method<&b::bates_time>(b::TIME_DOC)
        .create();
}

}  // namespace orvane::py
