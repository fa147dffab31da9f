// simulate_merton.
#include <cstdint>

#include "core/methods/montecarlo/merton_paths.hpp"
#include "py/simulation/output_budget.hpp"
#include "py/simulation/simulation.hpp"
#include "py/toolkit/toolkit.hpp"

namespace nb = nanobind;

namespace orvane::py {

namespace merton_simulation_binding {

// function_entry is given this text, the function and the module name and nothing else, so the
// argument names and defaults of the Python side are stated only in the first line here. Keep its
// order equal to that of the C++ parameters.
constexpr const char* DOC =
    R"(simulate_merton(spot, drift, volatility, jump_intensity, log_mean_jump, log_jump_volatility, horizon, steps, paths, seed, terminal_only=False, max_output_values=0)
--

Simulate Merton jump-diffusion spot paths with lognormal jumps.

`drift` is the expected arithmetic growth including jumps (risk-neutral:
the risk-free rate minus the dividend yield); the jump compensator is
subtracted inside. Returns a float64 array of shape (paths, steps + 1),
column 0 equal to `spot`, or (paths,) with `terminal_only`. With
`jump_intensity` 0 the paths equal one-asset simulate_gbm paths.
`max_output_values` bounds the result size (0 for DEFAULT_MAX_OUTPUT_VALUES).)";

nb::object simulate_merton(double spot, double drift, double volatility, double jump_intensity, double log_mean_jump,
                           double log_jump_volatility, double horizon, std::size_t steps, std::size_t paths,
                           std::uint32_t seed, Opt<bool> terminal_only, Opt<std::int64_t> max_output_values) {
    // The sign is tested before output_len runs, so a negative budget is reported ahead of any
    // complaint about the grid. Zero is let through, since it selects the default budget.
    const std::int64_t budget = max_output_values.value_or(0);
    check_budget_sign(budget);
    MertonPathsInput input;
    input.spot = spot;
    input.drift = drift;
    input.volatility = volatility;
    input.jump_intensity = jump_intensity;
    input.log_mean_jump = log_mean_jump;
    input.log_jump_volatility = log_jump_volatility;
    set_path_grid(input, horizon, steps, paths, seed, terminal_only.value_or(false));
    // A component count of 0 leaves out the last axis: 3 paths of 4 steps give shape (3, 5) and 15
    // values, or shape (3,) in terminal mode. Passing 1 would hold as many values but add an axis
    // of length one.
    return budgeted_paths(input, output_len(input), budget, 0, &merton_paths_into);
}

}  // namespace merton_simulation_binding

PyObject* simulate_merton_entry(PyObject*) {
    namespace b = merton_simulation_binding;
    return function_entry<&b::simulate_merton>(b::DOC, "orvane");
}

}  // namespace orvane::py
