// simulate_ou.
#include <cstdint>

#include "core/methods/montecarlo/ou_paths.hpp"
#include "py/simulation/output_budget.hpp"
#include "py/simulation/simulation.hpp"
#include "py/toolkit/toolkit.hpp"

namespace nb = nanobind;

namespace orvane::py {

namespace ou_simulation_binding {

constexpr const char* DOC =
    R"(simulate_ou(initial, level, speed, volatility, horizon, steps, paths, seed, terminal_only=False, max_output_values=0)
--

Simulate Ornstein-Uhlenbeck paths with the exact Gaussian transition.

The state reverts to `level` at rate `speed`. Returns a float64 array of
shape (paths, steps + 1), column 0 equal to `initial`, or (paths,) with
`terminal_only`. One normal per path and step. `max_output_values` bounds the
result size (0 for DEFAULT_MAX_OUTPUT_VALUES).)";

// The model parameters are copied into the input as given, with no range test in this function.
// The tests made here concern the output size: first the budget's sign, then its room for the
// length.
nb::object simulate_ou(double initial, double level, double speed, double volatility, double horizon,
                       std::size_t steps, std::size_t paths, std::uint32_t seed, Opt<bool> terminal_only,
                       Opt<std::int64_t> max_output_values) {
    const std::int64_t budget = max_output_values.value_or(0);
    check_budget_sign(budget);
    OuInput input;
    input.initial = initial;
    input.level = level;
    input.speed = speed;
    input.volatility = volatility;
    // This has to come before the next line, where the steps, paths and terminal flag stored here
    // decide the array's shape.
    set_path_grid(input, horizon, steps, paths, seed, terminal_only.value_or(false));
    // The input type is deduced from both the input and the kernel pointer, so a kernel written
    // for another model's input does not compile here.
    return budgeted_paths(input, output_len(input), budget, 0, &ou_paths_into);
}

}  // namespace ou_simulation_binding

PyObject* simulate_ou_entry(PyObject*) {
    namespace b = ou_simulation_binding;
    return function_entry<&b::simulate_ou>(b::DOC, "orvane");
}

}  // namespace orvane::py
