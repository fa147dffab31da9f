/*
 * Checks Gauss-Laguerre rules against tabulated nodes, against gamma-function integrals and
 * against their own cached copies. The weights already contain the inverse of the weight function,
 * so integrate expects the whole integrand, decay factor included. Parameter checks run in a fixed
 * order, with s before the number of points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/math/integrals/gaussian_quadrature.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

TEST(GaussianQuadrature, FourPointLaguerreNodesAndWeights) {
    const auto q = GaussianQuadrature::laguerre(4, 0.0);
    ASSERT_EQ(q.order(), 4u);
    // Abramowitz and Stegun, table 25.9 (weights there are w exp(x))
    const Real nodes[] = {9.395070912301133, 4.536620296921128, 1.745761101158347, 0.322547689619392};
    const Real weights[] = {6.487145084407, 3.631146305821, 2.048102438454, 0.832739123838};
    for (std::size_t i = 0; i < 4; ++i) {
        // Nodes come out in descending order, and the expected arrays follow that order.
        EXPECT_NEAR(q.x()[i], nodes[i], 1e-13) << i;
        EXPECT_NEAR(q.weights()[i], weights[i], 1e-11) << i;
    }
    // The integrand keeps its exp(-x); the exact value is Gamma(3) = 2.
    EXPECT_NEAR(q.integrate([](Real x) { return x * x * std::exp(-x); }), 2.0, 1e-14);
}

TEST(GaussianQuadrature, ExactForPolynomialsUpToDegree2nMinus1) {
    // with s = 0.5, integrating x^(s+k) e^-x gives Gamma(k + 1.5)
    const auto q = GaussianQuadrature::laguerre(5, 0.5);
    Real gamma = 0.5 * std::sqrt(3.141592653589793);  // Gamma(1.5)
    // Five points are exact up to degree 2 * 5 - 1 = 9, the last k tried.
    for (int k = 0; k <= 9; ++k) {
        const Real value = q.integrate([k](Real x) { return std::pow(x, 0.5 + k) * std::exp(-x); });
        EXPECT_NEAR(value / gamma, 1.0, 1e-12) << k;
        // Gamma(k + 2.5) = (k + 1.5) Gamma(k + 1.5) prepares the next k; the first step turns
        // 0.886 into 1.329.
        gamma *= k + 1.5;
    }
    const auto one = GaussianQuadrature::laguerre(1, 0.0);
    EXPECT_NEAR(one.x()[0], 1.0, 1e-15);
    // The single node is 1 and its weight e, so the sum is e * exp(-1) = 1.
    EXPECT_NEAR(one.integrate([](Real x) { return std::exp(-x); }), 1.0, 1e-15);
}

TEST(GaussianQuadrature, RefusesBadParameters) {
    EXPECT_CORE_ERROR((void)GaussianQuadrature::laguerre(3, -1.0), "s must be bigger than -1");
    EXPECT_CORE_ERROR((void)GaussianQuadrature::laguerre(0, -1.0), "s must be bigger than -1");  // s first
    EXPECT_CORE_ERROR((void)GaussianQuadrature::laguerre(3, std::nan("")), "s must be bigger than -1");
    EXPECT_CORE_ERROR((void)GaussianQuadrature::laguerre(3, std::numeric_limits<Real>::infinity()),
                      "s must be bigger than -1");
    EXPECT_CORE_ERROR((void)GaussianQuadrature::laguerre(0, 0.5), "at least one integration point required");
}

TEST(GaussianQuadrature, SharedLaguerreRulesAreBuiltOnceAndEqualTheFreshOnes) {
    for (const std::size_t n : {std::size_t{1}, std::size_t{64}, std::size_t{144}, std::size_t{192}}) {
        SCOPED_TRACE(n);
        const GaussianQuadrature& shared = GaussianQuadrature::shared_laguerre(n);
        // Equal addresses show that the second call returns the same rule instead of building
        // another.
        EXPECT_EQ(&shared, &GaussianQuadrature::shared_laguerre(n));
        const auto fresh = GaussianQuadrature::laguerre(n, 0.0);
        ASSERT_EQ(shared.order(), n);
        for (std::size_t i = 0; i < n; ++i) {
            // Exact comparison: a shared rule must match a freshly built one bit for bit,
            // including at 192, the largest size allowed.
            EXPECT_EQ(shared.x()[i], fresh.x()[i]);
            EXPECT_EQ(shared.weights()[i], fresh.weights()[i]);
        }
    }
    EXPECT_CORE_ERROR((void)GaussianQuadrature::shared_laguerre(0), "at least one integration point required");
    EXPECT_CORE_ERROR((void)GaussianQuadrature::shared_laguerre(193), "shared Laguerre rules stop at 192 points");
}

}  // namespace
}  // namespace orvane
