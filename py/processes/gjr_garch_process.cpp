/*
 * Exposes to Python a two-component diffusion, spot and annual variance, that approximates a
 * GJR-GARCH model. The constructor turns the scheme name into an enum, packs the seven numbers
 * into one parameter struct, and hands both to the core process with the caller's curves and
 * quote. The getters read that struct back, while drift, diffusion and evolve convert Python lists
 * to core arrays, call the process and copy the result out. Units need care: the stored parameters
 * are daily, but the state passed in and out carries an annual variance. No path is stored, so a
 * caller feeds each evolve result into the next call.
 */
#include "py/processes/gjr_garch_process.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/math/array.hpp"
#include "core/math/matrix.hpp"
#include "core/processes/gjr_garch_parameters.hpp"
#include "py/processes/gjr_garch_scheme.hpp"
#include "py/quotes/simple_quote.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace gjr_garch_process_binding {

// ---- docstrings ------------------------------------------------------------------

constexpr const char* GJR_DOC =
    R"(GJRGARCHProcess(spot, risk_free, dividend, daily_variance, omega, alpha, beta, gamma, lambda_, days_per_year=252.0, scheme="FullTruncation")
--

GJR-GARCH diffusion approximation retaining live spot and yield curves.

The state is [spot, annual variance]; daily_variance and omega are in daily
units and the initial annual variance is daily_variance * days_per_year.
Under the truncation schemes the raw variance state can turn negative. This
is the continuous-time approximation, neither a daily GJR recursion nor a
pricing model: the GJR-GARCH model and engines price with it.

Build the process on the caller's quote and curves.

Args:
    spot (SimpleQuote): The spot quote, shared.
    risk_free (YieldTermStructure): The risk-free curve, shared.
    dividend (YieldTermStructure): The dividend-yield curve, shared.
    daily_variance (float): The initial daily variance.
    omega (float): The daily variance intercept.
    alpha (float): The squared-innovation coefficient.
    beta (float): The lagged-variance coefficient.
    gamma (float): The asymmetric-innovation coefficient.
    lambda_ (float): The innovation risk premium.
    days_per_year (float): The daily-to-annual conversion factor.
    scheme (str): "PartialTruncation", "FullTruncation" or "Reflection",
        exactly.

Raises:
    OrvaneError: "unsupported GJR-GARCH discretization", "GJR-GARCH
        parameters must be finite", "invalid GJR-GARCH parameter domain",
        "GJR-GARCH residual diffusion variance is not representable",
        "GJR-GARCH annual coefficients are not representable", "GJR-GARCH
        curves require non-null reference dates", "GJR-GARCH state requires
        positive finite spot and finite variance", "risk-free and dividend
        curves must share settings" when the two curves follow two Settings
        objects, or an error of the curves or the quote.)";

// To get the second component of the state, multiply by days_per_year: 0.0001 a day with 252 days
// is 0.0252 a year, a volatility of about 15.9%.
constexpr const char* DAILY_VARIANCE_DOC = R"(daily_variance($self)
--

Return the initial daily variance.

Returns:
    float: The stored daily variance, not the annualized state component.)";

constexpr const char* OMEGA_DOC = R"(omega($self)
--

Return the daily variance intercept.

Returns:
    float: omega as stored.)";

constexpr const char* ALPHA_DOC = R"(alpha($self)
--

Return the squared-innovation coefficient.

Returns:
    float: alpha as stored.)";

constexpr const char* BETA_DOC = R"(beta($self)
--

Return the lagged-variance coefficient.

Returns:
    float: beta as stored.)";

constexpr const char* GAMMA_DOC = R"(gamma($self)
--

Return the asymmetric-innovation coefficient.

Returns:
    float: gamma as stored.)";

constexpr const char* LAMBDA_DOC = R"(lambda_($self)
--

Return the innovation risk premium.

Returns:
    float: lambda as stored.)";

constexpr const char* DAYS_PER_YEAR_DOC = R"(days_per_year($self)
--

Return the daily-to-annual conversion factor.

Returns:
    float: days_per_year as stored.)";

// The three names are those the constructor accepts for scheme, so the result can be used to build
// another process with the same scheme.
constexpr const char* DISCRETIZATION_DOC = R"(discretization($self)
--

Return the name of the variance scheme.

Returns:
    str: "PartialTruncation", "FullTruncation" or "Reflection".)";

constexpr const char* INITIAL_VALUES_DOC = R"(initial_values($self)
--

