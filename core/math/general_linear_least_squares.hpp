// Least-squares coefficients of a linear combination of basis functions, by
// the truncated pseudo-inverse of the design matrix.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

#include "core/math/array.hpp"
#include "core/types.hpp"

namespace orvane {

class GeneralLinearLeastSquares {
public:
    // Fits y ~ sum_j a_j basis_j(x); singular values at or below
    // n * eps * s_max contribute nothing. Fails with a CoreError on
    // mismatched or too few samples, no basis, or non-finite values;
    // std::bad_alloc, before the decomposition allocates, when what it holds
    // exceeds the memory budget. A large fit polls the interrupt hook
    // (through the decomposition) and lets whatever it throws pass.
    GeneralLinearLeastSquares(std::span<const Real> x, std::span<const Real> y,
                              std::span<const std::function<Real(Real)>> basis);

    // Fits y ~ sum_j a_j d(i, j) on a ready design d: row-major, y.size()
    // rows of `columns` values, the basis functions already evaluated at each
    // sample; the same coefficients, bit for bit, as the form above on the
    // design it would build. Fails with a CoreError on a design of another
    // size, no columns, too few samples, or non-finite values.
    GeneralLinearLeastSquares(std::span<const Real> design, std::size_t columns, std::span<const Real> y);

    // one coefficient per basis function, in their order
    [[nodiscard]] const Array& coefficients() const noexcept { return a_; }

private:
    // the fit on a checked row-major design of n rows and m columns
    void fit(std::span<const Real> design, std::size_t n, std::size_t m, std::span<const Real> y);

    Array a_;
};

}  // namespace orvane
