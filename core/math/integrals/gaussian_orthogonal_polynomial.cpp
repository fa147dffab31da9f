/*
 * Evaluates orthogonal polynomials by a three-term recurrence whose coefficients come from alpha
 * and beta, and supplies those coefficients and the weight for the Jacobi family. Where a
 * coefficient formula becomes 0/0, a replacement quotient is used.
 */
#include "core/math/integrals/gaussian_orthogonal_polynomial.hpp"

#include <cmath>

#include "core/math/comparison.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace jacobi_detail {

// Against zero, close_enough uses the squared tolerance, so only values extremely close to 0 pass.
bool near_zero(Real v) { return close_enough(v, 0.0); }

}  // namespace jacobi_detail

Real GaussianOrthogonalPolynomial::value(std::size_t n, Real x) const {
    if (n == 0) return 1.0;
    Real previous = 1.0;
    Real current = x - alpha(0);
    for (std::size_t k = 1; k < n; ++k) {
        // The leading coefficient stays 1, and beta(0) is never requested. With both Jacobi
        // exponents 0, n = 2 gives x^2 - 1/3.
        const Real next = (x - alpha(k)) * current - beta(k) * previous;
        previous = current;
        current = next;
    }
    return current;
}

Real GaussianOrthogonalPolynomial::weighted_value(std::size_t n, Real x) const {
    return std::sqrt(w(x)) * value(n, x);
}

Real GaussJacobiPolynomial::alpha(std::size_t i) const {
    using jacobi_detail::near_zero;
    const Real k = static_cast<Real>(i);
    const Real c = (alpha_ + 2.0 * k) + beta_;
    Real num = beta_ * beta_ - alpha_ * alpha_;
    Real den = c * (c + 2.0);
    if (near_zero(den)) {
        ORV_ASSERT(near_zero(num), "can't compute a_k for jacobi integration");
        // Numerator and denominator are each differentiated by beta_. With both exponents 0 and i
        // = 0 this gives 0 / 2 = 0.
        num = 2.0 * beta_;
        den = 2.0 * (c + 1.0);
        ORV_ASSERT(!near_zero(den), "can't compute a_k for jacobi integration");
    }
    return num / den;
}

Real GaussJacobiPolynomial::beta(std::size_t i) const {
    using jacobi_detail::near_zero;
    const Real k = static_cast<Real>(i);
    const Real f = (2.0 * k + alpha_) + beta_;
    Real num = (alpha_ + k + beta_) * (4.0 * k * (alpha_ + k) * (beta_ + k));
    Real den = (f * f) * (f * f - 1.0);
    if (near_zero(den)) {
        ORV_ASSERT(near_zero(num), "can't compute b_k for jacobi integration");
        // With both exponents -0.5 and i = 1, f is 1 and the quotient becomes 1 / 2.
        num = 4.0 * k * (beta_ + k) * (beta_ + (2.0 * k + 2.0 * alpha_));
        den = 2.0 * f * (2.0 * f - 1.0);
        ORV_ASSERT(!near_zero(den), "can't compute b_k for jacobi integration");
    }
    return num / den;
}

// Outside [-1, 1] a fractional exponent gives NaN; at an end a negative one gives infinity.
Real GaussJacobiPolynomial::w(Real x) const { return std::pow(1.0 - x, alpha_) * std::pow(x + 1.0, beta_); }

}  // namespace orvane
