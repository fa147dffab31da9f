// The random stream of a global run (SplitMix64) and the box it searches
// (BoxSpace): the mapping between the box and the unit cube of its free
// coordinates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "optimize/problem.hpp"
#include "support/assert.hpp"

namespace orvane::opt {

// SplitMix64 (Steele, Lea and Flood 2014). The seed is the initial state as
// given, so 0 is as good a seed as any other.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) noexcept : state_(seed) {}

    [[nodiscard]] std::uint64_t next() noexcept {
        state_ += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // One of the 2^53 multiples of 2^-53 in [0, 1); one step of the stream.
    [[nodiscard]] double uniform() noexcept { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    // An index in [0, m), every index equally likely: draws below 2^64 mod m
    // are rejected so that the accepted range is a whole number of periods.
    [[nodiscard]] std::uint64_t below(std::uint64_t m) {
        ORV_ASSERT(m > 0, "index draw below 0");
        const std::uint64_t threshold = (0 - m) % m;
        std::uint64_t r = next();
        while (r < threshold) r = next();
        return r % m;
    }

    [[nodiscard]] std::uint64_t state() const noexcept { return state_; }

private:
    std::uint64_t state_;
};

// The box of one run. Holds a reference to the bounds, which must outlive it.
class BoxSpace {
public:
    explicit BoxSpace(const Bounds& bounds);

    [[nodiscard]] const Bounds& bounds() const noexcept { return *bounds_; }
    // Indices with lower < upper, ascending; the others are fixed.
    [[nodiscard]] std::span<const std::size_t> free() const noexcept { return free_; }
    [[nodiscard]] std::size_t dimension() const noexcept { return bounds_->lower.size(); }
    [[nodiscard]] double lower(std::size_t i) const noexcept { return bounds_->lower[i]; }
    [[nodiscard]] double upper(std::size_t i) const noexcept { return bounds_->upper[i]; }
    [[nodiscard]] double width(std::size_t i) const noexcept { return bounds_->upper[i] - bounds_->lower[i]; }

    // Unit value to physical value of coordinate i. Measuring from the nearer
    // end makes u = 0 give exactly lower[i] and u = 1 exactly upper[i].
    [[nodiscard]] double coordinate(std::size_t i, double u) const noexcept;
    // One unit value per free coordinate, each clamped into [0, 1].
    void normalized(std::span<const double> x, std::span<double> out) const noexcept;
    // A full point from one unit value per free coordinate; fixed coordinates
    // take their bound.
    void physical(std::span<const double> u, std::span<double> out) const noexcept;
    // A uniform point of the box: one draw per free coordinate, ascending.
    void sample(SplitMix64& stream, std::span<double> out) const noexcept;
    // Coordinate i of value x moved by delta box widths; with reflect, a step
    // past a wall is mirrored back once, else it stops at the wall.
    [[nodiscard]] double moved(std::size_t i, double x, double delta, bool reflect) const noexcept;
    // A copy of the point whose free coordinates each move by a uniform amount
    // in [-step, step) of the box width, reflected at the walls.
    void proposal(std::span<const double> point, SplitMix64& stream, double step, std::span<double> out) const noexcept;

private:
    const Bounds* bounds_;
    std::vector<std::size_t> free_;
};

// x clamped into [lo, hi]; NaN passes through.
[[nodiscard]] constexpr double clamp_into(double x, double lo, double hi) noexcept {
    return x < lo ? lo : (x > hi ? hi : x);
}

}  // namespace orvane::opt