Return the current spot and the initial annual variance.

Returns:
    list[float]: [spot, daily_variance * days_per_year], the spot read live.

Raises:
    OrvaneError: "GJR-GARCH state requires positive finite spot and finite
        variance", or the quote's error.)";

constexpr const char* TIME_DOC = R"(time($self, date)
--

Return the time of date measured by the risk-free curve.

Args:
    date (Date): The date.

Returns:
    float: The year fraction from the curve's reference date under its day
        counter.

Raises:
    OrvaneError: The curve's error.)";

// The first component belongs to the logarithm of the spot, although state holds the spot itself.
// A value of 0.03 over dt = 0.01 therefore scales the spot by exp(0.0003); adding 0.0003 to the
// spot would be wrong.
constexpr const char* DRIFT_DOC = R"(drift($self, t, state)
--

Return the drift of the log spot and of the annual variance.

Args:
    t (float): The time.
    state (Sequence[float]): [spot, annual variance].

Returns:
    list[float]: The two drift components.

Raises:
    OrvaneError: "GJR-GARCH requires two finite values", "GJR-GARCH state
        requires positive finite spot and finite variance", "GJR-GARCH
        forward rates must be finite", "GJR-GARCH drift overflow", or the
        curves' errors.)";

// Summing the products of two rows gives the covariance rate of their components. With rows [0.2,
// 0] and [-0.1, 0.3], for instance, it is 0.2 * -0.1 + 0 * 0.3 = -0.02.
constexpr const char* DIFFUSION_DOC = R"(diffusion($self, t, state)
--

Return the diffusion matrix, one row per state component.

Args:
    t (float): The time.
    state (Sequence[float]): [spot, annual variance].

Returns:
    list[list[float]]: The 2 x 2 diffusion matrix.

Raises:
    OrvaneError: "GJR-GARCH requires two finite values", "GJR-GARCH state
        requires positive finite spot and finite variance", "GJR-GARCH
        diffusion overflow", or the curves' errors.)";

// The draws are unscaled standard normals; dt is passed separately, so a caller must not multiply
// them by sqrt(dt) first.
constexpr const char* EVOLVE_DOC = R"(evolve($self, t0, state, dt, draws)
--

Return the state after one step under the process's scheme.

Args:
    t0 (float): The start time.
    state (Sequence[float]): [spot, annual variance] at t0.
    dt (float): The time step.
    draws (Sequence[float]): Two independent standard-normal draws.

Returns:
    list[float]: [spot, annual variance] at t0 + dt.

Raises:
    OrvaneError: "GJR-GARCH requires two finite values", "GJR-GARCH step
        must be finite and non-negative", "GJR-GARCH state requires positive
        finite spot and finite variance", "GJR-GARCH rates and shocks must be
        finite", "GJR-GARCH forward rates must be finite", or the curves'
        errors.)";

// ---- GJRGARCHProcess ---------------------------------------------------------------

PyGJRGARCHProcess gjr_new(QuoteArg spot, CurveArg risk_free, CurveArg dividend, double daily_variance, double omega,
                          double alpha, double beta, double gamma, double lambda, Opt<double> days_per_year,
                          Opt<std::string_view> scheme) {
    // the name is read before any number is checked
    const GjrGarchScheme discretization = parse_gjr_garch_scheme(scheme.value_or("FullTruncation"));
    // The struct is filled by position and its members are doubles, so two values in the wrong
    // order would still compile. The fallback 252.0 repeats the default in the docstring
    // signature; keep them equal.
    const GjrGarchParameters parameters{daily_variance, omega, alpha, beta, gamma, lambda,
                                        days_per_year.value_or(252.0)};
    // The core takes risk-free, dividend, spot, unlike the Python order, which starts with the
    // spot. The handles are moved because these by-value arguments are not needed afterwards.
    return {GjrGarchProcess::make(std::move(risk_free.handle), std::move(dividend.handle), std::move(spot.handle),
                                  parameters, discretization)};
}

// This getter and the six after it read one field each from the stored parameters, in the daily
// units they were given in, without annualizing.
double gjr_daily_variance(const PyGJRGARCHProcess& self) { return self.inner->parameters().daily_variance; }
double gjr_omega(const PyGJRGARCHProcess& self) { return self.inner->parameters().omega; }
double gjr_alpha(const PyGJRGARCHProcess& self) { return self.inner->parameters().alpha; }
double gjr_beta(const PyGJRGARCHProcess& self) { return self.inner->parameters().beta; }
double gjr_gamma(const PyGJRGARCHProcess& self) { return self.inner->parameters().gamma; }
// The C++ function can say lambda, but Python needs the name lambda_ from the docstring, as lambda
// is a reserved word there.
double gjr_lambda(const PyGJRGARCHProcess& self) { return self.inner->parameters().lambda; }
double gjr_days_per_year(const PyGJRGARCHProcess& self) { return self.inner->parameters().days_per_year; }

