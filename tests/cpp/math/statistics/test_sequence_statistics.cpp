/*
 * Pins the statistics of vector-valued samples, where each row holds one sample of a fixed
 * dimension. Most calls go through batch, which derives the row count from the flat data and
 * passes a selector to evaluate_sequence_batch; shape checks and the SequenceStatistics
 * accumulator are also called directly. The tests cover size limits and their order, rejected
 * rows, and numerical accuracy under large offsets and overflow. A weighted case is compared with
 * sums computed from the definition.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "core/math/statistics/sequence_statistics.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace sequence_statistics_test {

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real kInf = std::numeric_limits<Real>::infinity();

// The order of the numbers matters to the tests: selectors from COVARIANCE upwards return a
// matrix, and one test loops from MEAN to CORRELATION.
constexpr std::uint8_t MEAN = 0, VARIANCE = 1, STANDARD_DEVIATION = 2, ERROR_ESTIMATE = 3, MINIMUM = 4,
                       MAXIMUM = 5, COVARIANCE = 6, CORRELATION = 7;

// The dimension must not be 0, since it is a divisor. The division also drops an incomplete last
// row, so tests that need a wrong row count call evaluate_sequence_batch themselves.
std::vector<Real> batch(const std::vector<Real>& values, std::size_t dimension, std::uint8_t selector,
                        std::optional<std::vector<Real>> weights = std::nullopt) {
    std::optional<std::span<const Real>> w;
    if (weights) w = std::span<const Real>(*weights);
    return evaluate_sequence_batch(values, values.size() / dimension, dimension, w, selector);
}

// Distance in units in the last place.
long long ulps(Real a, Real b) {
    // Read as integers, neighbouring doubles of the same sign differ by 1, so the difference of
    // the bit patterns counts the steps between them. Both arguments must have the same sign for
    // this to hold. Copying the bytes avoids reading a double through a pointer of another type.
    long long ia, ib;
    std::memcpy(&ia, &a, sizeof a);
    std::memcpy(&ib, &b, sizeof b);
    return std::llabs(ia - ib);
}

TEST(SequenceStatistics, ShapeLimits) {
    struct Case {
        std::size_t rows, dimension;
        std::uint8_t selector;
        const char* message;  // nullptr: accepted
    };
    // Three limits meet here. The components are rows x dimension, and 100000 x 10 = 1,000,000 is
    // still accepted. The work for a matrix is rows x dimension x dimension, so 2000 x 224 passes
    // for the mean with 448,000 components but fails for the covariance.
    const Case cases[] = {
        {1, 0, MEAN, "sequence dimension must be in 1..=256"},
        {1, 257, MEAN, "sequence dimension must be in 1..=256"},
        {0, 0, MEAN, "sequence dimension must be in 1..=256"},  // the dimension is checked first
        {0, 1, MEAN, "sequence rows must be in 1..=100000"},
        {100001, 1, MEAN, "sequence rows must be in 1..=100000"},
        {100000, 10, MEAN, nullptr},
        {3906, 256, MEAN, nullptr},  // 999,936 components
        {3907, 256, MEAN, "sequence component limit exceeded"},  // 1,000,192
        {2000, 224, MEAN, nullptr},
        {2000, 224, COVARIANCE, "sequence matrix work limit exceeded"},  // 100,352,000
        {2000, 224, CORRELATION, "sequence matrix work limit exceeded"},
        {1992, 224, COVARIANCE, nullptr},  // 99,950,592
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rows << " x " << c.dimension << " selector " << int(c.selector));
        if (c.message) {
            EXPECT_CORE_ERROR((void)validate_sequence_shape(c.rows, c.dimension, c.selector), c.message);
        } else {
            // Matrix selectors give dimension squared outputs, for example 224 x 224 = 50,176, and
            // the others one output per component.
            const std::size_t expected = c.selector >= COVARIANCE ? c.dimension * c.dimension : c.dimension;
            EXPECT_EQ(validate_sequence_shape(c.rows, c.dimension, c.selector), expected);
        }
    }
    EXPECT_CORE_ERROR(SequenceStatistics(0), "sequence dimension must be in 1..=256");
}

TEST(SequenceStatistics, BatchChecksShapeBeforeTheData) {
    // 256 x 3906 rows pass; one more row exceeds the component limit
    const std::vector<Real> big(256 * 3906, 0.5);
    EXPECT_EQ(batch(big, 256, MEAN), std::vector<Real>(256, 0.5));
    // The data holds 3906 rows, so the claimed 3907 is also a shape mismatch; the limit is
    // reported because it is checked before the data length.
    EXPECT_CORE_ERROR((void)evaluate_sequence_batch(big, 3907, 256, std::nullopt, MEAN),
                      "sequence component limit exceeded");

    // The covariance of 2000 x 224 exceeds the work limit; its mean does not.
    const std::vector<Real> wide(2000 * 224, 1.0);
    EXPECT_EQ(batch(wide, 224, MEAN), std::vector<Real>(224, 1.0));
    EXPECT_CORE_ERROR((void)batch(wide, 224, COVARIANCE), "sequence matrix work limit exceeded");

    const std::vector<Real> six = {1, 2, 3, 4, 5, 6};
    // Four rows of two need 8 values and only 6 are given; in the next check three rows meet two
    // weights.
    EXPECT_CORE_ERROR((void)evaluate_sequence_batch(six, 4, 2, std::nullopt, MEAN), "sequence sample shape mismatch");
    EXPECT_CORE_ERROR((void)batch(six, 2, MEAN, std::vector<Real>{1, 1}), "sequence weight length mismatch");
}

TEST(SequenceStatistics, RowChecksLeaveTheAccumulatorUnchanged) {
    SequenceStatistics s(2);
    s.add_weighted(std::vector<Real>{1, 2}, 1.0);
    struct Case {
        std::vector<Real> row;
        Real weight;
        const char* message;
    };
    // The order of the last two rows matters. Adding the largest double to the total of 1 rounds
    // back to that double and is accepted; adding it again overflows, which the final row expects
    // to be refused.
    const Case cases[] = {
        {{1, 2, 3}, 1.0, "sequence sample dimension mismatch"},
        {{1, kNaN}, -1.0, "nonfinite sequence sample"},  // components before the weight
        {{kInf, 1}, 1.0, "nonfinite sequence sample"},
        {{1, 1}, -1.0, "invalid sequence weight"},
        {{1, 1}, kNaN, "invalid sequence weight"},
        {{1, 1}, kInf, "invalid sequence weight"},
        {{1, 1}, std::numeric_limits<Real>::max(), nullptr},
        {{1, 1}, std::numeric_limits<Real>::max(), "sequence weight sum overflow"},
    };
    for (std::size_t row_index = 0; row_index < std::size(cases); ++row_index) {
        const Case& c = cases[row_index];
        SCOPED_TRACE(::testing::Message() << "row " << row_index);
        // Taken before the call, so that a refused row can be shown to have changed neither the
        // count nor the total.
        const std::size_t rows = s.rows();
        const Real total = s.total_weight();
        if (c.message) {
            EXPECT_CORE_ERROR(s.add_weighted(c.row, c.weight), c.message);
            EXPECT_EQ(s.rows(), rows);
            EXPECT_EQ(s.total_weight(), total);
        } else {
            s.add_weighted(c.row, c.weight);
        }
    }
    // 0 and -0 are valid weights
    s.add_weighted(std::vector<Real>{1, 1}, -0.0);
    // The three rows are the first one, the one with the largest weight and the one with weight
    // -0.0; the refused rows left no trace.
    EXPECT_EQ(s.rows(), 3u);
}

TEST(SequenceStatistics, MomentsOfProportionalColumns) {
    // The second column is twice the first. The first has mean 3 and variance (4 + 0 + 4) / 2 = 4,
    // so the covariance is 8, the second variance 16 and the correlation 1.
    const std::vector<Real> rows = {1, 2, 3, 6, 5, 10};
    EXPECT_EQ(batch(rows, 2, MEAN), (std::vector<Real>{3, 6}));

    // The square-root weights leave the variances a few ulps above (4, 16).
    const std::vector<Real> var = batch(rows, 2, VARIANCE);
    EXPECT_EQ(var, (std::vector<Real>{4.000000000000001, 16.000000000000004}));
    const std::vector<Real> cov = batch(rows, 2, COVARIANCE);
    const Real expected_cov[] = {4, 8, 8, 16};
    for (int i = 0; i < 4; ++i) EXPECT_LE(ulps(cov[i], expected_cov[i]), 4) << i;
    // The two off-diagonal entries must agree to the last bit, not just within the tolerance
    // above.
    EXPECT_EQ(cov[1], cov[2]);
    for (const Real r : batch(rows, 2, CORRELATION)) EXPECT_LE(ulps(r, 1.0), 4);

    const std::vector<Real> sd = batch(rows, 2, STANDARD_DEVIATION);
    // Exact equality: the deviation has to be the root of the very variance returned above,
    // rounding included.
    EXPECT_EQ(sd[0], std::sqrt(var[0]));
    EXPECT_EQ(sd[1], std::sqrt(var[1]));
    const std::vector<Real> se = batch(rows, 2, ERROR_ESTIMATE);
    // Two roots and a division can round differently from the root of var / 3, so the form of this
    // expression matters.
    EXPECT_EQ(se[0], std::sqrt(var[0]) / std::sqrt(3.0));
    EXPECT_EQ(batch(rows, 2, MINIMUM), (std::vector<Real>{1, 2}));
    EXPECT_EQ(batch(rows, 2, MAXIMUM), (std::vector<Real>{5, 10}));
}

TEST(SequenceStatistics, LargeCommonOffsetKeepsItsAccuracy) {
    // The pivot is the last of the equally weighted rows, 1e9 + 3.
    const std::vector<Real> rows = {1e9 + 1, 1e9 + 2, 1e9 + 3};
    EXPECT_EQ(batch(rows, 1, MEAN), std::vector<Real>{1000000002.0});
    EXPECT_EQ(batch(rows, 1, VARIANCE), std::vector<Real>{1.0000000000000002});
}

TEST(SequenceStatistics, OverflowingDifferencesScaleAboutZero) {
    const Real big = 1e308;
    // The difference 2e308 is not representable, so no row can serve as the pivot; the mean and
    // the minimum must still come out finite.
    const std::vector<Real> rows = {-big, big};
    EXPECT_EQ(batch(rows, 1, MEAN), std::vector<Real>{0.0});
    EXPECT_EQ(batch(rows, 1, MINIMUM), std::vector<Real>{-big});
    // the variance 4e616 / 2 is out of range
    EXPECT_CORE_ERROR((void)batch(rows, 1, VARIANCE), "sequence statistic result is nonfinite");
}

TEST(SequenceStatistics, ConstantComponents) {
    // columns: constant 2, constant 5, varying
    const std::vector<Real> rows = {2, 5, 1, 2, 5, 2, 2, 5, 4};
    const std::vector<Real> var = batch(rows, 3, VARIANCE);
    EXPECT_EQ(var[0], 0.0);
    EXPECT_EQ(var[1], 0.0);
    // A constant column has variance 0, so the usual quotient would be 0 / 0. The result is fixed
    // by convention instead: 1 for two constant columns and on the diagonal, 0 for a constant
    // column against a varying one.
    const std::vector<Real> rho = batch(rows, 3, CORRELATION);
    EXPECT_EQ(rho[0 * 3 + 1], 1.0);  // both constant
    EXPECT_EQ(rho[0 * 3 + 2], 0.0);  // exactly one constant
    EXPECT_EQ(rho[2 * 3 + 1], 0.0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rho[i * 3 + i], 1.0);
}

TEST(SequenceStatistics, WeightsAndRowCounts) {
    // All weights 0: every statistic fails, the extremes included.
    const std::vector<Real> rows = {1, 2, 3};
    for (std::uint8_t s = MEAN; s <= CORRELATION; ++s)
        EXPECT_CORE_ERROR((void)batch(rows, 1, s, std::vector<Real>{0, 0, 0}), "sequence total weight must be positive");

    // A single row: the mean and extremes succeed, the moments need two rows.
    const std::vector<Real> one = {1, 2};
    EXPECT_EQ(batch(one, 2, MEAN), (std::vector<Real>{1, 2}));
    EXPECT_EQ(batch(one, 2, MAXIMUM), (std::vector<Real>{1, 2}));
    for (std::uint8_t s : {VARIANCE, STANDARD_DEVIATION, ERROR_ESTIMATE, COVARIANCE, CORRELATION})
        EXPECT_CORE_ERROR((void)batch(one, 2, s), "sequence moments require at least two rows");

    // A zero-weight row counts in the rows and the extremes, not in the mean.
    const std::vector<Real> with_zero = {1, 3, 100};
    const std::vector<Real> w = {1, 1, 0};
    // (1 + 3) / 2 = 2: the 100 has no weight, yet the next line still finds it as the maximum.
    EXPECT_EQ(batch(with_zero, 1, MEAN, w), std::vector<Real>{2});
    EXPECT_EQ(batch(with_zero, 1, MAXIMUM, w), std::vector<Real>{100});
    // centred sum (1 + 1) / 2 = 1, corrected by R / (R - 1) = 3 / 2
    EXPECT_NEAR(batch(with_zero, 1, VARIANCE, w)[0], 1.5, 1e-15);
}

TEST(SequenceStatistics, WeightedCovarianceMatchesTheDefinition) {
    const std::vector<Real> rows = {0.1, 2.0, -0.4, 1.5, 0.9, -3.0, 0.25, 0.0};
    const std::vector<Real> w = {0.5, 2.0, 1.0, 0.25};
    // The sum of the weights, 0.5 + 2 + 1 + 0.25, written out by hand; it must change with them.
    const Real W = 3.75;
    // The weighted sums are 0.2125 and 1, so the means are about 0.0567 and 0.2667. They have to
    // be complete before the second loop, which takes deviations from them.
    Real mx = 0, my = 0;
    for (int r = 0; r < 4; ++r) {
        mx += w[r] * rows[2 * r] / W;
        my += w[r] * rows[2 * r + 1] / W;
    }
    Real cxx = 0, cxy = 0, cyy = 0;
    for (int r = 0; r < 4; ++r) {
        const Real dx = rows[2 * r] - mx, dy = rows[2 * r + 1] - my;
        cxx += w[r] * dx * dx / W;
        cxy += w[r] * dx * dy / W;
        cyy += w[r] * dy * dy / W;
    }
    // The correction is R / (R - 1) with R = 4 rows, independent of the weights.
    const Real k = 4.0 / 3.0;
    const std::vector<Real> mean = batch(rows, 2, MEAN, w);
    EXPECT_NEAR(mean[0], mx, 1e-15);
    EXPECT_NEAR(mean[1], my, 1e-15);
    const std::vector<Real> cov = batch(rows, 2, COVARIANCE, w);
    EXPECT_NEAR(cov[0], k * cxx, 1e-14);
    EXPECT_NEAR(cov[1], k * cxy, 1e-14);
    // Index 3 is the second diagonal entry of the flattened 2 x 2 matrix.
    EXPECT_NEAR(cov[3], k * cyy, 1e-14);
    const std::vector<Real> rho = batch(rows, 2, CORRELATION, w);
    // The factor k appears in the covariance and in both variances, so it cancels and the
    // uncorrected sums suffice.
    EXPECT_NEAR(rho[1], cxy / std::sqrt(cxx * cyy), 1e-14);
}

}  // namespace sequence_statistics_test
}  // namespace orvane
