#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "optimize/lsq/nnls.hpp"

namespace orvane::opt::lsq {
namespace {

TEST(OptLsqNnls, HandSolvableProblems) {
    struct Case {
        const char* name;
        LsqMatrix a;
        std::vector<double> b;
        std::vector<double> x;
        double residual;
        std::size_t iterations;
    };
    const Case cases[] = {
        {"zero right-hand side", {2, 2, {1.0, 0.0, 0.0, 1.0}}, {0.0, 0.0}, {0.0, 0.0}, 0.0, 0},
        {"identity clips the negative part", {2, 2, {1.0, 0.0, 0.0, 1.0}}, {1.0, -1.0}, {1.0, 0.0}, 1.0, 1},
        // Equal gradient values: the higher index enters first.
        {"tie enters the higher index", {1, 2, {1.0, 1.0}}, {1.0}, {0.0, 1.0}, 0.0, 1},
        // The unconstrained solution (3, -1) is infeasible; with x1 = 0 the best
        // x0 is (1*2 + 1*1) / 2 = 1.5, residual |(0.5, -0.5)|.
        {"column leaves", {2, 2, {1.0, 1.0, 1.0, 2.0}}, {2.0, 1.0}, {1.5, 0.0}, std::sqrt(0.5), 2},
        // The unconstrained solution is feasible.
        {"interior", {3, 2, {1.0, 0.0, 0.0, 1.0, 1.0, 1.0}}, {1.0, 2.0, 3.0}, {1.0, 2.0}, 0.0, 2},
        {"no columns", {2, 0, {}}, {3.0, 4.0}, {}, 5.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = nnls(c.a, c.b);
        ASSERT_TRUE(out.ok());
        const auto& s = out.value();
        ASSERT_EQ(s.x.size(), c.x.size());
        for (std::size_t j = 0; j < c.x.size(); ++j) EXPECT_NEAR(s.x[j], c.x[j], 1e-14);
        EXPECT_NEAR(s.residual, c.residual, 1e-14);
        EXPECT_EQ(s.iterations, c.iterations);
    }
}

TEST(OptLsqNnls, InnerLoopDropsColumnsThatTurnNegative) {
    // Columns enter in the order 0, 2, 1; with all three passive the joint
    // solution makes column 0 negative, so the inner loop moves back to the
    // feasible boundary and drops it. The optimum (0, 0.6, 2) leaves the
    // residual (0.4, 0, -0.2).
    const LsqMatrix a{3, 3, {0.0, 1.0, 0.0, -1.0, 0.0, -1.0, 2.0, 2.0, 0.0}};
    const std::vector<double> b{1.0, -2.0, 1.0};
    const auto out = nnls(a, b);
    ASSERT_TRUE(out.ok());
    const auto& s = out.value();
    EXPECT_EQ(s.x[0], 0.0);
    EXPECT_NEAR(s.x[1], 0.6, 1e-14);
    EXPECT_NEAR(s.x[2], 2.0, 1e-14);
    EXPECT_NEAR(s.residual, std::sqrt(0.2), 1e-14);
    EXPECT_EQ(s.iterations, 3u);
    // KKT: the gradient w = A'(b - A x) is 0 on the positive entries and <= 0 elsewhere.
    const double r[3] = {0.4, 0.0, -0.2};
    for (std::size_t j = 0; j < 3; ++j) {
        const double w = a(0, j) * r[0] + a(1, j) * r[1] + a(2, j) * r[2];
        if (s.x[j] > 0.0)
            EXPECT_NEAR(w, 0.0, 1e-14);
        else
            EXPECT_LE(w, 0.0);
    }
}

TEST(OptLsqNnls, SolvePassiveReportsRank) {
    const LsqMatrix a{2, 3, {1.0, 2.0, 0.0, 0.0, 4.0, 1.0}};
    const std::vector<double> b{1.0, 2.0};
    const auto sp = solve_passive(a, b, {true, false, true});
    EXPECT_TRUE(sp.full_rank);
    EXPECT_NEAR(sp.z[0], 1.0, 1e-15);
    EXPECT_EQ(sp.z[1], 0.0);
    EXPECT_NEAR(sp.z[2], 2.0, 1e-15);
    // Three columns in two rows cannot have full column rank.
    EXPECT_FALSE(solve_passive(a, b, {true, true, true}).full_rank);
}

}  // namespace
}  // namespace orvane::opt::lsq
