// Least-squares coefficients of a linear combination of basis functions, by
// the truncated pseudo-inverse of the design matrix.
#pragma once

#include <functional>
#include <span>

#include "core/math/array.hpp"
#include "core/types.hpp"

namespace orvane {

class GeneralLinearLeastSquares {
public:
    // Fits y ~ sum_j a_j basis_j(x); singular values at or below
    // n * eps * s_max contribute nothing. Fails with a CoreError on
    // mismatched or too few samples, no basis, or non-finite values.
    GeneralLinearLeastSquares(std::span<const Real> x, std::span<const Real> y,
                              std::span<const std::function<Real(Real)>> basis);

    // one coefficient per basis function, in their order
    [[nodiscard]] const Array& coefficients() const noexcept { return a_; }

private:
    Array a_;
};

}  // namespace orvane
