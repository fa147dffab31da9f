#include "core/math/matrixutilities/tqr_eigen_decomposition.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "support/assert.hpp"

namespace orvane {

namespace tqreigendecomposition_detail {

// A NaN stops the sweeps at once (its convergence test never passes). Finite
// input needs a few sweeps per eigenvalue with a shift, but without one it
// converges only linearly, at the ratio of neighbouring eigenvalue magnitudes,
// and never when two eigenvalues are opposite: the cap is set far above any
// converging case and only ends such a search.
constexpr std::size_t max_sweeps_per_value = 1'000'000;

}  // namespace tqreigendecomposition_detail

TqrEigenDecomposition::TqrEigenDecomposition(const Array& diagonal, const Array& subdiagonal, EigenvectorRows rows,
                                             TqrShift shift) {
    const std::size_t n = diagonal.size();
    ORV_ASSERT(n > 0, "null diagonal given");
    ORV_ASSERT(subdiagonal.size() == n - 1, "wrong dimensions");

    std::vector<Real> d(diagonal.begin(), diagonal.end());
    std::vector<Real> e(n, 0.0);
    for (std::size_t i = 1; i < n; ++i) e[i] = subdiagonal[i - 1];

    const std::size_t r = rows == EigenvectorRows::AllRows ? n : rows == EigenvectorRows::FirstRowOnly ? 1 : 0;
    std::vector<Real> z(r * n, 0.0);
    auto Z = [&z, n](std::size_t i, std::size_t j) -> Real& { return z[i * n + j]; };
    for (std::size_t i = 0; i < r; ++i) Z(i, i) = 1.0;

    // off-diagonal element k is negligible against its neighbours on the diagonal
    auto off_diag_is_zero = [&](std::size_t k) {
        const Real scale = std::fabs(d[k - 1]) + std::fabs(d[k]);
        return scale == scale + std::fabs(e[k]);
    };

    const std::size_t max_sweeps = tqreigendecomposition_detail::max_sweeps_per_value * n;
    for (std::size_t k = n - 1; k >= 1; --k) {
        while (!off_diag_is_zero(k)) {
            // a NaN here spreads through the block and would never settle
            ORV_ASSERT(!std::isnan(std::fabs(d[k - 1]) + std::fabs(d[k]) + std::fabs(e[k])),
                       "eigenvalues are not NaN");
            ORV_ASSERT(iter_ < max_sweeps, "tridiagonal QR did not converge in {} sweeps", max_sweeps);
            std::size_t l = k - 1;
            while (l > 0 && !off_diag_is_zero(l)) --l;

            Real q = d[l];
            if (shift != TqrShift::Unshifted) {
                // the eigenvalue of the trailing 2x2 block closest to d[k]
                const Real t1 = std::sqrt(0.25 * (d[k - 1] * d[k - 1] + d[k] * d[k]) - 0.5 * d[k - 1] * d[k] +
                                          e[k] * e[k]);
                const Real t2 = 0.5 * (d[k - 1] + d[k]);
                const Real lambda = std::fabs(t2 + t1 - d[k]) < std::fabs(t2 - t1 - d[k]) ? t2 + t1 : t2 - t1;
                if (shift == TqrShift::Overrelaxed && k == n - 1)
                    q -= 1.25 * lambda;
                else
                    q -= lambda;
            }

            Real sine = 1.0;
            Real cosine = 1.0;
            Real u = 0.0;
            bool underflow = false;
            for (std::size_t i = l + 1; i <= k; ++i) {
                const Real h = cosine * e[i];
                const Real p = sine * e[i];
                e[i - 1] = std::sqrt(p * p + q * q);
                if (e[i - 1] == 0.0) {
                    d[i - 1] -= u;
                    e[l] = 0.0;
                    underflow = true;
                    break;
                }
                sine = p / e[i - 1];
                cosine = q / e[i - 1];
                const Real g = d[i - 1] - u;
                const Real t = (d[i] - g) * sine + 2.0 * cosine * h;
                u = sine * t;
                d[i - 1] = g + u;
                q = cosine * t - h;
                for (std::size_t j = 0; j < r; ++j) {
                    const Real previous = Z(j, i - 1);
                    Z(j, i - 1) = sine * Z(j, i) + cosine * previous;
                    Z(j, i) = cosine * Z(j, i) - sine * previous;
                }
            }
            if (!underflow) {
                d[k] -= u;
                e[k] = q;
                e[l] = 0.0;
            }
            ++iter_;
        }
    }

    // order by eigenvalue, then by eigenvector, both descending
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    auto greater = [&](std::size_t a, std::size_t b) {
        ORV_ASSERT(!std::isnan(d[a]) && !std::isnan(d[b]), "eigenvalues are not NaN");
        if (d[a] != d[b]) return d[a] > d[b];
        for (std::size_t j = 0; j < r; ++j) {
            const Real za = Z(j, a);
            const Real zb = Z(j, b);
            ORV_ASSERT(!std::isnan(za) && !std::isnan(zb), "eigenvalues are not NaN");
            if (za != zb) return za > zb;
        }
        return false;
    };
    std::stable_sort(order.begin(), order.end(), greater);

    d_ = Array::with_size(n);
    ev_ = Matrix::with_size(r, n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t from = order[i];
        d_[i] = d[from];
        const Real sign = r > 0 && Z(0, from) < 0.0 ? -1.0 : 1.0;
        for (std::size_t j = 0; j < r; ++j) ev_(j, i) = sign * Z(j, from);
    }
}

}  // namespace orvane
