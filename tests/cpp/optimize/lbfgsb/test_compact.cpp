/*
 * Checks the small dense linear solver and the limited-memory matrix B that is built from pairs of
 * a step s and a gradient change y. An accepted update adds a pair, drops the oldest one when the
 * memory is full, and sets the scale theta from the newest pair. The block and column accessors
 * expose the compact form of B, and times applies it to a vector. Results are compared with the
 * textbook BFGS formula and with the secant condition B s = y.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "optimize/lbfgsb/compact.hpp"
#include "optimize/vector_ops.hpp"
#include "support/fatal.hpp"

namespace orvane::opt::lbfgsb {
namespace {

TEST(OptLbfgsbSolve, PivotingAndSingularity) {
    // The first diagonal entry is 0, so elimination works only after a row exchange. The rows read
    // x1 = 2 and x0 = 3.
    std::vector<double> a{0, 1, 1, 0}, b{2, 3}, x(2);
    ASSERT_TRUE(solve(a, b, x));
    EXPECT_EQ(x, (std::vector<double>{3, 2}));

    std::vector<double> zero{0, 0, 0, 0}, b0{1, 1};
    EXPECT_FALSE(solve(zero, b0, x));
    // Elimination leaves a second pivot of 2^-50, about 8.9e-16, which counts as singular; the
    // 2^-40 of the next system, about 9.1e-13, does not.
    std::vector<double> near{1, 1, 1, 1 + 0x1p-50}, b1{1, 2};
    EXPECT_FALSE(solve(near, b1, x));
    std::vector<double> fine{1, 1, 1, 1 + 0x1p-40}, b2{1, 1};
    EXPECT_TRUE(solve(fine, b2, x));
    std::vector<double> with_nan{1, std::nan(""), 0, 1}, b3{1, 1};
    EXPECT_FALSE(solve(with_nan, b3, x));
    // The matrix is well conditioned, but the infinite right-hand side would give an infinite
    // x[1], and that too is reported as failure.
    std::vector<double> ok{2, 0, 0, 4}, b4{1, std::numeric_limits<double>::infinity()};
    EXPECT_FALSE(solve(ok, b4, x));

    // A 3x3 system with a known solution (1, -2, 3).
    std::vector<double> m{2, 1, -1, -3, -1, 2, -2, 1, 2}, rhs{-3, 5, 2}, sol(3);
    ASSERT_TRUE(solve(m, rhs, sol));
    EXPECT_NEAR(sol[0], 1.0, 1e-14);
    EXPECT_NEAR(sol[1], -2.0, 1e-14);
    EXPECT_NEAR(sol[2], 3.0, 1e-14);
}

TEST(OptLbfgsbCompact, EmptyMatrixIsTheIdentity) {
    Compact b(3, 2);
    EXPECT_EQ(b.theta(), 1.0);
    EXPECT_EQ(b.pairs(), 0u);
    const std::vector<double> v{1.5, -2.0, 0.25};
    std::vector<double> out(3);
    ASSERT_TRUE(b.times(v, out));
    EXPECT_EQ(out, v);
}

TEST(OptLbfgsbCompact, RefusesFlatOrZeroPairs) {
    Compact b(2, 3);
    const std::vector<double> s{1.0, 0.0};
    EXPECT_FALSE(b.update(s, std::vector<double>{0.0, 0.0}));     // y = 0
    EXPECT_FALSE(b.update(s, std::vector<double>{-1.0, 0.0}));    // negative curvature
    // Here s.y is 1e-17 and y.y is 1, so the curvature is positive but below the threshold of
    // about 2.2e-16.
    EXPECT_FALSE(b.update(s, std::vector<double>{1e-17, 1.0}));   // s.y <= 2^-52 y.y
    EXPECT_EQ(b.pairs(), 0u);
    EXPECT_EQ(b.theta(), 1.0);
    EXPECT_TRUE(b.update(s, std::vector<double>{2.0, 0.0}));
    EXPECT_FALSE(b.update(s, std::vector<double>{std::nan(""), 0.0}));
    // The refused NaN pair leaves the state untouched: the one good pair stays, with theta = y.y /
    // s.y = 4 / 2.
    EXPECT_EQ(b.pairs(), 1u);
    EXPECT_EQ(b.theta(), 2.0);
}

TEST(OptLbfgsbCompact, KeepsTheNewestPairs) {
    // Room for two pairs, so the third update has to push out the first.
    Compact b(2, 2);
    EXPECT_TRUE(b.update(std::vector<double>{1, 0}, std::vector<double>{1, 0}));
    EXPECT_TRUE(b.update(std::vector<double>{0, 1}, std::vector<double>{0, 2}));
    EXPECT_TRUE(b.update(std::vector<double>{1, 1}, std::vector<double>{3, 1}));
    ASSERT_EQ(b.pairs(), 2u);
    EXPECT_EQ(b.s(0)[1], 1.0);  // the second pair is now the oldest
    EXPECT_EQ(b.y(1)[0], 3.0);
    EXPECT_EQ(b.theta(), 10.0 / 4.0);  // y.y / s.y of the third pair
    b.reset();
    EXPECT_EQ(b.pairs(), 0u);
    EXPECT_EQ(b.theta(), 1.0);
}

TEST(OptLbfgsbCompact, OnePairIsTheBfgsUpdateOfThetaI) {
    Compact b(3, 4);
    const std::vector<double> s{0.5, -1.0, 2.0}, y{1.0, -1.5, 3.0};
    ASSERT_TRUE(b.update(s, y));
    // The numbers are s.y = 8, s.s = 5.25 and theta = 12.25 / 8 = 1.53125.
    const double sy = dot(s, y), ss = dot(s, s), theta = dot(y, y) / sy;
    EXPECT_EQ(b.theta(), theta);
    // With one pair the middle matrix is 2x2: -s.y, then theta s.s on the diagonal, and zeros
    // elsewhere because L needs an older pair. The columns beside it are y and theta s.
    EXPECT_EQ(b.block(0, 0), -sy);
    EXPECT_EQ(b.block(0, 1), 0.0);
    EXPECT_EQ(b.block(1, 0), 0.0);
    EXPECT_EQ(b.block(1, 1), theta * ss);
    EXPECT_EQ(b.column(0)[1], y[1]);
    EXPECT_EQ(b.column(1)[2], theta * s[2]);
    const std::vector<double> v{1.0, 2.0, -1.0};
    std::vector<double> out(3);
    ASSERT_TRUE(b.times(v, out));
    const double yv = dot(y, v), sv = dot(s, v);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(out[i], theta * v[i] + (yv / sy) * y[i] - theta * (sv / ss) * s[i], 1e-12);
    // The secant condition B s = y.
    ASSERT_TRUE(b.times(s, out));
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(out[i], y[i], 1e-12);
}

TEST(OptLbfgsbCompact, TwoPairsSatisfyTheNewestSecantCondition) {
    Compact b(2, 5);
    const std::vector<double> s1{1, 0}, y1{2, 0.5}, s2{0.3, 1}, y2{1.1, 3.2};
    ASSERT_TRUE(b.update(s1, y1));
    ASSERT_TRUE(b.update(s2, y2));
    // With two pairs, rows 0 and 1 belong to the y part and rows 2 and 3 to the theta s part, so
    // L(1, 0) = s2.y1 = 1.1 sits at (3, 0) and is mirrored at (0, 3).
    EXPECT_EQ(b.block(3, 0), dot(s2, y1));  // L: s_i . y_j for j < i
    EXPECT_EQ(b.block(0, 3), dot(s2, y1));
    // This is L(0, 1), which is zero because L is strictly lower triangular.
    EXPECT_EQ(b.block(2, 1), 0.0);
    std::vector<double> out(2);
    ASSERT_TRUE(b.times(s2, out));
    EXPECT_NEAR(out[0], y2[0], 1e-12);
    EXPECT_NEAR(out[1], y2[1], 1e-12);
}

TEST(OptLbfgsbCompact, StorageGrowsWithThePairsUpToTheMemory) {
    // A huge memory costs nothing up front.
    for (const std::size_t memory : {std::size_t{20}, std::size_t{1'000'000'000}}) {
        Compact b(2, memory);
        for (int k = 0; k < 25; ++k) {
            const double t = 1.0 + 0.1 * k;
            // Here s.y = 2 + 2t + 3t^2 is positive for each t used, so no pair is refused and all
            // 25 count.
            ASSERT_TRUE(b.update(std::vector<double>{1.0, t}, std::vector<double>{2.0 + t, 1.0 + 3.0 * t}));
        }
        const std::size_t kept = memory == 20 ? 20 : 25;
        ASSERT_EQ(b.pairs(), kept);
        // With a memory of 20 the first five pairs are gone and the oldest has t = 1.5; with the
        // huge memory it is still t = 1.0.
        EXPECT_EQ(b.s(0)[1], 1.0 + 0.1 * static_cast<double>(25 - kept));  // oldest kept pair
        EXPECT_EQ(b.s(kept - 1)[1], 1.0 + 0.1 * 24);
        EXPECT_EQ(b.block(0, 0), -dot(b.s(0), b.y(0)));
    }
}

TEST(OptLbfgsbCompact, ZeroMemoryIsAFault) {
    EXPECT_THROW(Compact(2, 0), FatalError);
}

}  // namespace
}  // namespace orvane::opt::lbfgsb