// Returns an owned string, because the name is assembled in a local buffer that ends with the
// call.
std::string gjr_discretization(const PyGJRGARCHProcess& self) {
    std::string name;
    // display writes the scheme's name into the string passed to it, which starts empty here.
    display(name, self.inner->scheme());
    return name;
}

std::vector<double> gjr_initial_values(const PyGJRGARCHProcess& self) {
    // Reads the process once and takes both components from that result, so a quote change cannot
    // fall between them. Index 0 is the live spot; index 1 is the annualized starting variance,
    // fixed by the parameters.
    const Array values = self.inner->initial_values();
    return {values[0], values[1]};
}

double gjr_time(const PyGJRGARCHProcess& self, Date date) {
    // The reference captures stay valid because the result is turned into a double before this
    // function returns.
    return guarded_date_call([&] { return self.inner->time(date); });
}

std::vector<double> gjr_drift(const PyGJRGARCHProcess& self, double t, std::vector<double> state) {
    // The list from Python is a by-value copy, so moving it into the Array leaves the caller's
    // list untouched. Its length is not tested here: the core rejects a state that is not two
    // finite values, before the fixed indexes below are read.
    const Array drift = self.inner->drift(t, Array(std::move(state)));
    return {drift[0], drift[1]};
}

std::vector<std::vector<double>> gjr_diffusion(const PyGJRGARCHProcess& self, double t, std::vector<double> state) {
    // Unlike drift and evolve, the core answers with a Matrix, which is unpacked by hand into
    // nested vectors below.
    const Matrix d = self.inner->diffusion(t, Array(std::move(state)));
    // Written row by row: the outer index is the state component, spot first and variance second,
    // so Python reads d[i][k] as d(i, k).
    return {{d(0, 0), d(0, 1)}, {d(1, 0), d(1, 1)}};
}

// Advances the state by one step and leaves the process unchanged, so repeated calls with the same
// arguments and an unchanged market give the same result.
std::vector<double> gjr_evolve(const PyGJRGARCHProcess& self, double t0, std::vector<double> state, double dt,
                               std::vector<double> draws) {
    // state and draws have the same type and stand on either side of dt; swapping them would
    // compile and treat the draws as a spot and a variance.
    const Array next = self.inner->evolve(t0, Array(std::move(state)), dt, Array(std::move(draws)));
    // The variance returned may be negative under the truncation schemes. Pass it on to the next
    // step as it is: flooring it outside would change the scheme, and taking its square root
    // directly could yield NaN.
    return {next[0], next[1]};
}

}  // namespace gjr_garch_process_binding

PyTypeObject* PyGJRGARCHProcess::create_type() {
    namespace b = gjr_garch_process_binding;
    // Registration pairs each function with its docstring, and the constructor's keyword names and
    // order come from the signature in GJR_DOC. A parameter added to gjr_new must be added there
    // at the same position.
    return ClassBuilder<PyGJRGARCHProcess>(b::GJR_DOC)
        .init<&b::gjr_new>()
        .method<&b::gjr_daily_variance>(b::DAILY_VARIANCE_DOC)
        .method<&b::gjr_omega>(b::OMEGA_DOC)
        .method<&b::gjr_alpha>(b::ALPHA_DOC)
        .method<&b::gjr_beta>(b::BETA_DOC)
        .method<&b::gjr_gamma>(b::GAMMA_DOC)
        .method<&b::gjr_lambda>(b::LAMBDA_DOC)
        .method<&b::gjr_days_per_year>(b::DAYS_PER_YEAR_DOC)
        .method<&b::gjr_discretization>(b::DISCRETIZATION_DOC)
        .method<&b::gjr_initial_values>(b::INITIAL_VALUES_DOC)
        .method<&b::gjr_time>(b::TIME_DOC)
        .method<&b::gjr_drift>(b::DRIFT_DOC)
        .method<&b::gjr_diffusion>(b::DIFFUSION_DOC)
        .method<&b::gjr_evolve>(b::EVOLVE_DOC)
        .create();
}

}  // namespace orvane::py
