// Batch draws of the random-number classes (next_reals, next_gaussians,
// next_sequences): the size is checked and one result buffer reserved before
// anything is drawn, so a refused batch leaves the generator as it was; the
// values are then written straight into the NumPy array, row i being what the
// (i + 1)-th single draw returns. A long batch polls the interrupt hook, and
// one that ends early (Ctrl-C, or any failure midway) puts its generator back
// as it stood before the call, so a seeded draw retried after an interrupt
// gives what an uninterrupted one gives.
#pragma once

#include <nanobind/nanobind.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/interrupt.hpp"
#include "py/toolkit/arrays.hpp"

namespace orvane::py {

// An uninitialised float64 array of shape (count,). OrvaneMemoryError (an
// OrvaneError and a MemoryError) "cannot allocate a buffer of {} draws" when
// it does not fit the memory budget or NumPy's address range, or its
// allocation fails, raised from a MemoryError giving the bytes asked and the
// memory available.
FreshArray<double> scalar_draw_buffer(std::uint64_t count);
// The same of shape (count, dimension), the message counting count x
// dimension draws; a product past 64 bits is refused as "{} sequences of
// dimension {} overflow the draw buffer". `saved_bytes` is what the batch
// holds besides the buffer (its copy of the generator), counted in the check.
FreshArray<double> sequence_draw_buffer(std::uint64_t count, std::size_t dimension, std::size_t saved_bytes = 0);

// A (count,) array, element i the value of the (i + 1)-th call of draw(),
// which changes only `state`; `state` is as before the call if it fails.
template <class State, class Draw>
nanobind::object draw_scalars(std::uint64_t count, State& state, Draw&& draw) {
    FreshArray<double> out = scalar_draw_buffer(count);
    if (count == 0) return std::move(out.array);
    // one copy a batch: small beside the 65,536 draws an interrupt needs
    State saved = state;
    try {
        InterruptPoller poller(DRAWS_PER_POLL);
        for (std::uint64_t i = 0; i < count; ++i) {
            poller.tick();
            out.data[i] = draw();
        }
    } catch (...) {
        state = std::move(saved);
        throw;
    }
    return std::move(out.array);
}

// A (count, dimension) array, row i the (i + 1)-th result of next_row(), a
// contiguous range of `dimension` doubles (a span, a vector, a sample's
// values), which changes only `state`; `state` is as before the call if it
// fails. `saved_bytes`: the heap memory a copy of `state` holds.
template <class State, class NextRow>
nanobind::object draw_sequences(std::uint64_t count, std::size_t dimension, State& state, std::size_t saved_bytes,
                                NextRow&& next_row) {
    FreshArray<double> out = sequence_draw_buffer(count, dimension, saved_bytes);
    if (count == 0) return std::move(out.array);
    State saved = state;
    try {
        WorkInterruptPoller poller(DRAWS_PER_POLL);
        double* row_out = out.data;
        for (std::uint64_t i = 0; i < count; ++i) {
            poller.add(dimension);
            const double* row = next_row().data();
            // a plain loop: short rows would pay more for a memmove call than for the copy
            for (std::size_t j = 0; j < dimension; ++j) row_out[j] = row[j];
            row_out += dimension;
        }
    } catch (...) {
        state = std::move(saved);
        throw;
    }
    return std::move(out.array);
}

}  // namespace orvane::py
