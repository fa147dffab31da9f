/*
 * Maps points between the physical box and the unit cube of its free coordinates, and draws random
 * points and moves in it. Unit vectors are indexed by position in the free list, full points by
 * coordinate. Sampling and nonzero moves convert back through coordinate(), which clamps rounding
 * to the bounds.
 */
#include "optimize/sampling.hpp"

#include <algorithm>

namespace orvane::opt {

BoxSpace::BoxSpace(const Bounds& bounds) : bounds_(&bounds) {
    const std::size_t n = std::min(bounds.lower.size(), bounds.upper.size());
    for (std::size_t i = 0; i < n; ++i)
        if (bounds.lower[i] < bounds.upper[i]) free_.push_back(i);
}

double BoxSpace::coordinate(std::size_t i, double u) const noexcept {
    const double lo = lower(i);
    const double up = upper(i);
    const double w = up - lo;
    // With bounds -1 and 3, u = 0.75 is measured from the top: 3 - 0.25 * 4 = 2.
    const double x = u > 0.5 ? up - (1.0 - u) * w : lo + u * w;
    return clamp_into(x, lo, up);
}

void BoxSpace::normalized(std::span<const double> x, std::span<double> out) const noexcept {
    for (std::size_t k = 0; k < free_.size(); ++k) {
        const std::size_t i = free_[k];
        out[k] = clamp_into((x[i] - lower(i)) / width(i), 0.0, 1.0);
    }
}

void BoxSpace::physical(std::span<const double> u, std::span<double> out) const noexcept {
    // A coordinate fixed by equal bounds gets its final value here; free ones are overwritten
    // below.
    std::copy(bounds_->lower.begin(), bounds_->lower.end(), out.begin());
    for (std::size_t k = 0; k < free_.size(); ++k) out[free_[k]] = coordinate(free_[k], u[k]);
}

void BoxSpace::sample(SplitMix64& stream, std::span<double> out) const noexcept {
    std::copy(bounds_->lower.begin(), bounds_->lower.end(), out.begin());
    for (const std::size_t i : free_) out[i] = coordinate(i, stream.uniform());
}

double BoxSpace::moved(std::size_t i, double x, double delta, bool reflect) const noexcept {
    if (delta == 0.0) return x;
    const double h = clamp_into((x - lower(i)) / width(i), 0.0, 1.0);
    // With reflect, h = 0.9 and delta = 0.3 give 1.2, mirrored to 0.8; a step still outside after
    // one mirroring is clamped to the wall.
    double t = h + delta;
    if (reflect) {
        if (t < 0.0)
            t = -t;
        else if (t > 1.0)
            t = 2.0 - t;
    }
    return coordinate(i, clamp_into(t, 0.0, 1.0));
}

void BoxSpace::proposal(std::span<const double> point, SplitMix64& stream, double step,
                        std::span<double> out) const noexcept {
    std::copy(point.begin(), point.end(), out.begin());
    for (const std::size_t c : free_) {
        const double u = stream.uniform();
        out[c] = moved(c, point[c], step * (2.0 * u - 1.0), true);
    }
}

}  // namespace orvane::opt
