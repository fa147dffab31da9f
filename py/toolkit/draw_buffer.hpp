// Batch draws of the random-number classes (next_reals, next_gaussians,
// next_sequences): the count is checked and one result buffer reserved before
// anything is drawn, so a refused batch leaves the generator as it was; the
// values are then written straight into the NumPy array, row i being what the
// (i + 1)-th single draw returns.
#pragma once

#include <nanobind/nanobind.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "py/toolkit/arrays.hpp"

namespace orvane::py {

// count x dimension in 64 bits; OrvaneError "{} sequences of dimension {}
// overflow the draw buffer" when it overflows.
std::uint64_t draw_matrix(std::uint64_t count, std::uint64_t dimension);

// An uninitialised float64 array of `shape` holding n values; OrvaneError
// "cannot allocate a buffer of {} draws" when its byte size does not fit the
// address space or the memory budget, or the allocation fails.
FreshArray<double> draw_buffer(std::uint64_t n, std::initializer_list<std::size_t> shape);

// A (count,) array, element i the value of the (i + 1)-th call of draw().
template <class Draw>
nanobind::object draw_scalars(std::uint64_t count, Draw&& draw) {
    FreshArray<double> out = draw_buffer(count, {static_cast<std::size_t>(count)});
    for (std::uint64_t i = 0; i < count; ++i) out.data[i] = draw();
    return std::move(out.array);
}

// A (count, dimension) array, row i the (i + 1)-th result of next_row(), a
// contiguous range of `dimension` doubles (a span, a vector, a sample's values).
template <class NextRow>
nanobind::object draw_sequences(std::uint64_t count, std::size_t dimension, NextRow&& next_row) {
    const std::uint64_t n = draw_matrix(count, dimension);
    FreshArray<double> out = draw_buffer(n, {static_cast<std::size_t>(count), dimension});
    double* row_out = out.data;
    for (std::uint64_t i = 0; i < count; ++i) {
        const double* row = next_row().data();
        // a plain loop: short rows would pay more for a memmove call than for the copy
        for (std::size_t j = 0; j < dimension; ++j) row_out[j] = row[j];
        row_out += dimension;
    }
    return std::move(out.array);
}

}  // namespace orvane::py
