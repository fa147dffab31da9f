/*
 * Runs a swap's calculation under the date guard and copies its stored results into a separate
 * Python object.
 */
#include "py/instruments/fixed_vs_floating_swap.hpp"

#include <variant>

#include "py/results/results.hpp"

namespace orvane::py {

void calculate_swap(const FixedVsFloatingSwap& swap) {
    guarded_date_call([&] { swap.calculate(); });
}

PyObject* results_snapshot(const InstrumentResults& results) {
    PyResults r;
    r.npv = results.npv;
    r.error_estimate = results.error_estimate;
    r.valuation_date = results.valuation_date;
    // Null entries and entries of another type than Real are skipped, so a missing name does not
    // mean the engine failed.
    for (const auto& [name, value] : results.additional_results)
        if (value)
            if (const Real* x = std::get_if<Real>(value.get())) r.additional_results.emplace_back(name, *x);
    return make_results(std::move(r));
}

}  // namespace orvane::py
