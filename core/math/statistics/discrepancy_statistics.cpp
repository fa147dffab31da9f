/*
 * Accumulates, point by point, the two sums that the closed form of the star L2 discrepancy needs.
 * Each added point is checked, combined with the points stored so far, and only then stored
 * itself, so the cost of an add grows with the number of points. The final query reads just the
 * two sums and the count, which makes it cheap and repeatable between adds. The batch function
 * checks its whole input first and then feeds the same accumulator row by row.
 */
#include "core/math/statistics/discrepancy_statistics.hpp"

#include <algorithm>
#include <cmath>

#include "core/error.hpp"
#include "core/math/statistics/sequence_statistics.hpp"

namespace orvane {

namespace discrepancy_detail {

// NaN fails both comparisons and so counts as outside, as do the infinities.
bool in_unit_interval(Real x) noexcept { return x >= 0.0 && x <= 1.0; }

}  // namespace discrepancy_detail

// The pair work limit can bind before the row limit: 4096 rows of dimension 5 cost 83,886,080 and
// pass, while dimension 6 costs 100,663,296 and is refused.
std::size_t validate_discrepancy_shape(std::size_t rows, std::size_t dimension) {
    ORV_REQUIRE(dimension >= 2, "discrepancy dimension must be at least two");
    // Unsigned arithmetic, so a huge input wraps without undefined behaviour, and the value is
    // returned only once the limits below have passed.
    const std::size_t components = rows * dimension;
    validate_sequence_shape(rows, dimension, 0);
    ORV_REQUIRE(rows <= DISCREPANCY_MAX_ROWS, "discrepancy row limit exceeded");
    // rows <= 4096 and dimension <= 256: the product fits in 64 bits.
    ORV_REQUIRE(rows * rows * dimension <= DISCREPANCY_MAX_PAIR_WORK, "discrepancy pair work limit exceeded");
    return components;
}

DiscrepancyStatistics::DiscrepancyStatistics(std::size_t dimension) : dimension_(dimension) {
    // One row is enough to check the dimension alone. It must be nonzero from here on because
    // samples() divides by it.
    validate_discrepancy_shape(1, dimension);
}

void DiscrepancyStatistics::add_weighted(std::span<const Real> point, Real weight) {
    ORV_REQUIRE(weight == 1.0, "discrepancy requires unit weights");
    ORV_REQUIRE(point.size() == dimension_, "discrepancy sample dimension mismatch");
    // Checks the count including the new point, before either sum is touched.
    validate_discrepancy_shape(samples() + 1, dimension_);
    for (const Real x : point)
        ORV_REQUIRE(discrepancy_detail::in_unit_interval(x), "discrepancy coordinates must be finite and in [0,1]");

    const std::size_t d = dimension_;
    // Pairs (i, j) and (j, i) have the same product, so each stored point is visited once and its
    // product doubled.
    for (std::size_t i = 0; i < points_.size(); i += d) {
        const Real* y = points_.data() + i;
        Real product = 1.0;
        for (std::size_t k = 0; k < d; ++k) product *= 1.0 - std::fmax(y[k], point[k]);
        pair_sum_.add(2.0 * product);
    }
    Real diagonal = 1.0;
    Real single = 1.0;
    for (std::size_t k = 0; k < d; ++k) {
        diagonal *= 1.0 - point[k];
        single *= 1.0 - point[k] * point[k];
    }
    // The pair of the point with itself occurs once, hence no factor of two.
    pair_sum_.add(diagonal);
    single_sum_.add(single);
    // Stored last: were the point already in points_, the loop above would pair it with itself as
    // well.
    points_.insert(points_.end(), point.begin(), point.end());
}

void DiscrepancyStatistics::reserve(std::size_t rows) { points_.reserve(rows * dimension_); }

Real DiscrepancyStatistics::discrepancy() const {
    const std::size_t rows = samples();
    ORV_REQUIRE(rows > 0, "discrepancy requires at least one point");
    const Real n = static_cast<Real>(rows);
    const int d = static_cast<int>(dimension_);
    // T^2 = 3^-d - 2^(1-d)/N sum_i prod_k (1 - x_ik^2) + 1/N^2 sum_ij prod_k (1 - max(x_ik, x_jk))
    // (Warnock's formula for the star L2 discrepancy).
    const Real f = (pair_sum_.result() / n) / n;
    const Real e = std::ldexp(1.0, 1 - d) * single_sum_.result() / n;
    const Real h = std::pow(3.0, -static_cast<Real>(d));
    // For the single point (0.5, 0.5), f = 0.25, e = 0.5 * 0.5625 = 0.28125 and h = 1/9, so T^2 is
    // about 0.0799 and the result about 0.283.
    const Real t2 = h + (f - e);
    // Rounding may push a tiny T^2 below zero: allow 8 machine epsilons per term.
    const Real allowance = -static_cast<Real>(d + 2) * std::ldexp(1.0, -49) * (std::fabs(h) + (std::fabs(f) + std::fabs(e)));
    ORV_REQUIRE(std::isfinite(t2) && t2 >= allowance, "invalid discrepancy squared result");
    // A negative T^2 within the allowance becomes 0 here; its square root would be NaN.
    return std::sqrt(std::max(t2, 0.0));
}

Real evaluate_discrepancy_batch(std::span<const Real> values, std::size_t rows, std::size_t dimension,
                                std::optional<std::span<const Real>> weights) {
    validate_discrepancy_shape(rows, dimension);
    ORV_REQUIRE(values.size() == rows * dimension, "discrepancy sample shape mismatch");
    if (weights) {
        ORV_REQUIRE(weights->size() == rows, "discrepancy weight length mismatch");
        for (const Real w : *weights) ORV_REQUIRE(w == 1.0, "discrepancy requires unit weights");
    }
    for (const Real x : values)
        ORV_REQUIRE(discrepancy_detail::in_unit_interval(x), "discrepancy coordinates must be finite and in [0,1]");
    DiscrepancyStatistics s(dimension);
    s.reserve(rows);
    for (std::size_t r = 0; r < rows; ++r) s.add_weighted(values.subspan(r * dimension, dimension), 1.0);
    return s.discrepancy();
}

}  // namespace orvane
