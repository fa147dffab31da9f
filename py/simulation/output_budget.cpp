#include "py/simulation/output_budget.hpp"

#include "core/memory_budget.hpp"
#include "py/toolkit/arrays.hpp"
#include "py/toolkit/errors.hpp"
#include "support/format.hpp"

namespace orvane::py {

namespace {
constexpr std::size_t MAX_OUTPUT_VALUES = (std::size_t{1} << 60) - 1;
}  // namespace

void check_budget_sign(std::int64_t max_output_values) {
    if (max_output_values < 0) throw_plain_error("max_output_values must be nonnegative");
}

void check_budget_room(std::size_t length, std::int64_t max_output_values, bool terminal_only) {
    const auto budget = static_cast<std::size_t>(max_output_values > 0 ? max_output_values : DEFAULT_MAX_OUTPUT_VALUES);
    if (length <= budget && length <= MAX_OUTPUT_VALUES) return;
    if (!terminal_only) throw_plain_error("result exceeds output limit; use terminal mode or smaller batches");
    // Terminal mode is already the smallest result a path gives: say what was
    // asked and what bounds it, and whether a larger budget could help.
    if (budget < MAX_OUTPUT_VALUES) {
        throw_plain_error(fmt("result exceeds output limit: {} values asked, limit {} from max_output_values={}{}; use "
                              "fewer paths, smaller batches or a larger max_output_values",
                              length, budget, max_output_values, max_output_values > 0 ? "" : " (the default)"));
    }
    throw_plain_error(fmt("result exceeds output limit: {} values asked, limit {} (2^60 - 1, the most any "
                          "max_output_values allows); use fewer paths or smaller batches",
                          length, MAX_OUTPUT_VALUES));
}

PathArray path_array(std::size_t paths, std::size_t steps, std::size_t components, bool terminal_only) {
    const std::size_t rows = terminal_only ? 1 : steps + 1;
    const std::size_t length = paths * rows * (components == 0 ? 1 : components);
    // NumPy's pages are granted as the kernel writes them: a result past the
    // memory would be refused by no allocation, and the process killed
    require_memory(saturating_mul(length, sizeof(double)), "the result array");
    FreshArray<double> out = [&] {
        if (terminal_only) {
            if (components == 0) return fresh_array<double>({paths});
            return fresh_array<double>({paths, components});
        }
        if (components == 0) return fresh_array<double>({paths, steps + 1});
        return fresh_array<double>({paths, steps + 1, components});
    }();
    return {std::move(out.array), std::span<double>(out.data, length)};
}

}  // namespace orvane::py
