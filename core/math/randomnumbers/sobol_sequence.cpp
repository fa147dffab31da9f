/*
 * Adapts SobolRsg to the sample interface: next_sequence draws a point and copies it into the
 * sample.
 */
#include "core/math/randomnumbers/sobol_sequence.hpp"

#include <algorithm>
#include <utility>

#include "core/error.hpp"

namespace orvane {

SobolSequence SobolSequence::with_seed(std::size_t dimension, std::uint32_t seed) {
    ORV_REQUIRE(dimension >= 1 && dimension <= SobolRsg::MAX_DIMENSION, "unsupported Sobol dimension {}", dimension);
    return SobolSequence(SobolRsg::with_gray_code(dimension, seed, DirectionIntegers::Jaeckel, true));
}

// rsg_ is declared before sample_, so it is already built when its dimension sizes the sample.
SobolSequence::SobolSequence(SobolRsg rsg)
    : rsg_(std::move(rsg)), sample_{std::vector<Real>(rsg_.dimension(), 0.0), 1.0} {}

const SobolSequence::sample_type& SobolSequence::next_sequence() {
    // A draw past the period throws here, before the copy, so the sample keeps its last point.
    const std::vector<Real>& point = rsg_.next_sequence();
    std::copy(point.begin(), point.end(), sample_.value.begin());
    return sample_;
}

}  // namespace orvane
