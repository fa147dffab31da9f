/*
 * Checks the star L2 discrepancy of point sets in the unit cube, given as one flat row-major array
 * or added point by point. Results are compared with a direct evaluation of the closed form, and
 * with a fixed value for a single point. The rest pins the limits on shape and pair work, and the
 * order in which bad input is reported, since several inputs break more than one rule at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "core/math/statistics/discrepancy_statistics.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace discrepancy_statistics_test {

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

Real batch(const std::vector<Real>& values, std::size_t dimension,
           std::optional<std::vector<Real>> weights = std::nullopt) {
    // The rows are derived from the array size by integer division, so dimension must not be zero.
    // Tests of a mismatched shape call the batch function directly.
    std::optional<std::span<const Real>> w;
    if (weights) w = std::span<const Real>(*weights);
    return evaluate_discrepancy_batch(values, values.size() / dimension, dimension, w);
}

// Direct evaluation of the star L2 discrepancy closed form (Warnock), in
// long double, for comparison.
Real warnock(const std::vector<Real>& x, std::size_t d) {
    // The square is 3^-d - 2^(1-d) / n x (sum over points of the product of 1 - x^2) + 1 / n^2 x
    // (sum over pairs of the product of 1 - max).
    const std::size_t n = x.size() / d;
    long double pairs = 0, singles = 0;
    for (std::size_t i = 0; i < n; ++i) {
        long double s = 1;
        for (std::size_t k = 0; k < d; ++k) s *= 1.0L - (long double)x[i * d + k] * x[i * d + k];
        singles += s;
        // Ordered pairs are summed, including each point with itself, which is why the total is
        // divided by n twice.
        for (std::size_t j = 0; j < n; ++j) {
            long double p = 1;
            for (std::size_t k = 0; k < d; ++k) p *= 1.0L - std::max((long double)x[i * d + k], (long double)x[j * d + k]);
            pairs += p;
        }
    }
    // d is unsigned, so it is converted before the minus sign is applied; negating it as an
    // integer would wrap to a huge value.
    const long double t2 = std::pow(3.0L, -(long double)d) - std::pow(2.0L, 1.0L - d) * singles / n + pairs / n / n;
    return static_cast<Real>(std::sqrt(t2));
}

TEST(DiscrepancyStatistics, SinglePoint) {
    // By the closed form: 1/9 - 0.5 x 0.75^2 + 0.5^2 = 0.0798611, whose square root is 0.282597.
    EXPECT_EQ(batch({0.5, 0.5}, 2), 0.2825970826302195);
    DiscrepancyStatistics s(2);
    EXPECT_CORE_ERROR((void)s.discrepancy(), "discrepancy requires at least one point");
    s.add_weighted(std::vector<Real>{0.5, 0.5}, 1.0);
    EXPECT_EQ(s.discrepancy(), 0.2825970826302195);
}

TEST(DiscrepancyStatistics, AgreesWithTheClosedForm) {
    // a 2-d Halton-like set and a corner-heavy 3-d set
    std::vector<Real> a;
    for (int i = 1; i <= 50; ++i) {
        a.push_back(std::fmod(i * 0.6180339887498949, 1.0));
        a.push_back((i - 0.5) / 50.0);
    }
    EXPECT_NEAR(batch(a, 2), warnock(a, 2), 1e-14);
    // Four points, among them the corners (0, 0, 0) and (1, 1, 1), and a negative zero, which must
    // act as 0.
    const std::vector<Real> b = {0, 0, 0, 1, 1, 1, -0.0, 0.25, 1, 0.5, 0.5, 0.5};
    EXPECT_NEAR(batch(b, 3), warnock(b, 3), 1e-14);
}

TEST(DiscrepancyStatistics, ShapeAndInputChecks) {
    struct Case {
        std::size_t rows, dimension;
        const char* message;  // nullptr: accepted
    };
    // Row {0, 1} shows the dimension is checked before the row count. 3906 x 256 = 999,936
    // components pass the component check and fail on pair work, while 3907 x 256 = 1,000,192 are
    // refused earlier, for their number.
    const Case cases[] = {
        {1, 1, "discrepancy dimension must be at least two"},
        {0, 1, "discrepancy dimension must be at least two"},
        {0, 2, "sequence rows must be in 1..=100000"},
        {1, 257, "sequence dimension must be in 1..=256"},
        {4096, 2, nullptr},
        {4097, 2, "discrepancy row limit exceeded"},
        {4096, 5, nullptr},                                      // 83,886,080 pair work
        {4096, 6, "discrepancy pair work limit exceeded"},       // 100,663,296
        {3906, 256, "discrepancy pair work limit exceeded"},
        {4097, 244, "discrepancy row limit exceeded"},
        {3907, 256, "sequence component limit exceeded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rows << " x " << c.dimension);
        if (c.message)
            EXPECT_CORE_ERROR((void)validate_discrepancy_shape(c.rows, c.dimension), c.message);
        else
            EXPECT_EQ(validate_discrepancy_shape(c.rows, c.dimension), c.rows * c.dimension);
    }

    EXPECT_CORE_ERROR((void)batch({0.5}, 1), "discrepancy dimension must be at least two");
    EXPECT_CORE_ERROR((void)evaluate_discrepancy_batch(std::vector<Real>{0.5, 0.5, 0.5}, 2, 2, std::nullopt),
                      "discrepancy sample shape mismatch");
    EXPECT_CORE_ERROR((void)batch({0.5, 0.5}, 2, std::vector<Real>{1, 1}), "discrepancy weight length mismatch");
    // unit weights are checked before the coordinates
    EXPECT_CORE_ERROR((void)batch({0.5, 2.0, 0.5, 0.5}, 2, std::vector<Real>{1.0, 0.5}),
                      "discrepancy requires unit weights");
    EXPECT_EQ(batch({0.5, 0.5}, 2, std::vector<Real>{1.0}), 0.2825970826302195);
    // The first value is the next double above 1, so the upper bound has no tolerance.
    for (const Real x : {1.0000000000000002, kNaN, -0.1, std::numeric_limits<Real>::infinity()})
        EXPECT_CORE_ERROR((void)batch({0.5, x}, 2), "discrepancy coordinates must be finite and in [0,1]");
    EXPECT_NO_THROW((void)batch({-0.0, 1.0}, 2));

    // the accumulator checks weight, length, shape, coordinates, in that order
    DiscrepancyStatistics s(2);
    // Each call repairs just the fault reported by the one before, which exposes the next check.
    EXPECT_CORE_ERROR(s.add_weighted(std::vector<Real>{2, 2, 2}, 0.5), "discrepancy requires unit weights");
    EXPECT_CORE_ERROR(s.add_weighted(std::vector<Real>{2, 2, 2}, 1.0), "discrepancy sample dimension mismatch");
    EXPECT_CORE_ERROR(s.add_weighted(std::vector<Real>{2, 2}, 1.0),
                      "discrepancy coordinates must be finite and in [0,1]");
    EXPECT_EQ(s.samples(), 0u);
    EXPECT_CORE_ERROR(DiscrepancyStatistics(1), "discrepancy dimension must be at least two");
}

TEST(DiscrepancyStatistics, LargestAcceptedPointSet) {
    // 4096 points of dimension 5: the whole pair work limit's worth of products
    std::vector<Real> x(4096 * 5);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::fmod(static_cast<Real>(i) * 0.7548776662466927, 1.0);
    const Real t = batch(x, 5);
    // No reference value is used at this size; the result need only be finite and positive.
    EXPECT_TRUE(std::isfinite(t));
    EXPECT_GT(t, 0.0);
    // One more dimension raises the work from 4096^2 x 5 = 83,886,080 to 4096^2 x 6 = 100,663,296,
    // past the limit.
    std::vector<Real> six(4096 * 6, 0.5);
    EXPECT_CORE_ERROR((void)batch(six, 6), "discrepancy pair work limit exceeded");
}

}  // namespace discrepancy_statistics_test
}  // namespace orvane
