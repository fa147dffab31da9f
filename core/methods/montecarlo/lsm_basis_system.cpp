#include "core/methods/montecarlo/lsm_basis_system.hpp"

#include <cmath>
#include <new>

#include "core/math/integrals/gaussian_orthogonal_polynomial.hpp"

namespace orvane {

namespace {

// pi^2 / 4, the recurrence coefficient of the Gauss-hyperbolic polynomials
constexpr Real PI_SQUARED_OVER_4 = 2.4674011002723395;

// The monic three-term recurrence p[k+1] = (x - a(k)) p[k] - b(k) p[k-1]
// from p[0] = 1, p[1] = x - a(0), evaluated afresh for each call.
template <class A, class B>
Real monic_recurrence(std::size_t degree, Real x, A a, B b) {
    if (degree == 0) return 1.0;
    Real previous = 1.0;
    Real current = x - a(0);
    for (std::size_t k = 1; k < degree; ++k) {
        const Real next = (x - a(k)) * current - b(k) * previous;
        previous = current;
        current = next;
    }
    return current;
}

// The recurrence coefficients a(k), b(k) of each family.
Real laguerre_a(std::size_t k) { return 2.0 * static_cast<Real>(k) + 1.0; }
Real laguerre_b(std::size_t k) { return static_cast<Real>(k) * static_cast<Real>(k); }
Real zero_a(std::size_t) { return 0.0; }
Real hermite_b(std::size_t k) { return static_cast<Real>(k) / 2.0; }
Real hyperbolic_b(std::size_t k) { return PI_SQUARED_OVER_4 * (static_cast<Real>(k) * static_cast<Real>(k)); }

Real laguerre(std::size_t degree, Real x) {
    // L[k+1] = (x - (2k + 1)) L[k] - k^2 L[k-1]
    const Real l = monic_recurrence(degree, x, laguerre_a, laguerre_b);
    return std::sqrt(std::exp(-x)) * l;
}

Real hermite(std::size_t degree, Real x) {
    // H[k+1] = x H[k] - (k / 2) H[k-1]
    const Real h = monic_recurrence(degree, x, zero_a, hermite_b);
    return std::sqrt(std::exp(-x * x)) * h;
}

Real hyperbolic(std::size_t degree, Real x) {
    // Y[k+1] = x Y[k] - (pi^2 / 4) k^2 Y[k-1]
    const Real y = monic_recurrence(degree, x, zero_a, hyperbolic_b);
    return std::sqrt(1.0 / std::cosh(x)) * y;
}

// out[d - first] = weight * p[d] for the monic recurrence of monic_recurrence:
// the same operations for each degree, run once up to the highest.
template <class A, class B>
void weighted_recurrence(std::size_t first, Real weight, Real x, A a, B b, std::span<Real> out) {
    const std::size_t last = first + out.size();
    Real previous = 1.0;
    Real current = 1.0;  // p[d] at the top of the loop
    for (std::size_t d = 0; d < last; ++d) {
        if (d >= first) out[d - first] = weight * current;
        if (d == 0) {
            current = x - a(0);
        } else {
            const Real next = (x - a(d)) * current - b(d) * previous;
            previous = current;
            current = next;
        }
    }
}

Real monomial(std::size_t degree, Real x) {
    Real r = 1.0;
    for (std::size_t k = 0; k < degree; ++k) r *= x;
    return r;
}

}  // namespace

Real LsmBasisSystem::value(std::size_t degree, LsmPolynomialType type, Real x) {
    switch (type) {
        case LsmPolynomialType::Monomial:
            return monomial(degree, x);
        case LsmPolynomialType::Laguerre:
            return laguerre(degree, x);
        case LsmPolynomialType::Hermite:
            return hermite(degree, x);
        case LsmPolynomialType::Hyperbolic:
            return hyperbolic(degree, x);
        case LsmPolynomialType::Legendre:
            return GaussJacobiPolynomial(0.0, 0.0).weighted_value(degree, x);
        case LsmPolynomialType::Chebyshev:
            return GaussJacobiPolynomial(-0.5, -0.5).weighted_value(degree, x);
        default:  // Chebyshev2nd and every larger value
            return GaussJacobiPolynomial(0.5, 0.5).weighted_value(degree, x);
    }
}

void LsmBasisSystem::values(std::size_t first_degree, LsmPolynomialType type, Real x, std::span<Real> out) {
    switch (type) {
        case LsmPolynomialType::Monomial: {
            Real r = 1.0;
            const std::size_t last = first_degree + out.size();
            for (std::size_t d = 0; d < last; ++d) {
                if (d >= first_degree) out[d - first_degree] = r;
                r *= x;
            }
        } break;
        case LsmPolynomialType::Laguerre:
            weighted_recurrence(first_degree, std::sqrt(std::exp(-x)), x, laguerre_a, laguerre_b, out);
            break;
        case LsmPolynomialType::Hermite:
            weighted_recurrence(first_degree, std::sqrt(std::exp(-x * x)), x, zero_a, hermite_b, out);
            break;
        case LsmPolynomialType::Hyperbolic:
            weighted_recurrence(first_degree, std::sqrt(1.0 / std::cosh(x)), x, zero_a, hyperbolic_b, out);
            break;
        default:  // the Jacobi families, one degree at a time
            for (std::size_t k = 0; k < out.size(); ++k) out[k] = value(first_degree + k, type, x);
            break;
    }
}

std::vector<LsmBasisSystem::basis_function> LsmBasisSystem::path_basis_system(std::size_t order,
                                                                               LsmPolynomialType type) {
    std::vector<basis_function> basis;
    // a basis too large to hold is an allocation failure, not a logic fault; and order + 1
    // must not wrap to 0, or the loop below would never end
    if (order >= basis.max_size() - 1) throw std::bad_alloc();
    basis.reserve(order + 1);
    for (std::size_t degree = 0; degree <= order; ++degree)
        basis.emplace_back(LsmBasisFunction{degree, type});
    return basis;
}

}  // namespace orvane
