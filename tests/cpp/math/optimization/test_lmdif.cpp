/*
 * Tests the Levenberg-Marquardt least-squares solver together with the routines under it: the
 * scaled Euclidean norm, the pivoted QR factorization and the forward-difference Jacobian. The
 * solver tests wrap a residual function in a cost object that records each point it is asked for,
 * so they can check both the solution and how many evaluations were made. Matrices are flat and
 * column-major, entry (i, j) being at i + j * m.
 */
#include "core/math/optimization/lmdif.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace orvane::lmdif_test {

// Residuals from a function, with forward differences inside lmdif.
class Residuals final : public minpack::LmdifCostFunction {
public:
    explicit Residuals(std::function<void(std::span<const Real>, std::span<Real>)> f) : f_(std::move(f)) {}
    void fcn(std::span<const Real> x, std::span<Real> fvec) override {
        // The span only views the caller's buffer, which may change after the call, so the point
        // is copied.
        points.emplace_back(x.begin(), x.end());
        f_(x, fvec);
    }
    [[nodiscard]] bool has_jacobian() const override { return false; }
    // With has_jacobian() false the solver must take differences instead, so a call here fails the
    // test.
    void jacobian(std::span<const Real>, std::span<Real>) override { ADD_FAILURE() << "jacobian called"; }

    std::vector<std::vector<Real>> points;

private:
    std::function<void(std::span<const Real>, std::span<Real>)> f_;
};

// Squaring 3e200 directly would overflow, so large components are scaled before they are summed,
// and small ones likewise against underflow. The mixed rows check that the partial sums combine:
// 1e-30 vanishes beside 1.
TEST(Enorm, ScalesSmallIntermediateAndLargeComponents) {
    const struct {
        std::vector<Real> x;
        Real expected;
    } cases[] = {
        {{}, 0.0},
        {{3.0, -4.0}, 5.0},
        {{3e-25, 4e-25}, 5e-25},  // all below rdwarf
        {{3e200, 4e200}, 5e200},  // above rgiant / n: no overflow
        {{1e-30, 1.0}, 1.0},
        {{1e20, 1.0}, 1e20},
        {{0.0, 0.0}, 0.0},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        // The tolerance is relative, so the rows that expect 0 demand exactly 0.
        EXPECT_NEAR(minpack::enorm(c.x), c.expected, 1e-15 * c.expected) << c.expected;
    }
}

// R'R of the factor must equal (AP)'(AP), P the column permutation.
TEST(Qrfac, FactorsWithColumnPivotingOnTheLargestNorm) {
    const std::size_t m = 4, n = 3;
    // column-major: columns of norm sqrt(4), sqrt(30), sqrt(14)
    const std::vector<Real> a = {1, 1, 1, 1, 1, 2, 3, 4, 3, 2, 1, 0};
    // The factorization overwrites its matrix, so the original is kept for the comparison below.
    std::vector<Real> r = a;
    std::vector<std::size_t> ipvt(n);
    std::vector<Real> rdiag(n), acnorm(n), wa(n);
    minpack::qrfac(m, n, r, true, ipvt, rdiag, acnorm, wa);
    EXPECT_EQ(ipvt[0], 1u);
    EXPECT_NEAR(acnorm[0], 2.0, 1e-15);
    EXPECT_NEAR(acnorm[1], std::sqrt(30.0), 1e-14);
    // Column 1 has the largest norm and is moved to the front. The sign of a diagonal entry is
    // free in a QR factorization, so only its size is compared.
    EXPECT_NEAR(std::fabs(rdiag[0]), std::sqrt(30.0), 1e-14);
    // the upper triangle of r holds R above the diagonal; rdiag the diagonal
    auto R = [&](std::size_t i, std::size_t j) { return i == j ? rdiag[j] : (i < j ? r[i + j * m] : 0.0); };
    // Q is orthogonal and cancels in the product, so R can be checked without forming Q. The index
    // p counts pivoted columns, and ipvt[p] is the column of a that ended up there.
    for (std::size_t p = 0; p < n; ++p)
        for (std::size_t q = 0; q < n; ++q) {
            Real rtr = 0.0, ata = 0.0;
            for (std::size_t k = 0; k < n; ++k) rtr += R(k, p) * R(k, q);
            for (std::size_t i = 0; i < m; ++i) ata += a[i + ipvt[p] * m] * a[i + ipvt[q] * m];
            EXPECT_NEAR(rtr, ata, 1e-12) << p << "," << q;
        }
    // equal norms keep the lowest index
    std::vector<Real> tied = {1, 0, 0, 1};
    minpack::qrfac(2, 2, tied, true, ipvt, rdiag, acnorm, wa);
    EXPECT_EQ(ipvt[0], 0u);
    EXPECT_EQ(ipvt[1], 1u);
}

