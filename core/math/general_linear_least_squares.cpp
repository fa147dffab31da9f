/*
 * Solves a linear least-squares problem through a singular value decomposition. Both constructors
 * reduce their input to the same thing, a finite row-major design with at least as many rows as
 * columns, and hand it to fit. With the design as U S V^T, fit projects y on the columns of U,
 * divides by the singular values and maps back through V, which leaves the coefficients in a_.
 */
#include "core/math/general_linear_least_squares.hpp"

#include <cmath>
#include <vector>

#include "core/error.hpp"
#include "core/memory_budget.hpp"
#include "core/math/matrix.hpp"
#include "core/math/matrixutilities/svd.hpp"

namespace orvane {

GeneralLinearLeastSquares::GeneralLinearLeastSquares(std::span<const Real> x, std::span<const Real> y,
                                                     std::span<const std::function<Real(Real)>> basis) {
    ORV_REQUIRE(x.size() == y.size(), "sample set need to be of the same size, got {} regressors and {} values",
                x.size(), y.size());
    ORV_REQUIRE(!basis.empty(), "no basis functions given");
    const std::size_t n = x.size();
    const std::size_t m = basis.size();
    ORV_REQUIRE(n >= m, "sample set is too small");
    for (Real yi : y) ORV_REQUIRE(std::isfinite(yi), "non-finite regression value");

    Matrix design = Matrix::with_size(n, m);
    for (std::size_t j = 0; j < m; ++j) {
        for (std::size_t i = 0; i < n; ++i) {
            // The x values are not checked themselves; a non-finite one is refused only if a basis
            // function returns a non-finite value for it.
            const Real value = basis[j](x[i]);
            ORV_REQUIRE(std::isfinite(value), "non-finite regression basis value");
            design(i, j) = value;
        }
    }
    fit(design.data(), n, m, y);
}

GeneralLinearLeastSquares::GeneralLinearLeastSquares(std::span<const Real> design, std::size_t columns,
                                                     std::span<const Real> y) {
    ORV_REQUIRE(columns > 0, "no basis functions given");
    const std::size_t n = y.size();
    // Dividing avoids the product n * columns, which could wrap around. The remainder is needed
    // too: 7 values in 2 columns give 7 / 2 = 3 rows with one value left over. The check on
    // columns above must come first.
    ORV_REQUIRE(design.size() / columns == n && design.size() % columns == 0,
                "design of {} values does not hold {} rows of {} columns", design.size(), n, columns);
    ORV_REQUIRE(n >= columns, "sample set is too small");
    for (Real yi : y) ORV_REQUIRE(std::isfinite(yi), "non-finite regression value");
    for (Real d : design) ORV_REQUIRE(std::isfinite(d), "non-finite regression basis value");
    fit(design, n, columns, y);
}

void GeneralLinearLeastSquares::fit(std::span<const Real> design, std::size_t n, std::size_t m,
                                    std::span<const Real> y) {
    // The decomposition holds three copies of the design at its peak (its
    // work copy, U and the U it keeps), V twice and a row-long work vector.
    const std::size_t cell = sizeof(Real);
    // For n = 1000 and m = 3 this counts 9000 cells here, 18 for the squares and 1012 for the
    // rest, 10030 in all.
    const std::size_t copies = saturating_mul(3, saturating_mul(n, m));
    const std::size_t squares = saturating_mul(2, saturating_mul(m, m));
    require_memory(saturating_mul(cell, saturating_add(saturating_add(copies, squares), saturating_add(n, 4 * m))),
                   "the least-squares regression");
    const Svd svd(design, n, m);
    const auto u = svd.u().data();  // n x m, row-major
    const Matrix& v = svd.v();
    const Array& s = svd.singular_values();
    constexpr Real eps = 2.220446049250313e-16;
    // Takes s[0] as the largest singular value, so it relies on Svd putting that one first. With n
    // = 100 and s[0] = 10 the threshold is about 2.2e-13.
    const Real threshold = (static_cast<Real>(n) * eps) * s[0];

    // w[i] = sum over j of u(j, i) y[j], each summed in j order; all columns
    // in one pass over the rows
    std::vector<Real> w(m, 0.0);
    for (std::size_t j = 0; j < n; ++j) {
        const Real* row = u.data() + j * m;
        const Real yj = y[j];
        for (std::size_t i = 0; i < m; ++i) w[i] += row[i] * yj;
    }

    a_ = Array::with_size(m);
    for (std::size_t i = 0; i < m; ++i) {
        // Dividing by a tiny singular value would blow rounding noise up into huge coefficients.
        // An all-zero design has threshold 0 and every value skipped, so the coefficients stay 0.
        // The negated test also skips NaN.
        if (!(s[i] > threshold)) continue;
        for (std::size_t k = 0; k < m; ++k) a_[k] += (w[i] / s[i]) * v(k, i);
    }
}

}  // namespace orvane
