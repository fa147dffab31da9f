// DiscrepancyStatistics: the star L2 discrepancy of a point set in the unit
// cube, a measure of how evenly quasi-Monte Carlo points fill it. The pair
// sum grows with each point, so rows and pair work are bounded.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "core/math/statistics/compensated_sum.hpp"
#include "core/types.hpp"

namespace orvane {

inline constexpr std::size_t DISCREPANCY_MAX_ROWS = 4096;
inline constexpr std::size_t DISCREPANCY_MAX_PAIR_WORK = 100000000;

// Checks the dimension, the sequence shape limits, the row limit and the
// pair work rows^2 x dimension; returns rows x dimension.
std::size_t validate_discrepancy_shape(std::size_t rows, std::size_t dimension);

class DiscrepancyStatistics {
public:
    explicit DiscrepancyStatistics(std::size_t dimension);

    // Only unit weights: the closed form below counts every point once.
    void add_weighted(std::span<const Real> point, Real weight);
    // Room for `rows` points in all.
    void reserve(std::size_t rows);

    [[nodiscard]] std::size_t dimension() const noexcept { return dimension_; }
    [[nodiscard]] std::size_t samples() const noexcept { return points_.size() / dimension_; }
    [[nodiscard]] Real discrepancy() const;

private:
    std::vector<Real> points_;
    std::size_t dimension_;
    // Over ordered pairs (i, j), diagonal included, of prod_k (1 - max(x_ik, x_jk)).
    CompensatedSum pair_sum_;
    // Over points of prod_k (1 - x_ik^2).
    CompensatedSum single_sum_;
};

// The discrepancy of a row-major block of `rows` points of `dimension`
// coordinates; given weights must all be exactly 1.
Real evaluate_discrepancy_batch(std::span<const Real> values, std::size_t rows, std::size_t dimension,
                                std::optional<std::span<const Real>> weights);

}  // namespace orvane
