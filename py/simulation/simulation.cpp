// gaussian_draws, simulate_gbm and simulate_heston.
#include "py/simulation/simulation.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/methods/montecarlo/gbm_paths.hpp"
#include "core/methods/montecarlo/heston_paths.hpp"
#include "core/methods/montecarlo/simulation_kernel.hpp"
#include "py/simulation/output_budget.hpp"
#include "py/toolkit/toolkit.hpp"
#include "support/format.hpp"

namespace nb = nanobind;

namespace orvane::py {

namespace simulation_binding {

// Shared by the three entries at the end, which places their functions at the package root.
constexpr const char* MODULE = "orvane";

// The upper bound is written out as a number here, whereas the code compares with
// DEFAULT_MAX_OUTPUT_VALUES. A change of that constant has to be carried into this text.
constexpr const char* GAUSSIAN_DRAWS_DOC = R"(gaussian_draws(count, seed)
--

Return `count` seeded standard normal draws as a float64 array of shape (count,).

Value i is the inverse cumulative normal of the i-th MT19937 uniform of the
stream seeded with `seed`; equal seeds give identical arrays. `count` lies in
0..16777216; seed 0 is refused.

Raises:
    OrvaneError: "invalid draw count" for a count outside 0..16777216,
        raised from a ValueError naming the count and the range; "seed must
        be nonzero", located, for seed 0.)";

constexpr const char* SIMULATE_GBM_DOC =
    R"(simulate_gbm(initial, drift, volatility, horizon, steps, paths, seed, correlation=None, terminal_only=False, max_output_values=0)
--

Simulate correlated geometric Brownian motion paths with exact lognormal steps.

`initial`, `drift` and `volatility` hold one entry per asset (1 to 1024
assets): the starting values, the annualized arithmetic drifts mu (a step of
length dt multiplies a value by exp((mu - volatility**2 / 2) dt + volatility
sqrt(dt) z), so the expected value grows as exp(mu t)) and the annualized
volatilities. `horizon` is the time the paths span, in years, cut into
`steps` equal steps. `correlation` is the row-major assets-by-assets matrix
of the draws, None for the identity. Returns a float64 array of shape (paths, steps + 1, assets), row 0
the initial values, or (paths, assets) with `terminal_only`. Draws are
consumed path by path, step by step, asset by asset. `max_output_values`
bounds the result size (0 for DEFAULT_MAX_OUTPUT_VALUES).)";

constexpr const char* SIMULATE_HESTON_DOC =
    R"(simulate_heston(spot, variance, risk_free_rate, dividend_yield, kappa, theta, sigma, rho, horizon, steps, paths, seed, scheme="qem", terminal_only=False, max_output_values=0)
--

Simulate Heston spot and variance paths on flat rates.

`scheme` is "qe" (quadratic-exponential) or "qem" (quadratic-exponential
martingale). Returns a float64 array of shape (paths, steps + 1, 2), each row
[spot, variance], or (paths, 2) with `terminal_only`. Each step consumes the
spot factor's normal, then the variance factor's. `max_output_values` bounds
the result size (0 for DEFAULT_MAX_OUTPUT_VALUES).)";

// There is no budget argument: the default budget serves as a fixed cap on the count. The seed is
// passed on untested, and refusing zero is left to the core.
nb::object gaussian_draws(std::int64_t count, std::uint32_t seed) {
    // The count is signed so that a negative one arrives here as such; the test must precede the
    // casts below, where -1 would turn into a huge size. Both ends are allowed: 0 gives an empty
    // array, 16777216 passes and 16777217 is refused.
    if (count < 0 || count > DEFAULT_MAX_OUTPUT_VALUES)
        throw_error_with_cause(orvane_error_type(), "invalid draw count", PyExc_ValueError,
                               fmt("count {} is outside 0..{}", count, DEFAULT_MAX_OUTPUT_VALUES));
    FreshArray<double> out = fresh_array<double>({static_cast<std::size_t>(count)});
    // The span covers the new array's own buffer, so the draws land in the result without a second
    // copy.
    orvane::gaussian_draws_into(std::span<double>(out.data, static_cast<std::size_t>(count)), seed);
    return std::move(out.array);
}

// This also bounds the identity matrix built below, at 1024 * 1024 doubles or 8 MiB. The error
// message and the docstring spell the number out, so they have to follow a change.
constexpr std::size_t MAX_ASSETS = 1024;

