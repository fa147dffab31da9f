// Sobol low-discrepancy points in dimension 1 to 21200.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/types.hpp"

namespace orvane {

// The source of a Sobol generator's initial direction numbers.
enum class DirectionIntegers : std::uint8_t {
    Unit = 0,
    Jaeckel = 1,
    SobolLevitan = 2,
    SobolLevitanLemieux = 3,
    JoeKuoD5 = 4,
    JoeKuoD6 = 5,
    JoeKuoD7 = 6,
    Kuo = 7,
    Kuo2 = 8,
    Kuo3 = 9,
};

// Sobol points (Sobol 1967; Bratley and Fox, ACM TOMS 14, 1988) as unsigned
// 32-bit integers or as reals (the integers times 2^-32). Point p is built from
// x = p + 1 (the all-zero point is never produced), in Gray-code order (one row
// XOR per draw) or in plain counter order. Dimensions beyond the chosen set's
// table take random initial direction numbers from an MT19937 seeded with the
// seed as given (0 is an ordinary seed).
class SobolRsg {
public:
    static constexpr std::size_t MAX_DIMENSION = 21200;
    static constexpr std::size_t BITS = 32;

    // Fails for a dimension outside 1..21200 and for sets whose tables are not
    // shipped (JoeKuoD5, JoeKuoD7; Kuo2 above dimension 3900).
    explicit SobolRsg(std::size_t dimension, std::uint32_t seed = 0,
                      DirectionIntegers direction_integers = DirectionIntegers::Jaeckel, bool use_gray_code = true);
    [[nodiscard]] static SobolRsg with_gray_code(std::size_t dimension, std::uint32_t seed,
                                                 DirectionIntegers direction_integers, bool use_gray_code) {
        return SobolRsg(dimension, seed, direction_integers, use_gray_code);
    }

    // Advances to the next point; fails with "period exceeded" (Gray code) or
    // "skip exceeds the Sobol sequence period" (plain counter) at the end of
    // the period, leaving the generator unchanged.
    const std::vector<std::uint32_t>& next_int32_sequence();
    // next_int32_sequence scaled by 2^-32 into the real sequence.
    const std::vector<Real>& next_sequence();
    // What `count` successive next_sequence calls return, row after row, into
    // out (count x dimension reals); the real sequence ends as the last row.
    // A failure at the end of the period, or an interrupt (polled every
    // DRAWS_PER_POLL values), leaves the generator as it was before the call,
    // whatever rows of `out` it wrote.
    void next_sequences(Real* out, std::size_t count);

    // Which point the integer point is, given the counter: always the
    // counter's with the Gray code; with the plain counter, zeros before the
    // first draw or skip, and the one before the counter's after a draw that
    // advanced the counter.
    enum class PointHeld : std::uint8_t { Zeros, Current, Previous };
    // Where the generator stands: enough to put back its state after any
    // draws, the integer point being recomputed from it.
    struct Position {
        std::uint32_t counter;
        bool first_draw;
        PointHeld held;
    };
    // The batch steps (core/math/randomnumbers/sequence_batch.hpp): the next
    // point into out, as next_sequence returns it, the real sequence left as
    // it was; it fails as next_sequence does, changing nothing.
    void next_row(Real* out);
    [[nodiscard]] Position position() const noexcept { return {sequence_counter_, first_draw_, held_}; }
    void restore(Position position) noexcept;
    static constexpr bool rows_can_fail() noexcept { return true; }
    // Positions the generator at point n; n = 2^32 - 1 is refused and leaves
    // the generator unchanged. The real sequence is not updated.
    const std::vector<std::uint32_t>& skip_to(std::uint32_t n);

    // The real point of the last next_sequence (zeros before the first).
    [[nodiscard]] const std::vector<Real>& last_sequence() const noexcept { return sequence_; }
    [[nodiscard]] const std::vector<std::uint32_t>& last_int32_sequence() const noexcept { return integer_sequence_; }
    [[nodiscard]] std::size_t dimension() const noexcept { return dimensionality_; }

private:
    void xor_row(std::size_t j) noexcept;
    // The integer point n, x = n + 1 in the counter's order.
    void set_point(std::uint32_t n) noexcept;
    // One Gray-code step into out, the period checked first.
    void next_gray_row(Real* out);

    std::vector<Real> sequence_;
    std::vector<std::uint32_t> integer_sequence_;
    // Bit-major: row j (j = 0..31) holds v_j of every dimension, at
    // [j * dimension, (j + 1) * dimension), so a Gray-code step XORs one row.
    // Fixed once built and shared by copies: a copy (an engine's, or a batch
    // draw's saved state) costs only the point, not 32 words a dimension.
    std::shared_ptr<const std::vector<std::uint32_t>> direction_integers_;
    std::size_t dimensionality_;
    std::uint32_t sequence_counter_ = 0;
    bool first_draw_ = true;
    bool use_gray_code_;
    PointHeld held_;
};

}  // namespace orvane
