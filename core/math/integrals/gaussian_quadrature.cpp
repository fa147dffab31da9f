/*
 * Fills the diagonals of a symmetric tridiagonal matrix and reads a quadrature rule off its
 * eigen-decomposition. The eigenvalues become the nodes, and the first component of each
 * eigenvector gives the weight. For s = 0 the finished rules also stay in static slots, one per
 * order, handed out by reference.
 */
#include "core/math/integrals/gaussian_quadrature.hpp"

#include <array>
#include <cmath>
#include <mutex>
#include <optional>
#include <utility>

#include "core/error.hpp"
#include "core/math/array.hpp"
#include "core/math/gamma_function.hpp"
#include "core/math/matrixutilities/tqr_eigen_decomposition.hpp"
#include "support/assert.hpp"

namespace orvane {

GaussianQuadrature GaussianQuadrature::laguerre(std::size_t n, Real s) {
    ORV_REQUIRE(std::isfinite(s) && s > -1.0, "s must be bigger than -1");
    ORV_REQUIRE(n >= 1, "at least one integration point required");

    // Jacobi matrix of the generalised Laguerre polynomials
    Array diagonal = Array::with_size(n);
    Array subdiagonal = Array::with_size(n - 1);
    for (std::size_t i = 0; i < n; ++i) diagonal[i] = s + static_cast<Real>(2 * i + 1);
    for (std::size_t i = 1; i < n; ++i) {
        const Real k = static_cast<Real>(i);
        subdiagonal[i - 1] = std::sqrt((s + k) * k);
    }
    const TqrEigenDecomposition tqr(diagonal, subdiagonal, EigenvectorRows::FirstRowOnly, TqrShift::Overrelaxed);

    ORV_ASSERT(s + 1.0 > 0.0, "s + 1 > 0 by construction");
    const Real mu0 = std::exp(log_gamma(s + 1.0));
    std::vector<Real> x(n), w(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = tqr.eigenvalues()[i];
        const Real v = tqr.eigenvectors()(0, i);
        // Squaring v cancels the eigenvector's arbitrary sign. For n = 1, s = 0 the matrix is just
        // 1, so x = 1, v * v = 1, mu0 = 1 and w = e; integrating e^-x then gives e * e^-1 = 1.
        w[i] = v * (mu0 * v) / (std::exp(-x[i]) * std::pow(x[i], s));
    }
    return GaussianQuadrature(std::move(x), std::move(w));
}

const GaussianQuadrature& GaussianQuadrature::shared_laguerre(std::size_t n) {
    ORV_REQUIRE(n >= 1, "at least one integration point required");
    ORV_REQUIRE(n <= MAX_SHARED_LAGUERRE_ORDER, "shared Laguerre rules stop at {} points", MAX_SHARED_LAGUERRE_ORDER);
    static std::array<std::once_flag, MAX_SHARED_LAGUERRE_ORDER + 1> built;
    static std::array<std::optional<GaussianQuadrature>, MAX_SHARED_LAGUERRE_ORDER + 1> rules;
    // If building throws, the flag stays unset and the next call tries again.
    std::call_once(built[n], [n] { rules[n].emplace(laguerre(n, 0.0)); });
    return *rules[n];
}

}  // namespace orvane
