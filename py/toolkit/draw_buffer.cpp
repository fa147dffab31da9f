#include "py/toolkit/draw_buffer.hpp"

#include <Python.h>


#include "core/memory_budget.hpp"
#include "py/toolkit/errors.hpp"
#include "support/format.hpp"

namespace orvane::py {

std::uint64_t draw_matrix(std::uint64_t count, std::uint64_t dimension) {
    std::uint64_t n = 0;
    if (__builtin_mul_overflow(count, dimension, &n))
        throw_plain_error(fmt("{} sequences of dimension {} overflow the draw buffer", count, dimension));
    return n;
}

FreshArray<double> draw_buffer(std::uint64_t n, std::initializer_list<std::size_t> shape) {
    // NumPy addresses at most PY_SSIZE_T_MAX bytes
    constexpr std::uint64_t max_values = static_cast<std::uint64_t>(PY_SSIZE_T_MAX) / sizeof(double);
    // and the pages NumPy is granted lazily must fit the memory the process may have
    if (n > max_values || !fits_in_memory(n * sizeof(double)))
        throw_plain_error(fmt("cannot allocate a buffer of {} draws", n));
    try {
        return fresh_array<double>(shape);
    } catch (const ErrorAlreadySet&) {
        // only NumPy's own allocation failure becomes the draw-buffer message
        if (!PyErr_ExceptionMatches(PyExc_MemoryError)) throw;
        PyErr_Clear();
        throw_plain_error(fmt("cannot allocate a buffer of {} draws", n));
    }
}

}  // namespace orvane::py
