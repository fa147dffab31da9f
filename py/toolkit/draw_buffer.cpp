#include "py/toolkit/draw_buffer.hpp"

#include <Python.h>

#include <string>

#include "core/memory_budget.hpp"
#include "py/toolkit/errors.hpp"
#include "support/format.hpp"

namespace orvane::py {

namespace {

// An uninitialised array of `shape` holding `values` doubles; `purpose` names
// the buffer in a refusal.
FreshArray<double> draw_buffer(std::size_t values, std::initializer_list<std::size_t> shape,
                               const std::string& purpose) {
    const std::size_t bytes = saturating_mul(values, sizeof(double));
    // NumPy addresses at most PY_SSIZE_T_MAX bytes, and the pages it is
    // granted lazily must fit the memory the process may have
    if (bytes > static_cast<std::size_t>(PY_SSIZE_T_MAX)) throw MemoryRefusal(bytes, memory_budget_bytes(), purpose);
    require_memory(bytes, purpose);
    try {
        return fresh_array<double>(shape);
    } catch (const ErrorAlreadySet&) {
        // only NumPy's own allocation failure becomes the refusal
        if (!PyErr_ExceptionMatches(PyExc_MemoryError)) throw;
        PyErr_Clear();
        throw MemoryRefusal(bytes, memory_budget_bytes(), purpose);
    }
}

}  // namespace

FreshArray<double> scalar_draw_buffer(std::uint64_t count) {
    return draw_buffer(static_cast<std::size_t>(count), {static_cast<std::size_t>(count)},
                       fmt("a buffer of {} draws", count));
}

FreshArray<double> sequence_draw_buffer(std::uint64_t count, std::size_t dimension) {
    return draw_buffer(saturating_mul(static_cast<std::size_t>(count), dimension),
                       {static_cast<std::size_t>(count), dimension},
                       fmt("a buffer of {} sequences of dimension {}", count, dimension));
}

}  // namespace orvane::py
