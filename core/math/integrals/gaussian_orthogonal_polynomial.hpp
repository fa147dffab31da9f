// Orthogonal polynomials through their three-term recurrence
//   p[k+1](x) = (x - alpha(k)) p[k](x) - beta(k) p[k-1](x),
// and the Gauss-Jacobi family with weight (1-x)^a (1+x)^b on [-1, 1]
// (Legendre: a = b = 0; Chebyshev: -0.5; Chebyshev of the second kind: 0.5).
#pragma once

#include <cstddef>

#include "core/types.hpp"

namespace orvane {

class GaussianOrthogonalPolynomial {
public:
    virtual ~GaussianOrthogonalPolynomial() = default;

    [[nodiscard]] virtual Real alpha(std::size_t i) const = 0;
    [[nodiscard]] virtual Real beta(std::size_t i) const = 0;
    // the weight function
    [[nodiscard]] virtual Real w(Real x) const = 0;

    // the monic polynomial of degree n at x
    [[nodiscard]] Real value(std::size_t n, Real x) const;
    // sqrt(w(x)) times the polynomial
    [[nodiscard]] Real weighted_value(std::size_t n, Real x) const;
};

class GaussJacobiPolynomial final : public GaussianOrthogonalPolynomial {
public:
    GaussJacobiPolynomial(Real alpha, Real beta) : alpha_(alpha), beta_(beta) {}

    [[nodiscard]] Real alpha(std::size_t i) const override;
    [[nodiscard]] Real beta(std::size_t i) const override;
    [[nodiscard]] Real w(Real x) const override;

private:
    Real alpha_;
    Real beta_;
};

}  // namespace orvane
