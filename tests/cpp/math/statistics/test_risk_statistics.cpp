/*
 * Pins RiskStatistics, an accumulator that takes weighted samples one at a time and then answers
 * questions about its tails. Samples are loaded through filled, after which the percentile
 * measures look for the value where the cumulative weight reaches a target, and the others compare
 * samples strictly with a threshold. The cases concentrate on the edges: nothing below the
 * threshold, zero weights, signed zeros and confidences out of range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/math/statistics/risk_statistics.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace risk_statistics_test {

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

// An empty weight list gives each sample weight 1; otherwise weights must be at least as long as
// values, since it is indexed alongside them.
RiskStatistics filled(const std::vector<Real>& values, const std::vector<Real>& weights = {}) {
    RiskStatistics s;
    for (std::size_t i = 0; i < values.size(); ++i) s.add_weighted(values[i], weights.empty() ? 1.0 : weights[i]);
    return s;
}

// -20, -10, 1, 2, ..., 18
RiskStatistics twenty_profits() {
    std::vector<Real> v = {-20, -10};
    for (int i = 1; i <= 18; ++i) v.push_back(i);
    return filled(v);
}

TEST(RiskStatistics, ValueAtRiskAndExpectedShortfallOfATail) {
    RiskStatistics s = twenty_profits();
    // percentile target 0.09999999999999998 x 20 = 1.9999999999999996 is reached at -10
    EXPECT_EQ(s.value_at_risk(0.9), 10.0);
    // only -20 lies strictly below -10
    EXPECT_EQ(s.expected_shortfall(0.9), 20.0);
    EXPECT_EQ(s.potential_upside(0.9), 16.0);  // the cumulative weight reaches 18 at 16
}

TEST(RiskStatistics, NoSampleBelowTheValueAtRiskThreshold) {
    RiskStatistics s = filled({-3, -1, 2, 4});
    // The target weight is about 0.05 x 4 = 0.2, which the smallest sample already reaches.
    // Nothing lies strictly below -3, so the expected shortfall has no tail to average.
    EXPECT_EQ(s.value_at_risk(0.95), 3.0);
    EXPECT_CORE_ERROR((void)s.expected_shortfall(0.95), "no data below the target");
}

TEST(RiskStatistics, NonNegativePercentileGivesNegativeZeroValueAtRisk) {
    RiskStatistics s = filled({1, 2, 3});
    // The percentile is 1, a gain, so it is capped at 0 before the sign is flipped, which leaves
    // -0.0.
    const Real var = s.value_at_risk(0.95);
    EXPECT_EQ(var, 0.0);
    // -0.0 compares equal to 0.0, so the sign has to be tested separately.
    EXPECT_TRUE(std::signbit(var));
    EXPECT_EQ(s.potential_upside(0.95), 3.0);

    // maxNum with +0.0: a negative percentile gives an upside of +0.0
    RiskStatistics losses = filled({-1, -5});
    const Real upside = losses.potential_upside(0.95);
    EXPECT_EQ(upside, 0.0);
    EXPECT_FALSE(std::signbit(upside));
}

TEST(RiskStatistics, ConfidenceOutsideTheRange) {
    RiskStatistics s = filled({1, 2, 3});
    struct Case {
        Real c;
        const char* message;
    };
    const Case cases[] = {
        {0.89, "percentile (0.89) out of range [0.9, 1.0)"},
        {1.0, "percentile (1) out of range [0.9, 1.0)"},
        {kNaN, "percentile (NaN) out of range [0.9, 1.0)"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_CORE_ERROR((void)s.value_at_risk(c.c), c.message);
        EXPECT_CORE_ERROR((void)s.potential_upside(c.c), c.message);
        EXPECT_CORE_ERROR((void)s.expected_shortfall(c.c), c.message);
        // The stand-alone check gives the same message as the three methods, so the accepted range
        // is the same for all of them.
        EXPECT_CORE_ERROR(require_var_percentile(c.c), c.message);
    }
    // The lower bound 0.9 belongs to the range, the upper bound 1 does not.
    EXPECT_NO_THROW(require_var_percentile(0.9));
    // The samples were added in ascending order, yet this is false: it reports whether a sort has
    // been done, not how the data happens to lie.
    EXPECT_FALSE(s.is_sorted());  // refused before any sort
}

TEST(RiskStatistics, EmptyAccumulator) {
    RiskStatistics s;
    EXPECT_CORE_ERROR((void)s.value_at_risk(0.95), "empty sample set");
    EXPECT_CORE_ERROR((void)s.potential_upside(0.95), "empty sample set");
    EXPECT_CORE_ERROR((void)s.expected_shortfall(0.95), "empty sample set");
    EXPECT_CORE_ERROR((void)s.semi_variance(), "empty sample set");
    EXPECT_CORE_ERROR((void)s.shortfall(0.0), "empty sample set");
    // Not every method reports emptiness the same way: regret and average_shortfall fail on the
    // missing tail, with the messages they also give for a filled accumulator.
    EXPECT_CORE_ERROR((void)s.regret(0.0), "samples under target <= 1: insufficient");
    EXPECT_CORE_ERROR((void)s.average_shortfall(0.0), "no data below the target");
    // With a total weight of 0 the two stored samples count as an empty set.
    RiskStatistics weightless = filled({-1, 1}, {0, 0});
    EXPECT_CORE_ERROR((void)weightless.value_at_risk(0.95), "empty sample set");
}

TEST(RiskStatistics, RegretIsTheCountCorrectedDownsideVarianceAboutTheTarget) {
    // N = 2: 2 / 1 x (4 + 1) / 2
    EXPECT_EQ(filled({-2, -1, 5}).regret(0.0), 5.0);
    // a zero-weight sample below the target counts in N only: 3 / 2 x (4 + 1) / 2
    EXPECT_EQ(filled({-2, -1, -9, 5}, {1, 1, 0, 1}).regret(0.0), 3.75);
    EXPECT_CORE_ERROR((void)filled({-2, 1, 5}).regret(0.0), "samples under target <= 1: insufficient");
    // Samples equal to the target are not below it, so the count is 0 here and 1 in the line
    // above; both are too few for the N / (N - 1) correction.
    EXPECT_CORE_ERROR((void)filled({-2, -2}).regret(-2.0), "samples under target <= 1: insufficient");
}

TEST(RiskStatistics, SemiVarianceAndSemiDeviation) {
    // mean 2.5, samples below: 1 and 2: 2 / 1 x (2.25 + 0.25) / 2
    const RiskStatistics s = filled({1, 2, 3, 4});
    EXPECT_EQ(s.semi_variance(), 2.5);
    EXPECT_EQ(s.semi_deviation(), std::sqrt(2.5));
}

TEST(RiskStatistics, ShortfallAndAverageShortfall) {
    // The share is by weight, 3 / (3 + 1), not by the number of samples.
    EXPECT_EQ(filled({-1, 1}, {3, 1}).shortfall(0.0), 0.75);
    EXPECT_EQ(filled({-1, 1}).shortfall(-1.0), 0.0);  // strictly below
    EXPECT_EQ(filled({-1, -3}).average_shortfall(0.0), 2.0);
    EXPECT_EQ(filled({-2, -1, 1}).average_shortfall(0.0), 1.5);
    // An empty tail is an error here, whereas shortfall with the same data and target returns 0,
    // because a mean over no weight does not exist.
    EXPECT_CORE_ERROR((void)filled({-1, 1}).average_shortfall(-1.0), "no data below the target");
}

TEST(RiskStatistics, WeightedTail) {
    // W = 10, target about 0.5: -8 holds 0.25, -4 brings the sum to 1.25
    RiskStatistics s = filled({-4, -8, 3, 6, -30}, {1, 0.25, 4, 4.75, 0});
    // Although -30 is the smallest sample, it adds no weight and so cannot reach the target.
    EXPECT_EQ(s.value_at_risk(0.95), 4.0);
    // below -4: -8 (weight 0.25) and the weightless -30, which adds nothing
    EXPECT_EQ(s.expected_shortfall(0.95), 8.0);
}

}  // namespace risk_statistics_test
}  // namespace orvane
