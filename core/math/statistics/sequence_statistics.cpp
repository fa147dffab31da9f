/*
 * Accumulates weighted rows and computes per-component moments and matrices from them. Rows enter
 * through add_weighted, and the statistics are recomputed from the stored rows on each call. For
 * the moments, row_scales picks a pivot row and normalised root weights once per call, centre
 * derives the scale, offset and mean of one component, and centred_column turns these into values
 * whose squares and products sum to weighted variances and covariances. evaluate_sequence_batch
 * validates a whole block, feeds it to a temporary accumulator and dispatches on the selector.
 */
#include "core/math/statistics/sequence_statistics.hpp"

#include <algorithm>
#include <cmath>

#include "core/error.hpp"
#include "core/math/comparison.hpp"
#include "core/math/statistics/compensated_sum.hpp"

namespace orvane {

std::size_t validate_sequence_shape(std::size_t rows, std::size_t dimension, std::uint8_t selector) {
    ORV_REQUIRE(dimension >= 1 && dimension <= SEQUENCE_MAX_DIMENSION, "sequence dimension must be in 1..={}",
                SEQUENCE_MAX_DIMENSION);
    ORV_REQUIRE(rows >= 1 && rows <= SEQUENCE_MAX_ROWS, "sequence rows must be in 1..={}", SEQUENCE_MAX_ROWS);
    // The separate limits on rows and dimension come first so that this product stays small enough
    // not to wrap, and this limit in turn bounds the matrix product below.
    ORV_REQUIRE(rows * dimension <= SEQUENCE_MAX_COMPONENTS, "sequence component limit exceeded");
    const auto s = static_cast<SequenceStatistic>(selector);
    if (s == SequenceStatistic::Covariance || s == SequenceStatistic::Correlation) {
        // A shape can pass the component limit and still fail here: 2000 rows of dimension 256 are
        // 512,000 components but 131,072,000 units of matrix work.
        ORV_REQUIRE(rows * dimension * dimension <= SEQUENCE_MAX_MATRIX_WORK, "sequence matrix work limit exceeded");
        return dimension * dimension;
    }
    return dimension;
}

SequenceStatistics::SequenceStatistics(std::size_t dimension) : dimension_(dimension) {
    // One row is the smallest legal shape, so this tests the dimension alone.
    validate_sequence_shape(1, dimension, 0);
}

void SequenceStatistics::add_weighted(std::span<const Real> row, Real weight) {
    ORV_REQUIRE(row.size() == dimension_, "sequence sample dimension mismatch");
    for (const Real x : row) ORV_REQUIRE(std::isfinite(x), "nonfinite sequence sample");
    ORV_REQUIRE(std::isfinite(weight) && weight >= 0.0, "invalid sequence weight");
    // The new sum stays in a local until the row is stored, so a refusal below leaves
    // total_weight_ as it was.
    const Real total = total_weight_ + weight;
    ORV_REQUIRE(std::isfinite(total), "sequence weight sum overflow");
    validate_sequence_shape(rows() + 1, dimension_, 0);
    values_.insert(values_.end(), row.begin(), row.end());
    weights_.push_back(weight);
    total_weight_ = total;
}

void SequenceStatistics::reserve(std::size_t rows) {
    values_.reserve(rows * dimension_);
    weights_.reserve(rows);
}

// The caller passes the earlier total because subtracting the dropped weights could leave rounding
// error in it. `rows` must not exceed the current count, or the resizes would append zero rows.
void SequenceStatistics::truncate(std::size_t rows, Real total_weight) {
    values_.resize(rows * dimension_);
    weights_.resize(rows);
    total_weight_ = total_weight;
}

// A positive total also proves that at least one row is stored, which row_scales, minimum and
// maximum rely on when they read the first row.
void SequenceStatistics::require_weight() const {
    ORV_REQUIRE(total_weight_ > 0.0 && std::isfinite(total_weight_), "sequence total weight must be positive");
}

// Zero-weight rows count too, as they do in the n / (n - 1) correction this protects from a zero
// divisor.
void SequenceStatistics::require_two_rows() const {
    ORV_REQUIRE(rows() >= 2, "sequence moments require at least two rows");
}

SequenceStatistics::RowScales SequenceStatistics::row_scales() const {
    RowScales s{0, std::vector<Real>(rows())};
    // The heaviest row, the last one among equals, in IEEE total order.
    for (std::size_t r = 1; r < rows(); ++r)
        if (total_cmp(weights_[r], weights_[s.pivot_row]) >= 0) s.pivot_row = r;
    // Taking the roots before dividing keeps a tiny weight share from underflowing to zero. The
    // squares of the root weights sum to 1 up to rounding.
    const Real root_total = std::sqrt(total_weight_);
    for (std::size_t r = 0; r < rows(); ++r) s.root_weight[r] = std::sqrt(weights_[r]) / root_total;
    return s;
}

// Writes each value as pivot + scale * y with y in [-1, 1] and averages y. For values 100 and 102
// with equal weights the pivot is 102, the scale 2 and the offset -0.5, so the mean is 102 + 2 *
// -0.5 = 101.
SequenceStatistics::Centre SequenceStatistics::centre(std::size_t j, const RowScales& scales) const {
    const std::size_t n = rows();
    Real p = value(scales.pivot_row, j);
    Real c = 0.0;
    for (std::size_t r = 0; r < n; ++r)
        if (weights_[r] > 0.0) c = std::fmax(c, std::fabs(value(r, j) - p));
    if (!std::isfinite(c)) {
        // The differences overflowed: scale about 0 instead.
        p = 0.0;
        c = 0.0;
        for (std::size_t r = 0; r < n; ++r)
            if (weights_[r] > 0.0) c = std::fmax(c, std::fabs(value(r, j)));
    }
    // Every row with positive weight equals the pivot, so the mean is exact and the division by c
    // below is avoided.
    if (c == 0.0) return {p, 0.0, 0.0, p};

    CompensatedSum s1;
    CompensatedSum s2;
    for (std::size_t r = 0; r < n; ++r) {
        if (!(weights_[r] > 0.0)) continue;
        const Real s = scales.root_weight[r];
        const Real y = (value(r, j) - p) / c;
        // Multiplying by the root weight twice, not by its square, avoids forming a product that
        // could underflow on its own.
        s1.add(s * (s * y));
        s2.add(s * (c * (s * y)));
    }
    const Real offset = s1.result();
    const Real m = p + s2.result();
    // The pivot form is kept only when the spread is at most half the pivot's size. Values 1 and 9
    // have pivot 9 and scale 8, and 8 > 4.5 sends them to the direct sum. A pivot reset to 0 goes
    // there as well.
    if (std::isfinite(m) && c <= std::fabs(p) * 0.5) return {p, c, offset, m};

    // The offset is not small against the pivot: the plain weighted mean is
    // the more accurate one.
    CompensatedSum s3;
    for (std::size_t r = 0; r < n; ++r) {
        if (!(weights_[r] > 0.0)) continue;
        const Real q = weights_[r] / total_weight_;
        // A weight share that underflowed to zero would drop the row, so its root weight is
        // applied twice instead.
        if (q != 0.0) {
            s3.add(q * value(r, j));
        } else {
            const Real s = scales.root_weight[r];
            s3.add(s * (s * value(r, j)));
        }
    }
    const Real direct = s3.result();
    ORV_REQUIRE(std::isfinite(direct), "sequence statistic result is nonfinite");
    // Only the mean comes from the direct sum. Pivot, scale and offset still belong together, and
    // centred_column uses those three.
    return {p, c, offset, direct};
}

void SequenceStatistics::centred_column(std::size_t j, const Centre& c, const RowScales& scales, Real* out) const {
    for (std::size_t r = 0; r < rows(); ++r) {
        // Zero-weight rows took no part in choosing the scale, so they are skipped here, and a
        // zero scale must not reach the division.
        if (weights_[r] == 0.0 || c.scale == 0.0) {
            out[r] = 0.0;
            continue;
        }
        // For equally weighted values 1 and 9 (pivot 9, scale 8, offset -0.5) the first row gives
        // 8 * ((-1 + 0.5) * sqrt(0.5)), about -2.83, whose square is 8.
        const Real z = c.scale * (((value(r, j) - c.pivot) / c.scale - c.offset) * scales.root_weight[r]);
        ORV_REQUIRE(std::isfinite(z), "sequence statistic result is nonfinite");
        out[r] = z;
    }
}

std::vector<Real> SequenceStatistics::mean() const {
    require_weight();
    const RowScales scales = row_scales();
    std::vector<Real> out(dimension_);
    for (std::size_t j = 0; j < dimension_; ++j) out[j] = centre(j, scales).mean;
    return out;
}

std::vector<Real> SequenceStatistics::variance() const {
    require_weight();
    require_two_rows();
    const RowScales scales = row_scales();
    const Real n = static_cast<Real>(rows());
    std::vector<Real> column(rows());
    std::vector<Real> out(dimension_);
    for (std::size_t j = 0; j < dimension_; ++j) {
        centred_column(j, centre(j, scales), scales, column.data());
        CompensatedSum squares;
        for (const Real z : column) squares.add(z * z);
        // The squares sum to the variance about the weighted mean, and the correction uses the row
        // count, not the weights, so scaling all weights alike changes nothing beyond rounding.
        // Values 0 and 4 with weights 1 and 3 have mean 3 and squares summing to 3, giving 3 * 2 /
        // 1 = 6.
        const Real v = squares.result() * (n / (n - 1.0));
        ORV_REQUIRE(std::isfinite(v), "sequence statistic result is nonfinite");
        out[j] = v;
    }
    return out;
}

std::vector<Real> SequenceStatistics::standard_deviation() const {
    std::vector<Real> out = variance();
    for (Real& v : out) v = std::sqrt(v);
    return out;
}

std::vector<Real> SequenceStatistics::error_estimate() const {
    std::vector<Real> out = variance();
    // The divisor is the root of the row count whatever the weights are: two rows with variance 32
    // give sqrt(32) / sqrt(2) = 4.
    const Real root_rows = std::sqrt(static_cast<Real>(rows()));
    for (Real& v : out) v = std::sqrt(v) / root_rows;
    return out;
}

std::vector<Real> SequenceStatistics::minimum() const {
    require_weight();
    std::vector<Real> out(values_.begin(), values_.begin() + static_cast<std::ptrdiff_t>(dimension_));
    for (std::size_t r = 1; r < rows(); ++r)
        for (std::size_t j = 0; j < dimension_; ++j) out[j] = std::fmin(out[j], value(r, j));
    return out;
}

std::vector<Real> SequenceStatistics::maximum() const {
    require_weight();
    std::vector<Real> out(values_.begin(), values_.begin() + static_cast<std::ptrdiff_t>(dimension_));
    for (std::size_t r = 1; r < rows(); ++r)
        for (std::size_t j = 0; j < dimension_; ++j) out[j] = std::fmax(out[j], value(r, j));
    return out;
}

std::vector<Real> SequenceStatistics::covariance() const {
    require_weight();
    require_two_rows();
    // add_weighted checks rows only against the vector limits, so the matrix work limit has to be
    // applied here, before the columns are allocated.
    validate_sequence_shape(rows(), dimension_, static_cast<std::uint8_t>(SequenceStatistic::Covariance));
    const std::size_t n = rows();
    const std::size_t d = dimension_;
    const RowScales scales = row_scales();
    // Every centred column once, column-major, before the d(d+1)/2 products.
    std::vector<Real> columns(n * d);
    for (std::size_t j = 0; j < d; ++j) centred_column(j, centre(j, scales), scales, columns.data() + j * n);

    const Real correction = static_cast<Real>(n) / (static_cast<Real>(n) - 1.0);
    std::vector<Real> out(d * d);
    for (std::size_t i = 0; i < d; ++i) {
        const Real* zi = columns.data() + i * n;
        // Only the upper triangle is computed and each entry is mirrored, which makes the matrix
        // exactly symmetric.
        for (std::size_t j = i; j < d; ++j) {
            const Real* zj = columns.data() + j * n;
            CompensatedSum products;
            for (std::size_t r = 0; r < n; ++r) products.add(zi[r] * zj[r]);
            const Real cij = correction * products.result();
            ORV_REQUIRE(std::isfinite(cij), "sequence statistic result is nonfinite");
            out[i * d + j] = cij;
            out[j * d + i] = cij;
        }
    }
    return out;
}

std::vector<Real> SequenceStatistics::correlation() const {
    std::vector<Real> out = covariance();
    const std::size_t d = dimension_;
    std::vector<Real> sd(d);
    // The deviations are saved first because the loop below overwrites the covariance matrix in
    // place, diagonal included.
    for (std::size_t i = 0; i < d; ++i) sd[i] = std::sqrt(out[i * d + i]);
    for (std::size_t i = 0; i < d; ++i) {
        for (std::size_t j = 0; j < d; ++j) {
            Real rho;
            if (i == j) {
                rho = 1.0;
            } else if (sd[i] == 0.0 && sd[j] == 0.0) {
                // Two constant components count as fully correlated, while a constant and a
                // varying one get 0. Both cases avoid dividing by zero.
                rho = 1.0;
            } else if (sd[i] == 0.0 || sd[j] == 0.0) {
                rho = 0.0;
            } else {
                // The larger deviation first keeps the quotient from underflowing.
                rho = (out[i * d + j] / std::max(sd[i], sd[j])) / std::min(sd[i], sd[j]);
                ORV_REQUIRE(std::isfinite(rho), "sequence statistic result is nonfinite");
            }
            out[i * d + j] = rho;
        }
    }
    return out;
}

std::vector<Real> evaluate_sequence_batch(std::span<const Real> values, std::size_t rows, std::size_t dimension,
                                          std::optional<std::span<const Real>> weights, std::uint8_t selector) {
    // validate_sequence_shape treats an unknown selector as a vector statistic, so the range is
    // checked here first.
    ORV_REQUIRE(selector <= static_cast<std::uint8_t>(SequenceStatistic::Correlation),
                "unknown sequence statistic selector {}", selector);
    validate_sequence_shape(rows, dimension, selector);
    // This exact match keeps every subspan taken below inside the block.
    ORV_REQUIRE(values.size() == rows * dimension, "sequence sample shape mismatch");
    ORV_REQUIRE(!weights || weights->size() == rows, "sequence weight length mismatch");
    SequenceStatistics s(dimension);
    s.reserve(rows);
    for (std::size_t r = 0; r < rows; ++r)
        s.add_weighted(values.subspan(r * dimension, dimension), weights ? (*weights)[r] : 1.0);

    switch (static_cast<SequenceStatistic>(selector)) {
        case SequenceStatistic::Mean: return s.mean();
        case SequenceStatistic::Variance: return s.variance();
        case SequenceStatistic::StandardDeviation: return s.standard_deviation();
        case SequenceStatistic::ErrorEstimate: return s.error_estimate();
        case SequenceStatistic::Minimum: return s.minimum();
        case SequenceStatistic::Maximum: return s.maximum();
        case SequenceStatistic::Covariance: return s.covariance();
        case SequenceStatistic::Correlation: return s.correlation();
    }
    // Not reached, since each selector that passes the check above returns from the switch.
    return {};
}

}  // namespace orvane