// The input holds spans, not copies, so the views passed in must stay alive until the kernel
// returns, which they do as parameters of this call.
nb::object simulate_gbm(const Float64View& initial, const Float64View& drift, const Float64View& volatility,
                        double horizon, std::size_t steps, std::size_t paths, std::uint32_t seed,
                        const Opt<std::optional<Float64View>>& correlation, Opt<bool> terminal_only,
                        Opt<std::int64_t> max_output_values) {
    const std::size_t assets = initial.span().size();
    // Tested before assets is squared for the identity matrix, so neither an empty nor an
    // oversized list gets that far.
    if (assets < 1 || assets > MAX_ASSETS) throw_plain_error("asset count must be between 1 and 1024");
    // Declared at function scope because input.correlation may point into it until the kernel is
    // done; inside the branch below it would be destroyed too early.
    std::vector<double> identity;
    const Float64View* given = correlation.pointer_or_null();
    if (!given) {
        identity.assign(assets * assets, 0.0);
        // The diagonal of a row-major matrix lies assets + 1 entries apart: for 3 assets the ones
        // go to indices 0, 4 and 8.
        for (std::size_t i = 0; i < assets; ++i) identity[i * assets + i] = 1.0;
    }
    GbmInput input;
    input.initial = initial.span();
    input.drift = drift.span();
    input.volatility = volatility.span();
    input.correlation = given ? given->span() : std::span<const double>(identity);
    set_path_grid(input, horizon, steps, paths, seed, terminal_only.value_or(false));
    const std::int64_t budget = max_output_values.value_or(0);

    // The length rule runs before the sign test, the reverse of simulate_gjr, simulate_merton and
    // simulate_ou. If both would fail, the error raised is the one from the length rule.
    const std::size_t length = output_len(input);
    check_budget_sign(budget);
    // The component count is at least 1 here, so the asset axis is kept even for one asset: the
    // shape is then (paths, steps + 1, 1), not (paths, steps + 1).
    return budgeted_paths(input, length, budget, assets, &gbm_paths_into);
}

// Names are matched exactly, case included, so "QEM" is refused. No return follows the final
// throw, so throw_plain_error must never return.
HestonProcess::Discretization heston_scheme(std::string_view name) {
    if (name == "qe") return HestonProcess::Discretization::QuadraticExponential;
    if (name == "qem") return HestonProcess::Discretization::QuadraticExponentialMartingale;
    throw_plain_error("unsupported Heston discretization");
}

nb::object simulate_heston(double spot, double variance, double risk_free_rate, double dividend_yield, double kappa,
                           double theta, double sigma, double rho, double horizon, std::size_t steps,
                           std::size_t paths, std::uint32_t seed, Opt<std::string_view> scheme,
                           Opt<bool> terminal_only, Opt<std::int64_t> max_output_values) {
    HestonInput input;
    // Parsed first, so an unknown scheme name is reported before any error about the length or the
    // budget.
    input.scheme = heston_scheme(scheme.value_or("qem"));
    input.spot = spot;
    input.variance = variance;
    input.risk_free_rate = risk_free_rate;
    input.dividend_yield = dividend_yield;
    input.kappa = kappa;
    input.theta = theta;
    input.sigma = sigma;
    input.rho = rho;
    set_path_grid(input, horizon, steps, paths, seed, terminal_only.value_or(false));
    const std::int64_t budget = max_output_values.value_or(0);

    // Same order as in simulate_gbm: the length rule first, then the budget's sign, then its room.
    // All of it precedes the allocation in budgeted_paths.
    const std::size_t length = heston_output_len(input);
    check_budget_sign(budget);
    return budgeted_paths(input, length, budget, 2, &heston_paths_into);
}

}  // namespace simulation_binding

PyObject* gaussian_draws_entry(PyObject*) {
    namespace b = simulation_binding;
    return function_entry<&b::gaussian_draws>(b::GAUSSIAN_DRAWS_DOC, b::MODULE);
}

PyObject* simulate_gbm_entry(PyObject*) {
    namespace b = simulation_binding;
    return function_entry<&b::simulate_gbm>(b::SIMULATE_GBM_DOC, b::MODULE);
}

PyObject* simulate_heston_entry(PyObject*) {
    namespace b = simulation_binding;
    return function_entry<&b::simulate_heston>(b::SIMULATE_HESTON_DOC, b::MODULE);
}

}  // namespace orvane::py
