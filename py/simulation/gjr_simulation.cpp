// simulate_gjr.
#include <cstdint>
#include <string_view>

#include "core/methods/montecarlo/gjr_paths.hpp"
#include "py/processes/gjr_garch_scheme.hpp"
#include "py/simulation/output_budget.hpp"
#include "py/simulation/simulation.hpp"
#include "py/toolkit/toolkit.hpp"

namespace nb = nanobind;

namespace orvane::py {

namespace gjr_simulation_binding {

// The first line follows CPython's text signature form, closed by "--". It repeats the defaults
// that the value_or calls below apply (252.0, "FullTruncation", False, 0), so the two have to
// change together. The argument is spelled lambda_ because lambda is a reserved word in Python.
constexpr const char* DOC =
    R"(simulate_gjr(spot, daily_variance, risk_free_rate, dividend_yield, omega, alpha, beta, gamma, lambda_, horizon, steps, paths, seed, days_per_year=252.0, scheme="FullTruncation", terminal_only=False, max_output_values=0)
--

Simulate paths of the GJR-GARCH diffusion approximation.

`daily_variance` and `omega` are in daily units, converted with
`days_per_year`; `scheme` is "PartialTruncation", "FullTruncation" or
"Reflection". Returns a float64 array of shape (paths, steps + 1, 2), each row
[spot, annual variance], or (paths, 2) with `terminal_only`; row 0 is
[spot, daily_variance * days_per_year]. The truncation schemes may leave the
raw variance negative. These are not paths of the daily GJR recursion.
`max_output_values` bounds the result size (0 for DEFAULT_MAX_OUTPUT_VALUES).)";

nb::object simulate_gjr(double spot, double daily_variance, double risk_free_rate, double dividend_yield, double omega,
                        double alpha, double beta, double gamma, double lambda, double horizon, std::size_t steps,
                        std::size_t paths, std::uint32_t seed, Opt<double> days_per_year,
                        Opt<std::string_view> scheme, Opt<bool> terminal_only, Opt<std::int64_t> max_output_values) {
    // An omitted budget becomes 0, which check_budget_room reads as 16777216 values. With 252
    // steps a full path takes 253 * 2 = 506 values, so the default admits 33156 paths.
    const std::int64_t budget = max_output_values.value_or(0);
    check_budget_sign(budget);
    GjrPathsInput input;
    // The name is parsed after the budget's sign is checked, so a call wrong in both reports the
    // negative budget.
    input.scheme = parse_gjr_garch_scheme(scheme.value_or("FullTruncation"));
    input.spot = spot;
    input.daily_variance = daily_variance;
    input.risk_free_rate = risk_free_rate;
    input.dividend_yield = dividend_yield;
    input.omega = omega;
    input.alpha = alpha;
    input.beta = beta;
    input.gamma = gamma;
    input.lambda = lambda;
    input.days_per_year = days_per_year.value_or(252.0);
    set_path_grid(input, horizon, steps, paths, seed, terminal_only.value_or(false));
    // The array is shaped from input.paths, input.steps and the 2 given here, while the budget is
    // applied to output_len, so the two must agree: 3 paths of 4 steps make 3 * 5 * 2 = 30 values,
    // or 6 in terminal mode.
    return budgeted_paths(input, output_len(input), budget, 2, &gjr_paths_into);
}

}  // namespace gjr_simulation_binding

PyObject* simulate_gjr_entry(PyObject*) {
    namespace b = gjr_simulation_binding;
    return function_entry<&b::simulate_gjr>(b::DOC, "orvane");
}

}  // namespace orvane::py
