/*
 * Checks an accumulator that stores every weighted sample and derives moments, extremes and
 * percentiles from the stored set. Two different sizes matter throughout: the weight sum drives
 * means and percentile targets, while the sample count, zero weights included, drives the bias
 * corrections and the minimum-size checks. Percentile calls sort the stored samples in place, so
 * the tests also follow the sorted flag and the visible order of the data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/math/statistics/general_statistics.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace general_statistics_test {

constexpr Real kInf = std::numeric_limits<Real>::infinity();
constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

GeneralStatistics filled(const std::vector<Real>& values, const std::vector<Real>& weights = {}) {
    GeneralStatistics s;
    // An empty weights vector means weight 1 for each value; otherwise it must be at least as long
    // as values.
    for (std::size_t i = 0; i < values.size(); ++i) s.add_weighted(values[i], weights.empty() ? 1.0 : weights[i]);
    return s;
}

TEST(GeneralStatistics, MomentsOfOneToFour) {
    const GeneralStatistics s = filled({1, 2, 3, 4});
    EXPECT_EQ(s.samples(), 4u);
    EXPECT_EQ(s.weight_sum(), 4.0);
    EXPECT_EQ(s.mean(), 2.5);
    // The squared deviations sum to 5, so the variance is 5 / 3, and the squared error estimate is
    // that over 4, or 5 / 12. The data are symmetric about 2.5, hence the zero skewness.
    EXPECT_EQ(s.variance(), 1.6666666666666667);
    EXPECT_EQ(s.standard_deviation(), std::sqrt(1.6666666666666667));
    EXPECT_DOUBLE_EQ(s.error_estimate(), std::sqrt(5.0 / 12.0));
    EXPECT_EQ(s.skewness(), 0.0);
    EXPECT_EQ(s.min(), 1.0);
    EXPECT_EQ(s.max(), 4.0);
}

TEST(GeneralStatistics, WeightsScaleTheSumsButNotTheCount) {
    const GeneralStatistics s = filled({1, 3}, {1, 3});
    // The weighted mean is (1 x 1 + 3 x 3) / 4 = 2.5. The count stays 2, which is where the factor
    // 2 / 1 below comes from.
    EXPECT_EQ(s.mean(), 2.5);
    // ((1 x 2.25 + 3 x 0.25) / 4) x 2 / 1
    EXPECT_EQ(s.variance(), 1.5);
}

TEST(GeneralStatistics, ZeroWeightSampleCountsButAddsNothing) {
    GeneralStatistics s = filled({1, 2, 3, 4});
    // The two samples lie outside the range on either side, so the extremes must move although no
    // weighted sum does.
    s.add_weighted(100.0, 0.0);
    s.add_weighted(-7.0, 0.0);
    EXPECT_EQ(s.samples(), 6u);
    EXPECT_EQ(s.weight_sum(), 4.0);
    EXPECT_EQ(s.mean(), 2.5);
    EXPECT_EQ(s.min(), -7.0);
    EXPECT_EQ(s.max(), 100.0);
    // M2 / W = 1.25, corrected by 6 / 5 instead of 4 / 3
    EXPECT_DOUBLE_EQ(s.variance(), 1.25 * 6.0 / 5.0);
}

// Bias-corrected sample skewness and excess kurtosis in their textbook form
// (e.g. Joanes and Gill 1998, G1 and G2), for unit weights.
TEST(GeneralStatistics, SkewnessAndKurtosisMatchTheTextbookEstimators) {
    const std::vector<Real> x = {0.5, 1.0, 1.5, 4.0, 9.0, -2.0, 3.25};
    const Real n = static_cast<Real>(x.size());
    Real m = 0.0;
    for (Real v : x) m += v;
    m /= n;
    Real m2 = 0.0, m3 = 0.0, m4 = 0.0;
    for (Real v : x) {
        m2 += std::pow(v - m, 2) / n;
        m3 += std::pow(v - m, 3) / n;
        m4 += std::pow(v - m, 4) / n;
    }
    // These are the biased ratios; the factors below correct them for n. Their divisors n - 2 and
    // n - 3 are why skewness needs three samples and kurtosis four.
    const Real g1 = m3 / std::pow(m2, 1.5);
    const Real g2 = m4 / (m2 * m2) - 3.0;
    const Real skew = std::sqrt(n * (n - 1.0)) / (n - 2.0) * g1;
    const Real kurt = (n - 1.0) / ((n - 2.0) * (n - 3.0)) * ((n + 1.0) * g2 + 6.0);

    const GeneralStatistics s = filled(x);
    // The tolerance is relative, since the two computations round differently.
    EXPECT_NEAR(s.skewness(), skew, 1e-13 * std::abs(skew));
    EXPECT_NEAR(s.kurtosis(), kurt, 1e-13 * std::abs(kurt));
}

TEST(GeneralStatistics, TooFewSamplesForAMoment) {
    EXPECT_CORE_ERROR((void)GeneralStatistics().mean(), "empty sample set");
    EXPECT_CORE_ERROR((void)GeneralStatistics().min(), "empty sample set");
    EXPECT_CORE_ERROR((void)GeneralStatistics().max(), "empty sample set");
    EXPECT_CORE_ERROR((void)GeneralStatistics().variance(), "sample number <= 1: insufficient");
    EXPECT_CORE_ERROR((void)filled({1}).variance(), "sample number <= 1: insufficient");
    EXPECT_CORE_ERROR((void)filled({1}).standard_deviation(), "sample number <= 1: insufficient");
    EXPECT_CORE_ERROR((void)filled({1}).error_estimate(), "sample number <= 1: insufficient");
    EXPECT_CORE_ERROR((void)filled({1, 2}).skewness(), "sample number <= 2: insufficient");
    EXPECT_CORE_ERROR((void)filled({1, 2, 3}).kurtosis(), "sample number <= 3: insufficient");
    // zero-weight samples count
    EXPECT_NO_THROW((void)filled({1, 2, 3}, {1, 0, 0}).skewness());
}

TEST(GeneralStatistics, AddRefusesNaNValuesAndNegativeOrNaNWeights) {
    GeneralStatistics s = filled({1, 2});
    EXPECT_CORE_ERROR(s.add_weighted(kNaN, 1.0), "sample value must not be NaN");
    EXPECT_CORE_ERROR(s.add_weighted(1.0, -1.0), "negative weight (-1) not allowed");
    EXPECT_CORE_ERROR(s.add_weighted(1.0, kNaN), "negative weight (NaN) not allowed");
    EXPECT_CORE_ERROR(s.add_weighted(1.0, -kInf), "negative weight (-inf) not allowed");
    EXPECT_EQ(s.samples(), 2u);

    // Only NaN values and negative or NaN weights are refused. Infinite values and weights are
    // stored, and -0.0 is not less than zero, so it passes as a weight.
    s.add_weighted(kInf, 1.0);
    s.add_weighted(1.0, kInf);
    s.add_weighted(1.0, -0.0);
    EXPECT_EQ(s.samples(), 5u);
    EXPECT_EQ(s.max(), kInf);
}

TEST(GeneralStatistics, EmptyWeightSumIsNegativeZero) {
    GeneralStatistics s;
    EXPECT_EQ(s.weight_sum(), 0.0);
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign has to be tested on its own, here and
    // again after the reset.
    EXPECT_TRUE(std::signbit(s.weight_sum()));
    s.add_weighted(1.0, 2.0);
    s.reset();
    EXPECT_EQ(s.samples(), 0u);
    EXPECT_TRUE(std::signbit(s.weight_sum()));
    EXPECT_TRUE(s.is_sorted());
}

TEST(GeneralStatistics, PercentilesWalkTheCumulativeWeight) {
    GeneralStatistics s = filled({4, 2, 3, 1});
    struct Case {
        Real p;
        Real bottom;
        Real top;
    };
    // The total weight is 4, so 0.26 sets a target of 1.04: one sample is not enough and the walk
    // goes on to the second, which is 2 from the bottom and 3 from the top.
    const Case cases[] = {
        {0.5, 2, 3},      // the target 2 is reached exactly at the second sample
        {1.0, 4, 1},      // the whole weight: the last sample of each walk
        {0.25, 1, 4},
        {0.26, 2, 3},
        {1e-300, 1, 4},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(s.percentile(c.p), c.bottom) << c.p;
        EXPECT_EQ(s.top_percentile(c.p), c.top) << c.p;
    }
}

TEST(GeneralStatistics, PercentileWithWeights) {
    // At 0.25 the target 1 is met by the 10 alone. From the top, the 30 carries weight 3, which
    // meets 0.75 x 4 but not 0.76 x 4 = 3.04.
    GeneralStatistics s = filled({10, 20, 30}, {1, 0, 3});
    EXPECT_EQ(s.percentile(0.25), 10.0);
    EXPECT_EQ(s.percentile(0.26), 30.0);  // the zero-weight 20 adds nothing
    EXPECT_EQ(s.top_percentile(0.75), 30.0);
    EXPECT_EQ(s.top_percentile(0.76), 10.0);
}

TEST(GeneralStatistics, PercentileRefusals) {
    GeneralStatistics s = filled({1, 2});
    EXPECT_CORE_ERROR((void)s.percentile(1.5), "percentile (1.5) must be in (0.0, 1.0]");
    EXPECT_CORE_ERROR((void)s.percentile(0.0), "percentile (0) must be in (0.0, 1.0]");
    EXPECT_CORE_ERROR((void)s.top_percentile(-0.5), "percentile (-0.5) must be in (0.0, 1.0]");
    // NaN fails every ordered comparison, so a range check must be written to reject it as well.
    EXPECT_CORE_ERROR((void)s.percentile(kNaN), "percentile (NaN) must be in (0.0, 1.0]");
    EXPECT_CORE_ERROR((void)GeneralStatistics().percentile(0.5), "empty sample set");
    // Two samples are stored but their weight sum is 0, so no target can be formed and the set is
    // treated as empty.
    GeneralStatistics weightless = filled({1, 2}, {0, 0});
    EXPECT_CORE_ERROR((void)weightless.top_percentile(0.5), "empty sample set");
    EXPECT_FALSE(weightless.is_sorted());  // refused before sorting
}

TEST(GeneralStatistics, FirstPercentileSortsByValueThenWeightInTotalOrder) {
    GeneralStatistics s;
    // The input holds both zeros and ties in value with different weights, so each level of the
    // ordering decides at least one pair.
    const WeightedSample input[] = {{2, 1}, {0.0, 1}, {-0.0, 2}, {-0.0, 1}, {-kInf, 0}, {2, 0}, {kInf, 1}};
    for (const auto& x : input) s.add_weighted(x.value, x.weight);
    EXPECT_FALSE(s.is_sorted());
    EXPECT_EQ(s.data()[0].value, 2.0);  // insertion order before any percentile

    (void)s.percentile(0.5);
    EXPECT_TRUE(s.is_sorted());
    // Negative zero sorts before positive zero whatever the weights, and equal values go by
    // ascending weight.
    const WeightedSample expected[] = {{-kInf, 0}, {-0.0, 1}, {-0.0, 2}, {0.0, 1}, {2, 0}, {2, 1}, {kInf, 1}};
    ASSERT_EQ(s.data().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(s.data()[i].value, expected[i].value) << i;
        // The comparison above cannot tell the two zeros apart; the sign bit can.
        EXPECT_EQ(std::signbit(s.data()[i].value), std::signbit(expected[i].value)) << i;
        EXPECT_EQ(s.data()[i].weight, expected[i].weight) << i;
    }

    s.add_weighted(-5.0, 1.0);
    // Adding a sample clears the sorted flag, and the percentile call below has to sort again to
    // find the -5 at the end of the data.
    EXPECT_FALSE(s.is_sorted());
    EXPECT_EQ(s.data().back().value, -5.0);  // appended, not inserted
    EXPECT_EQ(s.percentile(1e-9), -5.0);  // the weightless -inf never reaches the target
}

}  // namespace general_statistics_test
}  // namespace orvane
