#include "core/math/randomnumbers/halton_rsg.hpp"

#include "core/error.hpp"

namespace orvane {

HaltonRsg::HaltonRsg(std::size_t dimension) : dimensionality_(dimension) {
    ORV_REQUIRE(dimension > 0, "dimensionality must be greater than 0");
    // The first `dimension` primes by trial division; dividing by the primes
    // found so far gives the same primes as dividing by every integer.
    bases_.reserve(dimension);
    for (std::uint64_t candidate = 2; bases_.size() < dimension; ++candidate) {
        bool prime = true;
        for (std::uint64_t p : bases_) {
            if (p * p > candidate) break;
            if (candidate % p == 0) {
                prime = false;
                break;
            }
        }
        if (prime) bases_.push_back(candidate);
    }
    sequence_.assign(dimension, 0.0);
}

const std::vector<Real>& HaltonRsg::next_sequence() noexcept {
    ++counter_;  // wraps to 0 after 2^64 - 1 draws, giving the all-zero point
    for (std::size_t j = 0; j < dimensionality_; ++j) {
        const std::uint64_t b = bases_[j];
        const Real base = static_cast<Real>(b);
        Real f = 1.0;
        Real sum = 0.0;
        std::uint64_t c = counter_;
        for (;;) {
            f = f / base;
            sum = sum + f * static_cast<Real>(c % b);
            if (c < b) break;
            c = c / b;
        }
        sequence_[j] = sum;
    }
    return sequence_;
}

}  // namespace orvane
