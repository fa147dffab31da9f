/*
 * Checks the lower-triangular factor L with L L^T = S against small matrices worked out by hand.
 * Inputs go in through from_rows and results are mostly compared exactly, since the chosen numbers
 * factor without rounding. The second argument, flexible, decides whether a pivot that is not
 * positive is fatal or becomes 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/math/matrixutilities/cholesky_decomposition.hpp"
#include "tests/cpp/math/matrix_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

TEST(Cholesky, PositiveDefiniteFactorReproducesTheInput) {
    // Row by row the factor gives 4 = 2^2, 12 = 2 * 6, 37 = 6^2 + 1^2, -43 = 6 * -8 + 1 * 5 and 98
    // = 64 + 25 + 9.
    const Matrix s = mtest::from_rows({{4, 12, -16}, {12, 37, -43}, {-16, -43, 98}});
    const Matrix l = cholesky_decomposition(s);
    // the classic example with an integer factor
    EXPECT_EQ(l, mtest::from_rows({{2, 0, 0}, {6, 1, 0}, {-8, 5, 3}}));
    EXPECT_EQ(cholesky_decomposition(s, true), l);
}

TEST(Cholesky, ReadsOnlyTheUpperTriangle) {
    // The entries below the diagonal contradict those above, so reading one would change the
    // factor.
    const Matrix upper = mtest::from_rows({{2, 0.5, 0.1}, {99, 3, -0.7}, {-5, 1e9, 1.5}});
    const Matrix symmetric = mtest::from_rows({{2, 0.5, 0.1}, {0.5, 3, -0.7}, {0.1, -0.7, 1.5}});
    const Matrix l = cholesky_decomposition(upper);
    EXPECT_EQ(l, cholesky_decomposition(symmetric));
    EXPECT_LT(mtest::max_abs_difference(l * l.transpose(), symmetric), 1e-15);
}

TEST(Cholesky, SemiDefiniteNeedsFlexible) {
    // The second pivot is 1 - 1^2 = 0.
    const Matrix s = mtest::from_rows({{4, 2}, {2, 1}});
    EXPECT_EQ(cholesky_decomposition(s, true), mtest::from_rows({{2, 0}, {1, 0}}));
    EXPECT_FATAL((void)cholesky_decomposition(s), "input matrix is not positive definite");
    EXPECT_FATAL((void)cholesky_decomposition(mtest::from_rows({{-1}})), "input matrix is not positive definite");
    // a negative pivot is clipped to 0 under flexible, and so is a NaN one
    EXPECT_EQ(cholesky_decomposition(mtest::from_rows({{-1}}), true), mtest::from_rows({{0}}));
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    EXPECT_EQ(cholesky_decomposition(mtest::from_rows({{nan}}), true), mtest::from_rows({{0}}));
    EXPECT_FATAL((void)cholesky_decomposition(mtest::from_rows({{nan}})), "input matrix is not positive definite");
}

TEST(Cholesky, NonSquareIsFatal) {
    EXPECT_FATAL((void)cholesky_decomposition(Matrix::with_size(2, 3)), "input matrix is not a square matrix");
    // A 0 x 0 matrix counts as square and has an empty factor.
    EXPECT_EQ(cholesky_decomposition(Matrix::with_size(0, 0)), Matrix::with_size(0, 0));
}

}  // namespace
}  // namespace orvane
