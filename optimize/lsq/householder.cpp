/*
 * Factors a matrix by Householder reflections with column pivoting and solves least-squares
 * problems from the factors. Qr::factor works on a copy of the data, leaving the triangle there
 * and the reflectors in a list. Qr::solve then applies the reflectors to b, back-substitutes
 * within the rank and undoes the column permutation.
 */
#include "optimize/lsq/householder.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "optimize/interrupt.hpp"

namespace orvane::opt::lsq {

// Dividing by the largest entry keeps the squares from overflowing: {3e200, 4e200} gives scale
// 4e200, sum 1.5625 and norm 5e200.
double norm(std::span<const double> v) noexcept {
    double scale = 0.0;
    for (const double e : v)
        if (std::fabs(e) > scale) scale = std::fabs(e);  // NaN compares false and is skipped
    if (scale == 0.0) return 0.0;
    double sum = 0.0;
    for (const double e : v) {
        const double q = e / scale;
        sum += q * q;
    }
    return scale * std::sqrt(sum);
}

// beta is negative, equal to -v.v / 2, so adding t v performs the reflection y - 2 (v.y / v.v) v.
// y needs at least k + v.size() entries.
void Reflector::apply(std::span<double> y, std::size_t k) const noexcept {
    double s = 0.0;
    for (std::size_t r = 0; r < v.size(); ++r) s += v[r] * y[k + r];
    if (s == 0.0) return;
    const double t = s / beta;
    for (std::size_t r = 0; r < v.size(); ++r) y[k + r] += t * v[r];
}

Qr Qr::factor(const LsqMatrix& a) {
    const std::size_t m = a.rows;
    const std::size_t n = a.cols;
    Qr out;
    out.qr = a.data;
    out.cols = n;
    out.perm.resize(n);
    for (std::size_t j = 0; j < n; ++j) out.perm[j] = j;
    const std::size_t kmax = std::min(m, n);
    out.reflectors.reserve(kmax);
    auto& q = out.qr;
    std::vector<double> column(m);
    double tol = 0.0;
    for (std::size_t k = 0; k < kmax; ++k) {
        poll_interrupt_after((m - k) * (n - k + 1));
        // The comparison starts from -1, so column k is the first best and a
        // NaN norm is never chosen; ties keep the lowest index.
        double pivot_norm = -1.0;
        std::size_t pivot = k;
        for (std::size_t j = k; j < n; ++j) {
            for (std::size_t r = k; r < m; ++r) column[r - k] = q[r * n + j];
            const double cn = norm(std::span<const double>(column.data(), m - k));
            if (cn > pivot_norm) {
                pivot_norm = cn;
                pivot = j;
            }
        }
        // The first pivot has the largest column norm of the matrix, so it sets the scale for
        // every later rank test. A zero matrix gives tol = 0 and stops at once, without
        // reflectors.
        if (k == 0) tol = static_cast<double>(std::max(m, n)) * 0x1p-52 * pivot_norm;
        if (!(pivot_norm > tol)) break;
        if (pivot != k) {
            // Whole columns are swapped, including the finished rows above k, so that the triangle
            // stays consistent with perm.
            for (std::size_t r = 0; r < m; ++r) std::swap(q[r * n + k], q[r * n + pivot]);
            std::swap(out.perm[k], out.perm[pivot]);
        }
        const double akk = q[k * n + k];
        // Taking the sign opposite to akk avoids cancellation in akk - alpha. A column (3, 4)
        // gives alpha = -5, v = (8, 4) and beta = -40.
        const double alpha = akk > 0.0 ? -pivot_norm : pivot_norm;
        Reflector h;
        h.v.resize(m - k);
        h.v[0] = akk - alpha;
        for (std::size_t r = k + 1; r < m; ++r) {
            h.v[r - k] = q[r * n + k];
            q[r * n + k] = 0.0;
        }
        q[k * n + k] = alpha;
        h.beta = alpha * (akk - alpha);
        for (std::size_t j = k + 1; j < n; ++j) {
            double s = 0.0;
            for (std::size_t r = 0; r < h.v.size(); ++r) s += h.v[r] * q[(k + r) * n + j];
            if (s == 0.0) continue;
            const double t = s / h.beta;
            for (std::size_t r = 0; r < h.v.size(); ++r) q[(k + r) * n + j] += t * h.v[r];
        }
        out.reflectors.push_back(std::move(h));
    }
    return out;
}

void Qr::apply_qt(std::span<double> y) const noexcept {
    for (std::size_t k = 0; k < reflectors.size(); ++k) reflectors[k].apply(y, k);
}

void Qr::apply_q(std::span<double> y) const noexcept {
    // Each reflector is its own inverse, so running them in reverse order undoes apply_qt.
    for (std::size_t k = reflectors.size(); k-- > 0;) reflectors[k].apply(y, k);
}

Qr::Solution Qr::solve(std::span<const double> b) const {
    std::vector<double> y(b.begin(), b.end());
    apply_qt(y);
    const std::size_t rk = rank();
    // Back-substitution can cancel only the first rk entries; what remains below them is the
    // residual.
    const double residual = norm(std::span<const double>(y).subspan(rk));
    solve_r(y);
    std::vector<double> x(cols, 0.0);
    // Columns outside the rank keep a zero coefficient.
    for (std::size_t i = 0; i < rk; ++i) x[perm[i]] = y[i];
    return {std::move(x), residual};
}

void Qr::solve_r(std::span<double> y) const noexcept {
    // Row i needs the final y[j] for j > i, hence the upward order.
    for (std::size_t i = rank(); i-- > 0;) {
        double sum = 0.0;
        for (std::size_t j = i + 1; j < rank(); ++j) sum += r(i, j) * y[j];
        y[i] = (y[i] - sum) / r(i, i);
    }
}

void Qr::solve_rt(std::span<double> y) const noexcept {
    // The transpose is lower triangular, so here the rows run downwards.
    for (std::size_t i = 0; i < rank(); ++i) {
        double sum = 0.0;
        for (std::size_t j = 0; j < i; ++j) sum += r(j, i) * y[j];
        y[i] = (y[i] - sum) / r(i, i);
    }
}

}  // namespace orvane::opt::lsq
