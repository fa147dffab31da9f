// Batches of sequence draws written straight into the caller's memory, that
// leave their generator as it was when they end early.
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <vector>

#include "core/interrupt.hpp"
#include "core/methods/montecarlo/sample.hpp"
#include "core/types.hpp"

namespace orvane {

// A sequence generator that can draw a row without touching what it shows as
// its last sequence: next_row(out) writes what next_sequence() would return
// and moves only the generator's position (its counters, its Mersenne
// Twister), which position() saves and restore() puts back; neither holds
// heap memory. rows_can_fail() says whether a draw can throw (the end of a
// Sobol period); for the others only the interrupt poll can end a batch.
template <class G>
concept SequenceBatchSource = requires(G& g, const G& cg, Real* out) {
    g.restore(cg.position());
    g.next_row(out);
    g.next_sequence();
    { cg.dimension() } -> std::convertible_to<std::size_t>;
    { G::rows_can_fail() } -> std::convertible_to<bool>;
};

namespace sequence_batch_detail {

inline const std::vector<Real>& values_of(const std::vector<Real>& row) noexcept { return row; }
inline const std::vector<Real>& values_of(const Sample<std::vector<Real>>& sample) noexcept { return sample.value; }

}  // namespace sequence_batch_detail

// What `count` successive next_sequence() calls return, row i at
// out + i * dimension, leaving the generator as those calls would; polls the
// interrupt hook once every DRAWS_PER_POLL values. A failure or an interrupt
// leaves it as it was before the call, whatever rows of `out` were written.
//
// Rows before the last come from next_row and the last from next_sequence
// itself, which sets the last sequence once no poll is left; a draw that
// fails changes nothing before it throws. So what a batch that ends early has
// changed is the position alone, saved before the first row whenever the
// batch can end early: when its draws can fail, or when it is long enough to
// poll (count x dimension values reach DRAWS_PER_POLL). A shorter batch of
// draws that cannot fail has nothing that throws, and saves nothing.
template <SequenceBatchSource G>
void draw_sequence_batch(G& g, Real* out, std::size_t count) {
    if (count == 0) return;
    const std::size_t dimension = g.dimension();
    std::size_t values = 0;
    const bool may_poll = __builtin_mul_overflow(count, dimension, &values) || values >= DRAWS_PER_POLL;
    std::optional<decltype(g.position())> start;
    if (G::rows_can_fail() || may_poll) start.emplace(g.position());
    WorkInterruptPoller poller(DRAWS_PER_POLL);
    try {
        for (std::size_t i = 1; i < count; ++i, out += dimension) {
            poller.add(dimension);
            g.next_row(out);
        }
        poller.add(dimension);
        const Real* last = sequence_batch_detail::values_of(g.next_sequence()).data();
        // a plain loop: short rows would pay more for a memmove call than for the copy
        for (std::size_t j = 0; j < dimension; ++j) out[j] = last[j];
    } catch (...) {
        if (start) g.restore(*start);
        throw;
    }
}

}  // namespace orvane
