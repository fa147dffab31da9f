/*
 * Checks the monic Jacobi polynomials, evaluated through their three-term recurrence, against
 * closed forms for Legendre and both kinds of Chebyshev. It also checks the recurrence
 * coefficients for unequal parameters, and that a vanishing denominator in them is fatal.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/integrals/gaussian_orthogonal_polynomial.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

TEST(GaussJacobiPolynomial, MonicLegendreAndChebyshevPolynomials) {
    const GaussJacobiPolynomial legendre(0.0, 0.0);
    const GaussJacobiPolynomial chebyshev(-0.5, -0.5);
    const GaussJacobiPolynomial chebyshev2(0.5, 0.5);
    for (Real x : {-0.9, -0.3, 0.0, 0.4, 0.8}) {
        EXPECT_EQ(legendre.value(0, x), 1.0);
        EXPECT_NEAR(legendre.value(1, x), x, 1e-15);
        EXPECT_NEAR(legendre.value(2, x), x * x - 1.0 / 3.0, 1e-15);
        EXPECT_NEAR(legendre.value(3, x), x * x * x - 0.6 * x, 1e-15);
        // Monic means leading coefficient 1, so the classical polynomials are divided by theirs:
        // T3 by 4, T4 by 8 and, below, U2 by 4.
        EXPECT_NEAR(chebyshev.value(3, x), std::cos(3.0 * std::acos(x)) / 4.0, 1e-15);
        EXPECT_NEAR(chebyshev.value(4, x), std::cos(4.0 * std::acos(x)) / 8.0, 1e-15);
        const Real theta = std::acos(x);
        EXPECT_NEAR(chebyshev2.value(2, x), std::sin(3.0 * theta) / std::sin(theta) / 4.0, 1e-15);
        // The weighted value carries the square root of the weight: (1 - x^2)^-0.5 becomes the
        // power -0.25. The Legendre weight is 1, so the next check allows no difference.
        EXPECT_NEAR(chebyshev.weighted_value(3, x), std::pow(1.0 - x * x, -0.25) * chebyshev.value(3, x), 1e-15);
        EXPECT_NEAR(legendre.weighted_value(2, x), legendre.value(2, x), 0.0);
    }
}

TEST(GaussJacobiPolynomial, GeneralParametersFollowTheRecurrence) {
    const GaussJacobiPolynomial p(1.0, 2.0);
    // alpha(0) = (b^2 - a^2)/((a+b)(a+b+2)); beta(1) = 4(a+1)(b+1)/((a+b+2)^2 (a+b+3))
    EXPECT_NEAR(p.alpha(0), 3.0 / 15.0, 1e-15);
    EXPECT_NEAR(p.beta(1), 4.0 * 2.0 * 3.0 / (25.0 * 6.0), 1e-15);
    const Real x = 0.3;
    // One recurrence step written out: p2 = (x - alpha(1)) p1 - beta(1) p0, with p1 = x - alpha(0)
    // and p0 = 1.
    EXPECT_NEAR(p.value(2, x), (x - p.alpha(1)) * (x - p.alpha(0)) - p.beta(1), 1e-15);
}

TEST(GaussJacobiPolynomial, DegenerateCoefficientsAreFatal) {
    const GaussJacobiPolynomial p(-3.0, 1.0);
    // a + b = -2 makes the factor a + b + 2 zero, and it occurs in the denominators of both
    // alpha(0) and alpha(1).
    EXPECT_FATAL((void)p.alpha(0), "can't compute a_k for jacobi integration");
    EXPECT_FATAL((void)p.alpha(1), "can't compute a_k for jacobi integration");
    EXPECT_FATAL((void)GaussJacobiPolynomial(0.0, 0.0).beta(0), "can't compute b_k for jacobi integration");
}

}  // namespace
}  // namespace orvane
