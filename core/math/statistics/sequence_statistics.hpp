// SequenceStatistics: weighted rows of a fixed dimension, with per-component
// moments and the covariance and correlation matrices. The moments are taken
// about a pivot and scaled, with compensated sums, so data with a large common
// offset or a wide range keep their accuracy; every result is checked finite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/types.hpp"

namespace orvane {

inline constexpr std::size_t SEQUENCE_MAX_DIMENSION = 256;
inline constexpr std::size_t SEQUENCE_MAX_ROWS = 100000;
inline constexpr std::size_t SEQUENCE_MAX_COMPONENTS = 1000000;
inline constexpr std::size_t SEQUENCE_MAX_MATRIX_WORK = 100000000;

// The statistics of evaluate_sequence_batch, by selector.
enum class SequenceStatistic : std::uint8_t {
    Mean = 0,
    Variance = 1,
    StandardDeviation = 2,
    ErrorEstimate = 3,
    Minimum = 4,
    Maximum = 5,
    Covariance = 6,
    Correlation = 7,
};

// Checks the shape limits that bound the memory and work of every
// sequence-based computation; returns the output length of the statistic
// (the dimension, or its square for the two matrices).
std::size_t validate_sequence_shape(std::size_t rows, std::size_t dimension, std::uint8_t selector);

class SequenceStatistics {
public:
    explicit SequenceStatistics(std::size_t dimension);

    // Refuses a row of another length, a non-finite component, a weight that
    // is not finite and >= 0, a weight sum that overflows, and a row beyond
    // the shape limits; a refused row changes nothing.
    void add_weighted(std::span<const Real> row, Real weight);
    // Room for `rows` rows in all.
    void reserve(std::size_t rows);

    [[nodiscard]] std::size_t dimension() const noexcept { return dimension_; }
    [[nodiscard]] std::size_t rows() const noexcept { return weights_.size(); }
    [[nodiscard]] Real total_weight() const noexcept { return total_weight_; }

    [[nodiscard]] std::vector<Real> mean() const;
    [[nodiscard]] std::vector<Real> variance() const;
    [[nodiscard]] std::vector<Real> standard_deviation() const;
    [[nodiscard]] std::vector<Real> error_estimate() const;
    // Over every row, zero-weight rows included.
    [[nodiscard]] std::vector<Real> minimum() const;
    [[nodiscard]] std::vector<Real> maximum() const;
    // Row-major dimension x dimension matrices.
    [[nodiscard]] std::vector<Real> covariance() const;
    [[nodiscard]] std::vector<Real> correlation() const;

private:
    friend class ConvergenceStatistics;

    // Pivot, scale and scaled offset of one component, and its mean.
    struct Centre {
        Real pivot;
        Real scale;
        Real offset;
        Real mean;
    };
    // Per-call quantities shared by every component.
    struct RowScales {
        std::size_t pivot_row;
        std::vector<Real> root_weight;  // sqrt(w_r) / sqrt(W)
    };

    void require_weight() const;
    void require_two_rows() const;
    [[nodiscard]] RowScales row_scales() const;
    [[nodiscard]] Centre centre(std::size_t j, const RowScales& scales) const;
    // z_r = sqrt(w_r / W) (x_rj - mean), written to `out` (rows() values).
    void centred_column(std::size_t j, const Centre& c, const RowScales& scales, Real* out) const;
    [[nodiscard]] Real value(std::size_t r, std::size_t j) const noexcept { return values_[r * dimension_ + j]; }
    // Drops the rows after the first `rows` and restores the total weight
    // they were added to.
    void truncate(std::size_t rows, Real total_weight);

    std::vector<Real> values_;
    std::vector<Real> weights_;
    std::size_t dimension_;
    Real total_weight_ = 0.0;
};

// One statistic of a row-major block of `rows` x `dimension` values, with
// optional weights (1.0 per row without).
std::vector<Real> evaluate_sequence_batch(std::span<const Real> values, std::size_t rows, std::size_t dimension,
                                          std::optional<std::span<const Real>> weights, std::uint8_t selector);

}  // namespace orvane
