// Batch draws of the random-number classes (next_reals, next_gaussians,
// next_sequences): the size is checked and one result buffer reserved before
// anything is drawn, so a refused batch leaves the generator as it was; the
// values are then written straight into the NumPy array, row i being what the
// (i + 1)-th single draw returns. A long batch polls the interrupt hook.
#pragma once

#include <nanobind/nanobind.h>

#include <cstddef>
#include <cstdint>

#include "core/interrupt.hpp"
#include "py/toolkit/arrays.hpp"

namespace orvane::py {

// An uninitialised float64 array of shape (count,). MemoryError naming "a
// buffer of {} draws", the bytes asked and the memory available, when it does
// not fit the memory budget or NumPy's address range, or its allocation fails.
FreshArray<double> scalar_draw_buffer(std::uint64_t count);
// The same of shape (count, dimension), naming "a buffer of {} sequences of
// dimension {}"; a product past 64 bits is refused as more bytes than a size
// can count.
FreshArray<double> sequence_draw_buffer(std::uint64_t count, std::size_t dimension);

// A (count,) array, element i the value of the (i + 1)-th call of draw().
template <class Draw>
nanobind::object draw_scalars(std::uint64_t count, Draw&& draw) {
    FreshArray<double> out = scalar_draw_buffer(count);
    InterruptPoller poller(DRAWS_PER_POLL);
    for (std::uint64_t i = 0; i < count; ++i) {
        poller.tick();
        out.data[i] = draw();
    }
    return std::move(out.array);
}

// A (count, dimension) array, row i the (i + 1)-th result of next_row(), a
// contiguous range of `dimension` doubles (a span, a vector, a sample's values).
template <class NextRow>
nanobind::object draw_sequences(std::uint64_t count, std::size_t dimension, NextRow&& next_row) {
    FreshArray<double> out = sequence_draw_buffer(count, dimension);
    WorkInterruptPoller poller(DRAWS_PER_POLL);
    double* row_out = out.data;
    for (std::uint64_t i = 0; i < count; ++i) {
        poller.add(dimension);
        const double* row = next_row().data();
        // a plain loop: short rows would pay more for a memmove call than for the copy
        for (std::size_t j = 0; j < dimension; ++j) row_out[j] = row[j];
        row_out += dimension;
    }
    return std::move(out.array);
}

}  // namespace orvane::py
