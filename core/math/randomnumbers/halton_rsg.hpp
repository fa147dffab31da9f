// Halton low-discrepancy points: one prime base per dimension.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/types.hpp"

namespace orvane {

// Deterministic Halton points (Halton 1960): coordinate j of draw k is the
// radical inverse of k in the j-th prime base; no random start, no shift.
class HaltonRsg {
public:
    // Fails with "dimensionality must be greater than 0". Its tables are
    // checked against the memory budget and reserved before any work: a
    // dimension they do not fit throws MemoryRefusal (core/memory_budget.hpp)
    // at once. Set-up polls for interruption (core/interrupt.hpp).
    explicit HaltonRsg(std::size_t dimension);

    // Advances the draw counter (the first draw has k = 1) and returns the point.
    const std::vector<Real>& next_sequence() noexcept;
    // What `count` successive next_sequence calls return, row after row, into
    // out (count x dimension reals); see draw_sequence_batch for the
    // interrupt and what a batch that ends early leaves.
    void next_sequences(Real* out, std::size_t count);

    // The batch steps (core/math/randomnumbers/sequence_batch.hpp): the next
    // point into out, the current one left as it was, and the draw counter.
    void next_row(Real* out) noexcept;
    [[nodiscard]] std::uint64_t position() const noexcept { return counter_; }
    void restore(std::uint64_t position) noexcept { counter_ = position; }
    static constexpr bool rows_can_fail() noexcept { return false; }

    // Zeros before the first draw.
    [[nodiscard]] const std::vector<Real>& last_sequence() const noexcept { return sequence_; }
    [[nodiscard]] std::size_t dimension() const noexcept { return dimensionality_; }
    [[nodiscard]] const std::vector<std::uint64_t>& bases() const noexcept { return bases_; }

private:
    // Point `counter` into out.
    void write_point(std::uint64_t counter, Real* out) const noexcept;

    std::vector<std::uint64_t> bases_;
    std::vector<Real> sequence_;
    std::size_t dimensionality_;
    std::uint64_t counter_ = 0;
};

}  // namespace orvane
