/*
 * Exposes the core drawdown computation to Python as one function and one read-only result type.
 * maximum_drawdown passes the values to the core function and wraps what it returns, and three
 * accessors read the loss and its two indices back as properties. create_type builds the type, and
 * maximum_drawdown_entry builds the function.
 */
#include "py/statistics/drawdown.hpp"

#include <cstddef>
#include <vector>

#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace drawdown_binding {

constexpr const char* CLASS_DOC = "Immutable fractional maximum loss and zero-based ordered NAV indices.";
constexpr const char* DRAWDOWN_DOC = "Nonnegative fractional loss, not a signed return or percentage.";
constexpr const char* PEAK_INDEX_DOC = "Earliest equal running peak before the winning trough.";
constexpr const char* TROUGH_INDEX_DOC = "First trough attaining the greatest computed fractional loss.";

constexpr const char* MAXIMUM_DRAWDOWN_DOC = R"doc(maximum_drawdown(values)
--

Largest fractional fall of ordered NAV values from their running peak.

Every value must be finite and strictly positive. The running peak moves
only to a strictly higher value and the trough only to a strictly larger
loss, so equal peaks keep the earliest index and equal losses the first
trough; a series without a fall gives drawdown 0.0 at indices (0, 0).

Args:
    values (Sequence[float]): The NAV (equity) values in time order.

Returns:
    DrawdownResult: The loss (peak - trough) / peak and its zero-based
        peak and trough indices.)doc";

double drawdown(const PyDrawdownResult& self) { return self.value.drawdown; }
std::size_t peak_index(const PyDrawdownResult& self) { return self.value.peak_index; }
std::size_t trough_index(const PyDrawdownResult& self) { return self.value.trough_index; }

// The orvane:: qualifier matters: unqualified, the name would find this function itself and
// recurse without end. For 100, 120, 90, 120, 80 the second 120 does not move the peak, so the
// result is 40 / 120, about 0.333, with peak index 1 and trough index 4.
PyDrawdownResult maximum_drawdown(std::vector<double> values) { return {orvane::maximum_drawdown(values)}; }

}  // namespace drawdown_binding

PyTypeObject* PyDrawdownResult::create_type() {
    namespace b = drawdown_binding;
    return ClassBuilder<PyDrawdownResult>(b::CLASS_DOC)
        .property<&b::drawdown>("drawdown", b::DRAWDOWN_DOC)
        .property<&b::peak_index>("peak_index", b::PEAK_INDEX_DOC)
        .property<&b::trough_index>("trough_index", b::TROUGH_INDEX_DOC)
        .without_gc()
        .create();
}

PyObject* maximum_drawdown_entry(PyObject*) {
    namespace b = drawdown_binding;
    // The module name repeats PyDrawdownResult::python_module, so change both together.
    return function_entry<&b::maximum_drawdown>(b::MAXIMUM_DRAWDOWN_DOC, "orvane.statistics");
}

}  // namespace orvane::py
