/*
 * Checks the eigenvalues and eigenvectors of symmetric tridiagonal matrices, given as a diagonal
 * and the couplings beside it. Expected values come from closed formulas where they exist, and
 * otherwise from the defining equation T v = lambda v. The tests rely on one output convention:
 * eigenvalues descend, column i of the eigenvectors belongs to eigenvalue i, and its first
 * component is not negative. Without that convention the vectors could not be compared, as an
 * eigenvector is only fixed up to its sign. The iteration count shows whether sweeps were needed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "core/math/matrixutilities/tqr_eigen_decomposition.hpp"
#include "tests/cpp/math/matrix_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

TEST(TqrEigenDecomposition, SingleElement) {
    // The second array has one entry fewer than the diagonal, so a single element comes with an
    // empty one and needs no sweep.
    const TqrEigenDecomposition tqr(Array{-2.5}, Array{});
    EXPECT_EQ(tqr.eigenvalues(), (Array{-2.5}));
    EXPECT_EQ(tqr.iterations(), 0u);
    EXPECT_EQ(tqr.eigenvectors().rows(), 1u);
    EXPECT_EQ(tqr.eigenvectors()(0, 0), 1.0);
}

TEST(TqrEigenDecomposition, TwoByTwo) {
    // The matrix [[2, 1], [1, 2]] has eigenvalues 2 + 1 and 2 - 1, with eigenvectors along (1, 1)
    // and (1, -1).
    const TqrEigenDecomposition tqr(Array{2.0, 2.0}, Array{1.0});
    EXPECT_NEAR(tqr.eigenvalues()[0], 3.0, 1e-15);
    EXPECT_NEAR(tqr.eigenvalues()[1], 1.0, 1e-15);
    const Matrix& v = tqr.eigenvectors();
    const Real h = std::sqrt(0.5);
    EXPECT_NEAR(v(0, 0), h, 1e-15);
    EXPECT_NEAR(v(1, 0), h, 1e-15);
    EXPECT_NEAR(v(0, 1), h, 1e-15);
    EXPECT_NEAR(v(1, 1), -h, 1e-15);
    EXPECT_GT(tqr.iterations(), 0u);
}

// The second-difference matrix (2 on the diagonal, -1 beside it) has
// eigenvalues 2 - 2 cos(k pi / (n + 1)) and eigenvectors sin(j k pi / (n + 1)).
TEST(TqrEigenDecomposition, SecondDifferenceMatrixForEveryShift) {
    constexpr std::size_t n = 8;
    const Real h = std::numbers::pi / (n + 1);
    for (TqrShift shift : {TqrShift::Unshifted, TqrShift::Overrelaxed, TqrShift::ClosestEigenvalue}) {
        const TqrEigenDecomposition tqr(Array::filled(n, 2.0), Array::filled(n - 1, -1.0), EigenvectorRows::AllRows,
                                        shift);
        const Matrix& v = tqr.eigenvectors();
        for (std::size_t i = 0; i < n; ++i) {
            // The formula grows with k while the results descend, so i = 0 takes k = 8, about
            // 3.879, and i = 7 takes k = 1, about 0.121.
            const std::size_t k = n - i;  // descending
            EXPECT_NEAR(tqr.eigenvalues()[i], 2.0 - 2.0 * std::cos(k * h), 1e-14);
            // The squared sines of one eigenvector sum to (n + 1) / 2 = 4.5, so this factor gives
            // it unit length.
            const Real norm = std::sqrt(2.0 / (n + 1));
            const Real sign = std::sin(k * h) < 0 ? -1.0 : 1.0;  // first component made non-negative
            // The formula counts components from 1, hence j + 1.
            for (std::size_t j = 0; j < n; ++j)
                EXPECT_NEAR(v(j, i), sign * norm * std::sin((j + 1) * k * h), 1e-13) << j << "," << i;
        }
    }
}

TEST(TqrEigenDecomposition, EigenpairsOfARandomTridiagonal) {
    const Array diag{1.5, -0.3, 2.2, 0.7, -1.1, 0.4};
    const Array sub{0.9, -0.5, 0.25, 1.3, -0.8};
    const std::size_t n = diag.size();
    // The dense form of the same matrix, needed only to multiply with the eigenvectors; sub[i]
    // couples rows i and i + 1 and so appears on both sides of the diagonal.
    Matrix t = Matrix::with_size(n, n);
    for (std::size_t i = 0; i < n; ++i) t(i, i) = diag[i];
    for (std::size_t i = 0; i + 1 < n; ++i) t(i, i + 1) = t(i + 1, i) = sub[i];
    const TqrEigenDecomposition tqr(diag, sub);
    const Matrix& v = tqr.eigenvectors();
    Real trace = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        trace += tqr.eigenvalues()[i];
        if (i > 0) {
            EXPECT_GE(tqr.eigenvalues()[i - 1], tqr.eigenvalues()[i]);
        }
        EXPECT_GE(v(0, i), 0.0);
        // The eigenvector is copied into an n x 1 matrix so that T x can use the matrix product.
        Matrix x = Matrix::with_size(n, 1);
        for (std::size_t j = 0; j < n; ++j) x(j, 0) = v(j, i);
        EXPECT_LT(mtest::max_abs_difference(t * x, x * tqr.eigenvalues()[i]), 1e-14);
    }
    // Rotations keep the trace, so the eigenvalues must sum to that of the diagonal, 3.4. This
    // would expose an eigenvalue that was lost or found twice.
    EXPECT_NEAR(trace, 1.5 - 0.3 + 2.2 + 0.7 - 1.1 + 0.4, 1e-14);
    EXPECT_LT(mtest::max_abs_difference(v.transpose() * v, mtest::identity(n)), 1e-14);
}

TEST(TqrEigenDecomposition, PartialEigenvectors) {
    const Array diag{4.0, 1.0, -2.0, 3.0};
    const Array sub{1.0, 2.0, -0.5};
    const TqrEigenDecomposition all(diag, sub, EigenvectorRows::AllRows);
    const TqrEigenDecomposition none(diag, sub, EigenvectorRows::NoRows);
    const TqrEigenDecomposition first(diag, sub, EigenvectorRows::FirstRowOnly);
    // Without eigenvectors the matrix has no rows but keeps one column per eigenvalue.
    EXPECT_EQ(none.eigenvectors().rows(), 0u);
    EXPECT_EQ(none.eigenvectors().columns(), 4u);
    ASSERT_EQ(first.eigenvectors().rows(), 1u);
    for (std::size_t i = 0; i < 4; ++i) {
        // The choice of rows must affect only what is stored, not the eigenvalues or their order.
        EXPECT_NEAR(none.eigenvalues()[i], all.eigenvalues()[i], 1e-14);
        EXPECT_NEAR(first.eigenvalues()[i], all.eigenvalues()[i], 1e-14);
        EXPECT_GE(first.eigenvectors()(0, i), 0.0);
        // The single row holds the first components of the full eigenvectors, after the same sign
        // rule.
        EXPECT_NEAR(first.eigenvectors()(0, i), all.eigenvectors()(0, i), 1e-14);
    }
}

TEST(TqrEigenDecomposition, DecoupledBlocksAndEqualEigenvalues) {
    // zero couplings: the diagonal is already the spectrum; equal eigenvalues
    // are ordered by their eigenvectors, larger first component first
    const TqrEigenDecomposition tqr(Array{1.0, 5.0, 1.0}, Array{0.0, 0.0});
    EXPECT_EQ(tqr.eigenvalues(), (Array{5.0, 1.0, 1.0}));
    EXPECT_EQ(tqr.iterations(), 0u);
    const Matrix& v = tqr.eigenvectors();
    // Eigenvalue 5 stood at index 1, so its vector is the second unit vector. The two eigenvalues
    // 1 came from indices 0 and 2, and the vector with first component 1 precedes the one with 0.
    EXPECT_EQ(v.column(0, 0, 3), (Array{0.0, 1.0, 0.0}));
    EXPECT_EQ(v.column(1, 0, 3), (Array{1.0, 0.0, 0.0}));
    EXPECT_EQ(v.column(2, 0, 3), (Array{0.0, 0.0, 1.0}));
}

TEST(TqrEigenDecomposition, Preconditions) {
    EXPECT_FATAL(TqrEigenDecomposition(Array{}, Array{}), "null diagonal given");
    // A diagonal of n values needs exactly n - 1 couplings; one too few and one too many are both
    // refused.
    EXPECT_FATAL(TqrEigenDecomposition(Array{1.0, 2.0}, Array{}), "wrong dimensions");
    EXPECT_FATAL(TqrEigenDecomposition(Array{1.0, 2.0}, Array{1.0, 1.0}), "wrong dimensions");
}

TEST(TqrEigenDecomposition, NonFiniteInputEndsInsteadOfSweepingForever) {
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    EXPECT_FATAL(TqrEigenDecomposition(Array{1.0, 2.0, 3.0}, Array{0.5, nan}), "eigenvalues are not NaN");
    // With zero couplings there is nothing to sweep, yet the NaN on the diagonal must still be
    // reported.
    EXPECT_FATAL(TqrEigenDecomposition(Array{1.0, nan, 3.0}, Array{0.0, 0.0}), "eigenvalues are not NaN");
    EXPECT_FATAL(TqrEigenDecomposition(Array{nan, 2.0, 3.0}, Array{0.5, 0.5}, EigenvectorRows::AllRows,
                                       TqrShift::Unshifted),
                 "eigenvalues are not NaN");
    // an infinite diagonal makes its couplings negligible: no sweep, no fault
    const Real inf = std::numeric_limits<Real>::infinity();
    EXPECT_EQ(TqrEigenDecomposition(Array{1.0, inf}, Array{1.0}).eigenvalues(), (Array{inf, 1.0}));
}

// Without a shift the sweeps converge only linearly, at the ratio of the
// eigenvalue magnitudes: eigenvalues 1 and -0.999 take tens of thousands of
// sweeps, all of which must be allowed.
TEST(TqrEigenDecomposition, SlowUnshiftedConvergenceIsNotCutShort) {
    // Equal diagonals d with coupling e give d + e and d - e. Here e = sqrt(0.99900025) = 0.9995,
    // so the eigenvalues are 0.0005 + 0.9995 = 1 and 0.0005 - 0.9995 = -0.999.
    const TqrEigenDecomposition tqr(Array{0.0005, 0.0005}, Array{std::sqrt(0.99900025)}, EigenvectorRows::AllRows,
                                    TqrShift::Unshifted);
    // After 10000 sweeps the ratio 0.999 has only shrunk the coupling by about 0.999^10000 =
    // 4.5e-5, still far above rounding level.
    EXPECT_GT(tqr.iterations(), 10000u);
    EXPECT_NEAR(tqr.eigenvalues()[0], 1.0, 1e-12);
    EXPECT_NEAR(tqr.eigenvalues()[1], -0.999, 1e-12);
    // Equal diagonals again give vectors along (1, 1) and (1, -1), whatever the coupling.
    const Real half_root = std::sqrt(0.5);
    EXPECT_NEAR(tqr.eigenvectors()(0, 0), half_root, 1e-12);
    EXPECT_NEAR(tqr.eigenvectors()(1, 0), half_root, 1e-12);
    EXPECT_NEAR(tqr.eigenvectors()(0, 1), half_root, 1e-12);
    EXPECT_NEAR(tqr.eigenvectors()(1, 1), -half_root, 1e-12);
}

}  // namespace
}  // namespace orvane
