// The Sobol generator as a fixed-dimension sequence generator of samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/math/randomnumbers/sobol_rsg.hpp"
#include "core/methods/montecarlo/sample.hpp"

namespace orvane {

class SobolSequence {
public:
    using sample_type = Sample<std::vector<Real>>;

    // A Jaeckel, Gray-code SobolRsg; a dimension outside 1..21200 fails with
    // "unsupported Sobol dimension {}".
    [[nodiscard]] static SobolSequence with_seed(std::size_t dimension, std::uint32_t seed);

    // Wraps the generator unchanged (any set, either counter mode).
    explicit SobolSequence(SobolRsg rsg);

    // The next Sobol point as reals; the weight stays 1.0.
    const sample_type& next_sequence();

    // The batch steps (core/math/randomnumbers/sequence_batch.hpp), the
    // generator's own: the sample is left as it was.
    void next_row(Real* out) { rsg_.next_row(out); }
    [[nodiscard]] SobolRsg::Position position() const noexcept { return rsg_.position(); }
    void restore(SobolRsg::Position position) noexcept { rsg_.restore(position); }
    static constexpr bool rows_can_fail() noexcept { return SobolRsg::rows_can_fail(); }

    [[nodiscard]] const sample_type& last_sequence() const noexcept { return sample_; }
    [[nodiscard]] std::size_t dimension() const noexcept { return rsg_.dimension(); }
    [[nodiscard]] const SobolRsg& rsg() const noexcept { return rsg_; }

private:
    SobolRsg rsg_;
    sample_type sample_;
};

}  // namespace orvane
