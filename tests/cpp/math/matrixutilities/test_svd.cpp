/*
 * Checks the thin decomposition M = U diag(s) V^T by multiplying the factors back together and by
 * testing that their columns are orthonormal, since the vectors of a random matrix are not known
 * beforehand. Inputs with known singular values, deficient rank or bad entries cover the special
 * cases. Construction does all the work, so failures and interrupts are expected from the
 * constructor itself. The interrupt hook is shared state that the last test sets and must clear
 * again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "core/interrupt.hpp"
#include "core/math/matrixutilities/svd.hpp"
#include "tests/cpp/math/matrix_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace svd_test {

// Checks the order that callers may rely on: no value below zero, and largest first. A NaN fails
// too, because comparisons with it are false.
void expect_sorted_non_negative(const Array& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        EXPECT_GE(s[i], 0.0);
        if (i > 0) {
            EXPECT_GE(s[i - 1], s[i]);
        }
    }
}

}  // namespace svd_test

namespace {

TEST(Svd, OneByOne) {
    // A singular value cannot be negative, so the sign moves into V: -3 = 1 * 3 * -1.
    const Svd svd(mtest::from_rows({{-3.0}}));
    EXPECT_EQ(svd.u(), mtest::from_rows({{1.0}}));
    EXPECT_EQ(svd.singular_values(), (Array{3.0}));
    EXPECT_EQ(svd.v(), mtest::from_rows({{-1.0}}));
}

TEST(Svd, ReconstructsRandomMatricesOfEveryShape) {
    struct Case {
        std::size_t rows, columns;
    } cases[] = {{6, 4}, {4, 6}, {5, 5}, {2, 3}, {3, 1}, {1, 4}, {12, 7}, {40, 25}};
    std::uint32_t seed = 42;
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const Matrix m = mtest::random_matrix(c.rows, c.columns, seed++);
        const Svd svd(m);
        // Only min(rows, columns) singular triples are kept: a 6 x 4 input gives a 6 x 4 U, four
        // values and a 4 x 4 V.
        const std::size_t k = std::min(c.rows, c.columns);
        // The shape checks are ASSERTs because the products below only make sense when the sizes
        // agree.
        ASSERT_EQ(svd.u().rows(), c.rows);
        ASSERT_EQ(svd.u().columns(), k);
        ASSERT_EQ(svd.v().rows(), c.columns);
        ASSERT_EQ(svd.v().columns(), k);
        ASSERT_EQ(svd.singular_values().size(), k);
        svd_test::expect_sorted_non_negative(svd.singular_values());
        const Matrix rebuilt = svd.u() * mtest::diagonal(svd.singular_values()) * svd.v().transpose();
        EXPECT_LT(mtest::max_abs_difference(rebuilt, m), 1e-13) << c.rows << "x" << c.columns;
        // orthonormal singular vectors
        EXPECT_LT(mtest::max_abs_difference(svd.u().transpose() * svd.u(), mtest::identity(k)), 1e-14);
        // The product is taken as V^T V, which is k x k. For a wide input V V^T is only a
        // projection, not the identity.
        EXPECT_LT(mtest::max_abs_difference(svd.v().transpose() * svd.v(), mtest::identity(k)), 1e-14);
    }
}

TEST(Svd, WideInputIsDecomposedThroughItsTranspose) {
    const Matrix m = mtest::from_rows({{1, 2, 3}, {4, 5, 6}});
    const Svd svd(m);
    EXPECT_EQ(svd.u().rows(), 2u);
    EXPECT_EQ(svd.u().columns(), 2u);
    EXPECT_EQ(svd.v().rows(), 3u);
    EXPECT_EQ(svd.v().columns(), 2u);
    const Matrix rebuilt = svd.u() * mtest::diagonal(svd.singular_values()) * svd.v().transpose();
    EXPECT_LT(mtest::max_abs_difference(rebuilt, m), 1e-14);
    // the squares of the singular values are the eigenvalues of M M^T = [[14, 32], [32, 77]]
    const Real s0 = svd.singular_values()[0], s1 = svd.singular_values()[1];
    // The sum of the eigenvalues is the trace, 14 + 77 = 91, and their product is the determinant,
    // 1078 - 1024 = 54, so the two checks together fix both singular values.
    EXPECT_NEAR(s0 * s0 + s1 * s1, 91.0, 1e-12);
    EXPECT_NEAR(s0 * s0 * s1 * s1, 14.0 * 77.0 - 32.0 * 32.0, 1e-11);
}

TEST(Svd, KnownSingularValues) {
    // The columns are already orthogonal with lengths 3 and 4, so the result must reorder them and
    // drop the minus sign.
    const Svd svd(mtest::from_rows({{3, 0}, {0, -4}, {0, 0}}));
    EXPECT_NEAR(svd.singular_values()[0], 4.0, 1e-15);
    EXPECT_NEAR(svd.singular_values()[1], 3.0, 1e-15);
}

TEST(Svd, RankDeficientInputHasTrailingZeros) {
    Matrix m = mtest::random_matrix(5, 4, 7);
    // Columns 2 and 3 become combinations of columns 0 and 1, which leaves rank 2.
    for (std::size_t i = 0; i < 5; ++i) {
        m(i, 2) = m(i, 0) + m(i, 1);
        m(i, 3) = 2.0 * m(i, 0);
    }
    const Svd svd(m);
    const Array& s = svd.singular_values();
    svd_test::expect_sorted_non_negative(s);
    EXPECT_GT(s[1], 0.1);
    // The zeros are met only up to rounding, so the limit scales with the largest singular value.
    EXPECT_LT(s[2], 1e-15 * s[0] * 10);
    EXPECT_LT(s[3], 1e-15 * s[0] * 10);
    EXPECT_LT(mtest::max_abs_difference(svd.u() * mtest::diagonal(s) * svd.v().transpose(), m), 1e-13);
    const Svd zero(Matrix::with_size(3, 2));
    EXPECT_EQ(zero.singular_values(), (Array{0.0, 0.0}));
}

TEST(Svd, RowMajorDataGivesTheMatrixDecomposition) {
    for (const auto& [rows, columns] : {std::pair{1, 1}, std::pair{7, 4}, std::pair{4, 4}, std::pair{3, 6},
                                        std::pair{200, 5}}) {
        SCOPED_TRACE(::testing::Message() << rows << " x " << columns);
        const Matrix m = mtest::random_matrix(rows, columns, 11);
        const Svd from_matrix(m);
        // Exact equality below requires m.data() to be read row by row and to go through the same
        // arithmetic as the matrix.
        const Svd from_data(m.data(), m.rows(), m.columns());
        EXPECT_EQ(from_data.singular_values(), from_matrix.singular_values());
        EXPECT_EQ(from_data.u(), from_matrix.u());
        EXPECT_EQ(from_data.v(), from_matrix.v());
    }
    const std::vector<Real> five(5, 1.0);
    EXPECT_FATAL(Svd(five, 2, 3), "5 values given for a 2 x 3 matrix");
    // Here the count does match, 0 values for 0 x 3, so it is the empty shape that must be
    // reported.
    EXPECT_FATAL(Svd(std::span<const Real>{}, 0, 3), "null matrix given");
}

TEST(Svd, EmptyMatrixIsFatal) {
    EXPECT_FATAL(Svd(Matrix::with_size(0, 3)), "null matrix given");
    EXPECT_FATAL(Svd(Matrix::with_size(2, 0)), "null matrix given");
}

TEST(Svd, NonFiniteInputEndsInsteadOfIteratingForever) {
    for (Real bad : {std::numeric_limits<Real>::quiet_NaN(), std::numeric_limits<Real>::infinity()}) {
        Matrix m = mtest::random_matrix(6, 4, 3);
        // One bad entry is enough: NaN spreads through the arithmetic and its comparisons are
        // false, so only an iteration limit can end the loop.
        m(2, 1) = bad;
        EXPECT_FATAL(Svd{m}, "singular value decomposition did not converge in 4000 iterations");
    }
}

// A decomposition of a tall design matrix (a large least-squares fit) can
// take seconds: it polls the interrupt hook about every 2^20 multiply-adds
// of each phase, and a small one never does.
TEST(Svd, PollsTheInterruptHookAsALargeDecompositionGoes) {
    // Static, so that the lambda can count without a capture.
    static int polls;
    set_interrupt_hook([] { ++polls; });
    struct Case {
        std::size_t rows, columns;
        // Both limits are inclusive, so 0, 0 demands no poll at all. A 200 x 20 input needs in the
        // order of 200 * 20^2 = 80000 multiply-adds per phase, far below 2^20 = 1048576.
        int fewest, most;
    };
    // 2000 x 120: some 3e7 multiply-adds in the bidiagonalisation, 1.4e7 in
    // U and about 2.5e7 in the QR sweeps, some 65 periods of 2^20
    const Case cases[] = {{200, 20, 0, 0}, {20, 200, 0, 0}, {2000, 120, 40, 100}, {120, 2000, 40, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rows << " x " << c.columns);
        const Matrix m = mtest::random_matrix(c.rows, c.columns, 5);
        // Reset for each case, so that the count covers one decomposition.
        polls = 0;
        const Svd svd(m);
        EXPECT_GE(polls, c.fewest);
        EXPECT_LE(polls, c.most);
    }
    struct Interrupted {};
    // An exception thrown by the hook must leave the constructor unchanged, which is how a long
    // decomposition is abandoned.
    set_interrupt_hook([] { throw Interrupted{}; });
    EXPECT_THROW(Svd(mtest::random_matrix(2000, 120, 5)), Interrupted);
    // The hook outlives this test, so it must be cleared or later decompositions in the process
    // would throw.
    set_interrupt_hook(nullptr);
}

}  // namespace
}  // namespace orvane
