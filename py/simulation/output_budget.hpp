// What the package-level path simulators share: the output budget and the
// result array the kernels write into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include <nanobind/nanobind.h>

namespace orvane::py {

// The budget of max_output_values=0, and the package attribute of the same
// name; also the most gaussian_draws gives in one call.
inline constexpr std::int64_t DEFAULT_MAX_OUTPUT_VALUES = 16777216;  // 2^24 float64 values, 128 MiB

// "max_output_values must be nonnegative" for a negative budget.
void check_budget_sign(std::int64_t max_output_values);

// "result exceeds output limit; use terminal mode or smaller batches" when
// `length` values exceed the budget (the default for 0) or 2^60 - 1; in
// terminal mode the message names the length, the limit and where it comes
// from, and asks for fewer paths or smaller batches (or a larger
// max_output_values, where one helps). Runs before anything large is allocated.
void check_budget_room(std::size_t length, std::int64_t max_output_values, bool terminal_only);

// A fresh float64 array of (paths, steps + 1[, components]) values, or
// (paths[, components]) in terminal mode, whose buffer a kernel fills in
// place. `components` is 0 for paths of one value per row (no last axis).
// Its length was checked by the kernel's length rule; std::bad_alloc, before
// the array is made, when it exceeds the memory budget.
struct PathArray {
    nanobind::object array;
    std::span<double> values;
};
[[nodiscard]] PathArray path_array(std::size_t paths, std::size_t steps, std::size_t components, bool terminal_only);

// The time grid, sample size, seed and mode every simulator's input carries.
template <class Input>
void set_path_grid(Input& input, double horizon, std::size_t steps, std::size_t paths, std::uint32_t seed,
                   bool terminal_only) {
    input.horizon = horizon;
    input.steps = steps;
    input.paths = paths;
    input.seed = seed;
    input.terminal_only = terminal_only;
}

// Applies the budget to the kernel's `length`, then lets `kernel` fill a fresh
// path array of `components` values a row (see path_array) and returns it.
template <class Input>
nanobind::object budgeted_paths(const Input& input, std::size_t length, std::int64_t max_output_values,
                                std::size_t components, void (*kernel)(const Input&, std::span<double>)) {
    check_budget_room(length, max_output_values, input.terminal_only);
    PathArray out = path_array(input.paths, input.steps, components, input.terminal_only);
    kernel(input, out.values);
    return std::move(out.array);
}

}  // namespace orvane::py
