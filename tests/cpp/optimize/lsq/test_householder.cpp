#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "optimize/lsq/householder.hpp"

namespace orvane::opt::lsq {
namespace householder_test {

// A x for a row-by-row matrix.
inline std::vector<double> times(const LsqMatrix& a, const std::vector<double>& x) {
    std::vector<double> out(a.rows, 0.0);
    for (std::size_t i = 0; i < a.rows; ++i)
        for (std::size_t j = 0; j < a.cols; ++j) out[i] += a(i, j) * x[j];
    return out;
}

}  // namespace householder_test

namespace {

TEST(OptLsqNorm, ScaledEuclideanNorm) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> v;
        double expected;
    };
    const Case cases[] = {
        {{3.0, 4.0}, 5.0},
        {{0.0, 0.0}, 0.0},
        {{}, 0.0},
        {{-3.0}, 3.0},
        {{1e200, 1e200}, std::sqrt(2.0) * 1e200},  // no overflow
        {{3e-200, 4e-200}, 5e-200},                // no underflow
    };
    for (std::size_t row_index = 0; row_index < std::size(cases); ++row_index) {
        const auto& c = cases[row_index];
        SCOPED_TRACE(::testing::Message() << "row " << row_index);
        EXPECT_DOUBLE_EQ(norm(c.v), c.expected);
    }
    // A NaN entry is never the scale, but it makes the result NaN.
    EXPECT_TRUE(std::isnan(norm(std::vector<double>{nan, 2.0})));
}

TEST(OptLsqQr, ZeroMatrixHasRankZero) {
    const LsqMatrix a{3, 2, std::vector<double>(6, 0.0)};
    const Qr qr = Qr::factor(a);
    EXPECT_EQ(qr.rank(), 0u);
    const std::vector<double> b{3.0, 0.0, 4.0};
    const auto s = qr.solve(b);
    EXPECT_EQ(s.x, (std::vector<double>{0.0, 0.0}));
    EXPECT_DOUBLE_EQ(s.residual, 5.0);
}

TEST(OptLsqQr, PivotingAndRank) {
    // Equal column norms: the lower index is pivoted first.
    const Qr equal = Qr::factor(LsqMatrix{2, 2, {1.0, 0.0, 0.0, 1.0}});
    EXPECT_EQ(equal.perm, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(equal.rank(), 2u);
    // The larger column goes first.
    const Qr larger = Qr::factor(LsqMatrix{2, 2, {1.0, 0.0, 0.0, 3.0}});
    EXPECT_EQ(larger.perm, (std::vector<std::size_t>{1, 0}));
    // Two equal columns (1, 0, 0): rank 1, no exchange.
    const Qr dependent = Qr::factor(LsqMatrix{3, 2, {1.0, 1.0, 0.0, 0.0, 0.0, 0.0}});
    EXPECT_EQ(dependent.rank(), 1u);
    EXPECT_EQ(dependent.perm, (std::vector<std::size_t>{0, 1}));
    // A positive leading entry gets the negative diagonal (no cancellation in v).
    EXPECT_EQ(dependent.r(0, 0), -1.0);
    for (const auto& h : dependent.reflectors) EXPECT_LT(h.beta, 0.0);
}

TEST(OptLsqQr, SolvesOverdeterminedSystems) {
    // Fit y = c0 + c1 t at t = 0, 1, 2, 3 to y = (1, 3, 2, 5): normal
    // equations give c = (1.1, 1.1), residual |(-0.1, 0.8, -1.3, 0.6)|.
    const LsqMatrix a{4, 2, {1.0, 0.0, 1.0, 1.0, 1.0, 2.0, 1.0, 3.0}};
    const std::vector<double> b{1.0, 3.0, 2.0, 5.0};
    const Qr qr = Qr::factor(a);
    ASSERT_EQ(qr.rank(), 2u);
    const auto s = qr.solve(b);
    EXPECT_NEAR(s.x[0], 1.1, 1e-14);
    EXPECT_NEAR(s.x[1], 1.1, 1e-14);
    EXPECT_NEAR(s.residual, std::sqrt(0.01 + 0.64 + 1.69 + 0.36), 1e-14);
    // The factored part reproduces A P: Q [R; 0] column k equals A column perm[k].
    for (std::size_t k = 0; k < 2; ++k) {
        std::vector<double> col(4, 0.0);
        for (std::size_t i = 0; i <= k; ++i) col[i] = qr.r(i, k);
        qr.apply_q(col);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(col[i], a(i, qr.perm[k]), 1e-14);
    }
}

TEST(OptLsqQr, TriangularSolves) {
    const LsqMatrix a{3, 3, {4.0, 1.0, 2.0, 1.0, 5.0, 0.0, 2.0, 0.0, 6.0}};
    const Qr qr = Qr::factor(a);
    ASSERT_EQ(qr.rank(), 3u);
    const std::vector<double> z{0.5, -1.0, 2.0};
    // R z and R' z, then the solves recover z.
    std::vector<double> rz(3, 0.0), rtz(3, 0.0);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = i; j < 3; ++j) {
            rz[i] += qr.r(i, j) * z[j];
            rtz[j] += qr.r(i, j) * z[i];
        }
    qr.solve_r(rz);
    qr.solve_rt(rtz);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(rz[i], z[i], 1e-14);
        EXPECT_NEAR(rtz[i], z[i], 1e-14);
    }
    // A square system of full rank is solved exactly.
    const std::vector<double> x{1.0, 2.0, 3.0};
    const auto s = qr.solve(householder_test::times(a, x));
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(s.x[i], x[i], 1e-14);
    EXPECT_LT(s.residual, 1e-14);
}

TEST(OptLsqQr, EmptyShapes) {
    const Qr no_rows = Qr::factor(LsqMatrix{0, 2, {}});
    EXPECT_EQ(no_rows.rank(), 0u);
    EXPECT_EQ(no_rows.solve(std::vector<double>{}).x, (std::vector<double>{0.0, 0.0}));
    const Qr no_cols = Qr::factor(LsqMatrix{2, 0, {}});
    EXPECT_EQ(no_cols.rank(), 0u);
    EXPECT_DOUBLE_EQ(no_cols.solve(std::vector<double>{3.0, 4.0}).residual, 5.0);
}

}  // namespace
}  // namespace orvane::opt::lsq
