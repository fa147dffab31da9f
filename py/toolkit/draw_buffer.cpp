#include "py/toolkit/draw_buffer.hpp"

#include <Python.h>

#include <string>

#include "core/memory_budget.hpp"
#include "py/toolkit/errors.hpp"
#include "support/format.hpp"

namespace orvane::py {

namespace {

// The refusal of a buffer of `values` draws, raised from the memory budget's
// MemoryError: the bytes the batch asked for (`held`) and the memory there was.
[[noreturn]] void refuse_buffer(std::size_t values, std::size_t held) {
    const MemoryRefusal detail(held, memory_budget_bytes(), "the draws");
    throw_error_with_cause(orvane_memory_error_type(), fmt("cannot allocate a buffer of {} draws", values),
                           PyExc_MemoryError, detail.what());
}

// An uninitialised array of `shape` holding `values` doubles.
FreshArray<double> draw_buffer(std::size_t values, std::initializer_list<std::size_t> shape) {
    const std::size_t held = saturating_mul(values, sizeof(double));
    // NumPy addresses at most PY_SSIZE_T_MAX bytes, and the pages it is
    // granted lazily must fit the memory the process may have
    if (held > static_cast<std::size_t>(PY_SSIZE_T_MAX) || !fits_in_memory(held)) refuse_buffer(values, held);
    try {
        return fresh_array<double>(shape);
    } catch (const ErrorAlreadySet&) {
        // only NumPy's own allocation failure becomes the refusal
        if (!PyErr_ExceptionMatches(PyExc_MemoryError)) throw;
        PyErr_Clear();
        refuse_buffer(values, held);
    }
}

}  // namespace

FreshArray<double> scalar_draw_buffer(std::uint64_t count) {
    return draw_buffer(static_cast<std::size_t>(count), {static_cast<std::size_t>(count)});
}

FreshArray<double> sequence_draw_buffer(std::uint64_t count, std::size_t dimension) {
    std::uint64_t values = 0;
    if (__builtin_mul_overflow(count, static_cast<std::uint64_t>(dimension), &values))
        throw_error_with_cause(orvane_memory_error_type(),
                               fmt("{} sequences of dimension {} overflow the draw buffer", count, dimension), nullptr,
                               {});
    return draw_buffer(static_cast<std::size_t>(values), {static_cast<std::size_t>(count), dimension});
}

}  // namespace orvane::py
