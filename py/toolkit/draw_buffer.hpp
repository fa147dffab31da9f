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
#include <optional>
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
// dimension {} overflow the draw buffer".
FreshArray<double> sequence_draw_buffer(std::uint64_t count, std::size_t dimension);

// A (count,) array, element i the value of the (i + 1)-th call of draw(),
// which changes only `state` and cannot fail; `state` is as before the call
// if the batch is interrupted.
template <class State, class Draw>
nanobind::object draw_scalars(std::uint64_t count, State& state, Draw&& draw) {
    static_assert(noexcept(draw()), "only the interrupt poll may end a scalar batch");
    FreshArray<double> out = scalar_draw_buffer(count);
    // The poll is all that can throw, and it comes on the DRAWS_PER_POLL-th
    // draw: a shorter batch needs no copy of the state.
    std::optional<State> saved;
    if (count >= DRAWS_PER_POLL) saved.emplace(state);
    try {
        InterruptPoller poller(DRAWS_PER_POLL);
        for (std::uint64_t i = 0; i < count; ++i) {
            poller.tick();
            out.data[i] = draw();
        }
    } catch (...) {
        if (saved) state = std::move(*saved);
        throw;
    }
    return std::move(out.array);
}

// A (count, dimension) array, row i the (i + 1)-th next_sequence() of
// `generator`, drawn by its next_sequences(out, count), which leaves it as it
// was when it fails or is interrupted.
template <class Generator>
nanobind::object draw_sequences(std::uint64_t count, Generator& generator) {
    FreshArray<double> out = sequence_draw_buffer(count, generator.dimension());
    generator.next_sequences(out.data, static_cast<std::size_t>(count));
    return std::move(out.array);
}

}  // namespace orvane::py
