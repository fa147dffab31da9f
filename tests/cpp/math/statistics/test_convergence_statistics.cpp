/*
 * Checks an accumulator that records the running mean whenever the sample count reaches 1, 3, 7,
 * 15 and so on. Samples arrive one at a time or in batches, and both routes must build the same
 * table. Much of the code guards the all-or-nothing rule: a refused add or batch must leave count,
 * weight sum and table as they were. The batch function is checked against the same expected rows.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "core/math/statistics/convergence_statistics.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace convergence_statistics_test {

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real kInf = std::numeric_limits<Real>::infinity();

// The mean of 1 to n is (n + 1) / 2, so the expected rows can be read off: 3 gives 2, 7 gives 4
// and 15 gives 8.
std::vector<Real> one_to(int n) {
    std::vector<Real> v;
    for (int i = 1; i <= n; ++i) v.push_back(i);
    return v;
}

using Table = std::vector<ConvergenceRow>;

TEST(ConvergenceStatistics, TableAtTheDoublingSteps) {
    EXPECT_EQ(evaluate_convergence_batch(one_to(7)), (Table{{1, 1.0}, {3, 2.0}, {7, 4.0}}));

    ConvergenceStatistics s;
    for (const Real x : one_to(7)) s.add_weighted(x, 1.0);
    EXPECT_EQ(s.table(), (Table{{1, 1.0}, {3, 2.0}, {7, 4.0}}));
    s.add_weighted(8, 1.0);  // between checkpoints: no row, but in the mean
    EXPECT_EQ(s.table().size(), 3u);
    EXPECT_EQ(s.samples(), 8u);
    // The eighth sample counts at once: 36 / 8 = 4.5.
    EXPECT_EQ(s.mean(), 4.5);
    const std::vector<Real> rest = {9, 10, 11, 12, 13, 14, 15};
    // The batch continues from sample 8 and must still stop at checkpoint 15, so checkpoints
    // follow the total count and not the position within a batch.
    s.add_batch(rest);
    EXPECT_EQ(s.table().back(), (ConvergenceRow{15, 8.0}));
    EXPECT_EQ(s.weight_sum(), 15.0);

    EXPECT_EQ(DoublingConvergenceSteps::initial_samples(), 1u);
    EXPECT_EQ(DoublingConvergenceSteps::next_samples(7), 15u);
    // The next checkpoint is 2n + 1. For n = 2^63 - 1 that is 2^64 - 1, the largest 64-bit value,
    // and one more sample would overflow.
    EXPECT_EQ(DoublingConvergenceSteps::next_samples(std::numeric_limits<std::uint64_t>::max() / 2),
              std::numeric_limits<std::uint64_t>::max());
    EXPECT_CORE_ERROR((void)DoublingConvergenceSteps::next_samples(std::numeric_limits<std::uint64_t>::max() / 2 + 1),
                      "convergence checkpoint overflow");
}

TEST(ConvergenceStatistics, WeightedCheckpoints) {
    const std::vector<Real> v = {1, 2, 3};
    const std::vector<Real> w = {1, 0, 3};
    // The zero-weight 2 still counts towards checkpoint 3 but not in the mean: (1 x 1 + 3 x 3) / 4
    // = 2.5.
    EXPECT_EQ(evaluate_convergence_batch(v, std::span<const Real>(w)), (Table{{1, 1.0}, {3, 2.5}}));
}

TEST(ConvergenceStatistics, RefusedBatchesChangeNothing) {
    ConvergenceStatistics s;
    s.add_batch(std::vector<Real>{1, 2});
    // Two samples are in, so the next one would reach checkpoint 3. A batch applied in part would
    // therefore show up in the table as well as in the count.
    const Table before = s.table();
    struct Case {
        std::vector<Real> values;
        std::optional<std::vector<Real>> weights;
        const char* message;
    };
    const Case cases[] = {
        {{1, 2}, std::vector<Real>{1}, "convergence weight length mismatch"},
        {{1, kNaN}, std::nullopt, "nonfinite convergence sample"},
        {{1, 2}, std::vector<Real>{1, -1}, "invalid convergence weight"},
        {{1, 2}, std::vector<Real>{kInf, 1}, "invalid convergence weight"},
        {{1, 2}, std::vector<Real>{1e308, 1e308}, "convergence weight sum overflow"},
        // the first offending observation decides
        {{kNaN, 2}, std::vector<Real>{-1, 1}, "nonfinite convergence sample"},
        {{2, kNaN}, std::vector<Real>{-1, 1}, "invalid convergence weight"},
    };
    for (std::size_t row_index = 0; row_index < std::size(cases); ++row_index) {
        const Case& c = cases[row_index];
        SCOPED_TRACE(::testing::Message() << "row " << row_index);
        std::optional<std::span<const Real>> w;
        if (c.weights) w = std::span<const Real>(*c.weights);
        EXPECT_CORE_ERROR(s.add_batch(c.values, w), c.message);
        // The same accumulator serves every row, so a leak from one refused batch would also upset
        // the rows after it.
        EXPECT_EQ(s.samples(), 2u);
        EXPECT_EQ(s.weight_sum(), 2.0);
        EXPECT_EQ(s.table(), before);
    }
}

TEST(ConvergenceStatistics, ACheckpointWithoutWeightIsRefused) {
    ConvergenceStatistics s;
    // The first sample is itself a checkpoint, and a mean over zero weight does not exist, so the
    // sample is refused and not even counted.
    EXPECT_CORE_ERROR(s.add_weighted(5, 0.0), "sequence total weight must be positive");
    EXPECT_EQ(s.samples(), 0u);
    EXPECT_EQ(s.table().size(), 0u);
    EXPECT_CORE_ERROR((void)s.mean(), "sequence total weight must be positive");

    // a later checkpoint: the whole batch is rolled back
    s.add_batch(std::vector<Real>{1});
    const std::vector<Real> v = {2, 3, 4, 5, 6, 7};
    const std::vector<Real> w = {0, 0, 0, 0, 0, 0};
    // Accepted because the weight sum stays 1 throughout: the mean at both checkpoints is 1 / 1.
    s.add_batch(v, std::span<const Real>(w));  // checkpoints 3 and 7 still carry the first weight
    EXPECT_EQ(s.table(), (Table{{1, 1.0}, {3, 1.0}, {7, 1.0}}));
    s.reset();
    EXPECT_EQ(s.samples(), 0u);
    EXPECT_EQ(s.weight_sum(), 0.0);
    const std::vector<Real> zero = {0, 0, 0};
    // After the reset no earlier weight is left, so checkpoint 1 has nothing to divide by and none
    // of the three samples is kept.
    EXPECT_CORE_ERROR(s.add_batch(std::vector<Real>{1, 2, 3}, std::span<const Real>(zero)),
                      "sequence total weight must be positive");
    EXPECT_EQ(s.samples(), 0u);
    EXPECT_EQ(s.table().size(), 0u);
}

TEST(ConvergenceStatistics, SampleLimit) {
    const std::vector<Real> many(100000, 0.5);
    ConvergenceStatistics s;
    // Exactly at the limit, so still accepted. The checkpoint after 65535 would be 131071, which
    // cannot be reached.
    s.add_batch(many);
    EXPECT_EQ(s.samples(), 100000u);
    EXPECT_EQ(s.table().size(), 16u);  // 2^16 - 1 = 65535 is the last checkpoint
    EXPECT_EQ(s.table().back(), (ConvergenceRow{65535, 0.5}));
    EXPECT_CORE_ERROR(s.add_weighted(1, 1), "convergence sample limit exceeded");
    EXPECT_EQ(s.samples(), 100000u);

    const std::vector<Real> too_many(100001, 0.5);
    // the limit is checked before anything else
    const std::vector<Real> short_weights = {1};
    EXPECT_CORE_ERROR((void)evaluate_convergence_batch(too_many, std::span<const Real>(short_weights)),
                      "convergence sample limit exceeded");
}

}  // namespace convergence_statistics_test
}  // namespace orvane