TEST(Lmdif, SolvesALinearLeastSquaresProblem) {
    // fit a + b t to (0, 1), (1, 3), (2, 4): a = 7/6, b = 3/2
    Residuals f([](std::span<const Real> x, std::span<Real> r) {
        const Real t[3] = {0, 1, 2}, y[3] = {1, 3, 4};
        for (int i = 0; i < 3; ++i) r[i] = x[0] + x[1] * t[i] - y[i];
    });
    std::vector<Real> x = {0.0, 0.0}, fvec(3);
    const int info = minpack::lmdif(3, 2, x, fvec, 1e-12, 1e-12, 0.0, 1000, 0.0, 100.0, f);
    // Codes 1 to 4 report convergence; 0 means refused input, and higher codes mean that the run
    // stopped without converging.
    EXPECT_GE(info, 1);
    EXPECT_LE(info, 4);
    EXPECT_NEAR(x[0], 7.0 / 6.0, 1e-7);
    EXPECT_NEAR(x[1], 1.5, 1e-7);
    // At t = 0 the residual is a - 1, which shows that fvec belongs to the returned x and not to
    // an earlier trial.
    EXPECT_NEAR(fvec[0], x[0] - 1.0, 1e-15);
}

// The two residuals give 100 (x1 - x0^2)^2 + (1 - x0)^2, which is zero only at (1, 1). The start
// has residuals -4.4 and 2.2.
TEST(Lmdif, ReachesTheRosenbrockMinimum) {
    Residuals f([](std::span<const Real> x, std::span<Real> r) {
        r[0] = 10.0 * (x[1] - x[0] * x[0]);
        r[1] = 1.0 - x[0];
    });
    std::vector<Real> x = {-1.2, 1.0}, fvec(2);
    const int info = minpack::lmdif(2, 2, x, fvec, 1e-15, 1e-15, 0.0, 2000, 0.0, 100.0, f);
    EXPECT_GE(info, 1);
    EXPECT_LE(info, 4);
    EXPECT_NEAR(x[0], 1.0, 1e-10);
    EXPECT_NEAR(x[1], 1.0, 1e-10);
}

// With r = 0 the gradient J'r is 0 as well, which meets even a gtol of 0. The run ends with code 4
// before it tries a step.
TEST(Lmdif, ZeroResidualsAtTheStartEndAfterTheFirstJacobian) {
    Residuals f([](std::span<const Real> x, std::span<Real> r) { r[0] = x[0] - 2.0; });
    std::vector<Real> x = {2.0}, fvec(1);
    EXPECT_EQ(minpack::lmdif(1, 1, x, fvec, 0.0, 0.0, 0.0, 100, 0.0, 100.0, f), 4);
    EXPECT_EQ(f.points.size(), 2u);  // the start and one difference point
    EXPECT_EQ(x[0], 2.0);
}

// Each call spoils one thing in turn: n, m, ftol, xtol, gtol, the evaluation limit and the step
// factor. Refusal must come before the first evaluation, hence the empty record.
TEST(Lmdif, RefusesImproperInput) {
    Residuals f([](std::span<const Real>, std::span<Real> r) { r[0] = 1.0; });
    std::vector<Real> x = {1.0}, fvec(1);
    EXPECT_EQ(minpack::lmdif(1, 0, {}, fvec, 0, 0, 0, 10, 0, 100, f), 0);
    EXPECT_EQ(minpack::lmdif(0, 1, x, {}, 0, 0, 0, 10, 0, 100, f), 0);
    EXPECT_EQ(minpack::lmdif(1, 1, x, fvec, -1, 0, 0, 10, 0, 100, f), 0);
    EXPECT_EQ(minpack::lmdif(1, 1, x, fvec, 0, -1, 0, 10, 0, 100, f), 0);
    EXPECT_EQ(minpack::lmdif(1, 1, x, fvec, 0, 0, -1, 10, 0, 100, f), 0);
    EXPECT_EQ(minpack::lmdif(1, 1, x, fvec, 0, 0, 0, 0, 0, 100, f), 0);
    EXPECT_EQ(minpack::lmdif(1, 1, x, fvec, 0, 0, 0, 10, 0, 0, f), 0);
    EXPECT_TRUE(f.points.empty());
}

// The relative step is the square root of epsfcn, floored at 1.2e-16. Zero, negative and NaN
// inputs all have to end at the floor, so the comparison must not let a NaN through.
TEST(Fdjac2, StepsBySqrtOfEpsfcnRelativeToEachCoordinate) {
    const Real eps_min = std::sqrt(1.2e-16);
    const struct {
        Real epsfcn;
        Real eps;
    } cases[] = {{1e-6, 1e-3}, {0.0, eps_min}, {-5.0, eps_min}, {std::numeric_limits<Real>::quiet_NaN(), eps_min}};
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        Residuals f([](std::span<const Real> x, std::span<Real> r) {
            r[0] = x[0] * x[1];
            r[1] = x[1];
        });
        std::vector<Real> x = {2.0, 0.0}, fvec = {0.0, 0.0}, fjac(4), wa(2);
        minpack::fdjac2(2, 2, x, fvec, fjac, c.epsfcn, wa, f);
        // One point for each coordinate: the residuals at x itself come in through fvec and are
        // not computed again.
        ASSERT_EQ(f.points.size(), 2u);
        EXPECT_EQ(f.points[0][0], 2.0 + c.eps * 2.0);
        EXPECT_EQ(f.points[1][1], c.eps);  // a zero coordinate steps by eps itself
        // Each coordinate has to be put back after its difference, or the next column would start
        // from a shifted point.
        EXPECT_EQ(x, (std::vector<Real>{2.0, 0.0}));
        EXPECT_NEAR(fjac[2], 2.0, 1e-12);  // d r0 / d x1, column-major
        EXPECT_EQ(fjac[3], 1.0);
    }
}

}  // namespace orvane::lmdif_test
