// The regression bases of the Longstaff-Schwartz method: families of
// one-dimensional functions of degrees 0 .. order on which the continuation
// value is regressed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/types.hpp"

namespace orvane {

// An unsigned byte: any value above Chebyshev2nd behaves as Chebyshev2nd.
enum class LsmPolynomialType : std::uint8_t {
    Monomial = 0,      // x^i
    Laguerre = 1,      // exp(-x)^(1/2) L_i(x)
    Hermite = 2,       // exp(-x^2)^(1/2) H_i(x)
    Hyperbolic = 3,    // (1/cosh x)^(1/2) Y_i(x)
    Legendre = 4,      // Jacobi weighted value, alpha = beta = 0
    Chebyshev = 5,     // Jacobi weighted value, alpha = beta = -0.5
    Chebyshev2nd = 6,  // Jacobi weighted value, alpha = beta = 0.5
};

struct LsmBasisSystem {
    using basis_function = std::function<Real(Real)>;

    // The order + 1 functions of degrees 0, 1, ..., order of the family; each
    // never fails. std::bad_alloc for an order whose basis cannot be held.
    [[nodiscard]] static std::vector<basis_function> path_basis_system(std::size_t order, LsmPolynomialType type);

    // The function of one degree at x.
    [[nodiscard]] static Real value(std::size_t degree, LsmPolynomialType type, Real x);

    // The functions of degrees first_degree, first_degree + 1, ... at x, one
    // per element of out, each bit for bit value(degree, type, x): the weight
    // and the recurrence are computed once for all of them.
    static void values(std::size_t first_degree, LsmPolynomialType type, Real x, std::span<Real> out);
};

// The target of each function path_basis_system returns: a named type, so
// that a holder of the functions can recognise a run of consecutive degrees
// of one family and evaluate it with LsmBasisSystem::values.
struct LsmBasisFunction {
    std::size_t degree;
    LsmPolynomialType type;
    Real operator()(Real x) const { return LsmBasisSystem::value(degree, type, x); }
};

}  // namespace orvane
