/*
 * Pins the results and error messages of evaluate_batch, which runs one measure, picked by a
 * selector number, over a sample with optional weights. Calls pass through eval, which turns the
 * enum and vectors into the raw arguments; the unknown selector is passed directly. The first two
 * tests fix values worked out by hand. The last gives inputs with one or two faults, so that the
 * message shows which check runs first: sample and weight shape, then observations, weights, total
 * weight, parameter, and last the tail and the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "core/math/statistics/one_sample_statistics.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace one_sample_statistics_test {

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real kInf = std::numeric_limits<Real>::infinity();
using S = OneSampleStatistic;

// The weights are taken by value, so the span built over them stays valid until evaluate_batch
// returns. Without weights the optional span stays empty, which is a different input from an empty
// weight list.
Real eval(const std::vector<Real>& x, S s, Real parameter = 0.0,
          std::optional<std::vector<Real>> weights = std::nullopt) {
    std::optional<std::span<const Real>> w;
    if (weights) w = std::span<const Real>(*weights);
    return evaluate_batch(x, w, static_cast<std::uint8_t>(s), parameter);
}

TEST(OneSampleStatistics, SelectorsRunTheirMeasures) {
    const std::vector<Real> x = {-3, -1, 2, 4, 5, -2};
    struct Case {
        S selector;
        Real parameter;
        Real expected;
    };
    // mean 5/6; below the mean: -3, -1, -2
    const Real m = 5.0 / 6.0;
    // The sum over the three samples below the mean is divided by their weight 3, then corrected
    // by N / (N - 1) = 3 / 2, where N counts those samples and not all six.
    const Real semi = 3.0 / 2.0 * ((-3 - m) * (-3 - m) + (-1 - m) * (-1 - m) + (-2 - m) * (-2 - m)) / 3.0;
    // Sorted, the sample is -3, -2, -1, 2, 4, 5. Percentile 0.5 needs a cumulative weight of 3,
    // reached at -1 from below and at 2 from the top. Value at risk at 0.9 needs 0.1 x 6 = 0.6,
    // reached at -3 and reported as the positive loss 3; the upside needs 5.4, reached at 5.
    // Shortfall is the weight share below the target, 3 / 6, and average shortfall is the mean
    // distance, (3 + 2 + 1) / 3 = 2.
    const Case cases[] = {
        {S::Mean, 0, m},
        {S::Percentile, 0.5, -1},
        {S::TopPercentile, 0.5, 2},
        {S::ValueAtRisk, 0.9, 3},
        {S::PotentialUpside, 0.9, 5},
        {S::SemiVariance, 0, semi},
        {S::SemiDeviation, 0, std::sqrt(semi)},
        {S::DownsideVariance, 0, 3.0 / 2.0 * (9 + 1 + 4) / 3.0},
        {S::DownsideDeviation, 0, std::sqrt(3.0 / 2.0 * (9 + 1 + 4) / 3.0)},
        {S::Regret, -0.5, 3.0 / 2.0 * (6.25 + 0.25 + 2.25) / 3.0},
        {S::Shortfall, 0, 0.5},
        {S::AverageShortfall, 0, 2},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_NEAR(eval(x, c.selector, c.parameter), c.expected, 1e-14) << int(c.selector);
    }
    // Squared deviations from 2.5 sum to 5, and the divisor is n - 1 = 3, unlike the tail measures
    // above, which count just the samples below their target.
    EXPECT_NEAR(eval({1, 2, 3, 4}, S::Variance), 5.0 / 3.0, 1e-15);
    EXPECT_NEAR(eval({1, 2, 3, 4}, S::StandardDeviation), std::sqrt(5.0 / 3.0), 1e-15);
    // -20, -10, 1, ..., 18: only -20 lies below the VaR threshold -10
    std::vector<Real> tail = {-20, -10};
    for (int i = 1; i <= 18; ++i) tail.push_back(i);
    EXPECT_EQ(eval(tail, S::ExpectedShortfall, 0.9), 20.0);
}

TEST(OneSampleStatistics, WeightsAndTotals) {
    EXPECT_EQ(eval({1, 2, 3}, S::Mean), 2.0);
    // Zero weights are valid and remove a sample from the mean, so only the 3 remains.
    EXPECT_EQ(eval({1, 2, 3}, S::Mean, 0, std::vector<Real>{0, 0, 1}), 3.0);
    EXPECT_EQ(eval({1, 2}, S::Mean, 0, std::vector<Real>{1, -0.0}), 1.0);
    // Weights that are valid one by one can still fail as a total: here the sum is 0, and in the
    // next check two finite weights add up to infinity.
    EXPECT_CORE_ERROR((void)eval({1, 2, 3}, S::Mean, 0, std::vector<Real>{0, 0, 0}),
                      "total weight must be finite and positive");
    EXPECT_CORE_ERROR((void)eval({1, 2}, S::Mean, 0, std::vector<Real>{1e308, 1e308}),
                      "total weight must be finite and positive");
}

TEST(OneSampleStatistics, ChecksInOrder) {
    struct Case {
        std::vector<Real> x;
        std::optional<std::vector<Real>> w;
        S selector;
        Real parameter;
        const char* message;
    };
    // Rows with two faults fix the order of the checks. An infinite observation at index 1 is
    // reported before a negative weight at index 0, so observations are scanned ahead of the
    // weights. Zero weights with a confidence of 2 report the total, so the parameter is looked at
    // later.
    const Case cases[] = {
        {{}, std::vector<Real>{1}, S::Mean, 0, "empty sample set"},
        // the weight count before any observation is examined
        {{kNaN, 1}, std::vector<Real>{1}, S::Mean, 0, "observation and weight lengths differ"},
        {{1, kNaN}, std::nullopt, S::Mean, 0, "nonfinite observation at index 1"},
        {{1, kInf, 2}, std::vector<Real>{-1, 1, 1}, S::Mean, 0, "nonfinite observation at index 1"},
        {{1, 2}, std::vector<Real>{1, -1}, S::Mean, 0, "invalid weight at index 1"},
        {{1, 2}, std::vector<Real>{kNaN, 0}, S::Mean, 0, "invalid weight at index 0"},
        {{1, 2}, std::vector<Real>{0, kInf}, S::Mean, 0, "invalid weight at index 1"},
        {{1, 2}, std::vector<Real>{0, 0}, S::ValueAtRisk, 2, "total weight must be finite and positive"},
        {{1, 2}, std::nullopt, S::ValueAtRisk, 1.0, "confidence must be in [0.9, 1)"},
        {{1, 2}, std::nullopt, S::ExpectedShortfall, 0.89, "confidence must be in [0.9, 1)"},
        {{1, 2}, std::nullopt, S::PotentialUpside, kNaN, "confidence must be in [0.9, 1)"},
        {{1, 2}, std::nullopt, S::Regret, kInf, "target must be finite"},
        {{1, 2}, std::nullopt, S::Shortfall, kNaN, "target must be finite"},
        {{1, 2}, std::nullopt, S::AverageShortfall, -kInf, "target must be finite"},
        {{1, 2}, std::nullopt, S::Percentile, 0, "percentile must be in (0, 1]"},
        {{1, 2}, std::nullopt, S::Percentile, -0.0, "percentile must be in (0, 1]"},
        {{1, 2}, std::nullopt, S::TopPercentile, kNaN, "percentile must be in (0, 1]"},
        {{1, 2}, std::nullopt, S::TopPercentile, 1.5, "percentile must be in (0, 1]"},
        // tails
        {{1, 2, 3}, std::nullopt, S::DownsideVariance, 0, "no positive-weight data below the target"},
        {{-1, 2, 3}, std::nullopt, S::DownsideVariance, 0, "samples under target <= 1: insufficient"},
        {{-1, -3, 2}, std::vector<Real>{0, 0, 1}, S::DownsideDeviation, 0, "no positive-weight data below the target"},
        {{1, 1}, std::nullopt, S::SemiVariance, 0, "no positive-weight data below the target"},
        {{1, 2}, std::nullopt, S::Regret, 1.5, "samples under target <= 1: insufficient"},
        {{1, 2}, std::nullopt, S::AverageShortfall, 0.5, "no positive-weight data below the target"},
        {{-3, -1, 2, 4}, std::nullopt, S::ExpectedShortfall, 0.95,
         "no positive-weight data below the value-at-risk threshold"},
        {{1}, std::nullopt, S::Variance, 0, "sample number <= 1: insufficient"},
        // sums out of range
        {{1e308, 1e308}, std::nullopt, S::Mean, 0, "statistic result is nonfinite"},
        {{1e308, 1e308, -1}, std::nullopt, S::SemiVariance, 0, "statistic result is nonfinite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_CORE_ERROR((void)eval(c.x, c.selector, c.parameter, c.w), c.message);
    }
    // Both samples below 0 carry weight here: 2 / 1 x (1 + 9) / 2 = 10. The same data with zero
    // weights on them fails in the table above.
    EXPECT_EQ(eval({-1, -3, 2}, S::DownsideVariance), 10.0);
    EXPECT_EQ(eval({1, 2}, S::Shortfall, 0.5), 0.0);  // no tail needed
    // Called without eval because 15 is passed as a plain number rather than an enumerator.
    EXPECT_CORE_ERROR((void)evaluate_batch(std::vector<Real>{1.0}, std::nullopt, 15, 0.0),
                      "unknown statistic selector 15");
}

}  // namespace one_sample_statistics_test
}  // namespace orvane
