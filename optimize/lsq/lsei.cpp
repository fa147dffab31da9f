/*
 * Solves least-squares problems under linear constraints by reducing each one to a simpler one.
 * lsei factors C' to fix the part of x that the equality rows determine, and hands the remaining
 * coordinates to lsi. lsi factors E, recasts the task as finding the shortest vector that meets
 * the inequalities, and reads that vector off an nnls residual. Results travel back the same way:
 * lsi rescales the multipliers and undoes its column order, then lsei rotates x back and adds the
 * equality multipliers.
 */
#include "optimize/lsq/lsei.hpp"

#include <cmath>
#include <utility>

#include "optimize/interrupt.hpp"
#include "optimize/lsq/nnls.hpp"
#include "optimize/vector_ops.hpp"
#include "support/assert.hpp"

namespace orvane::opt::lsq {

// Worked case: minimise |x - 1| subject to x >= 3. Taking R = 1 gives f1 = 1 and y = 1, so h' = 3
// - 1 = 2 and mat is the column (1, 2). nnls yields u = 0.4, r = (0.4, -0.2) and scale = 0.2,
// hence z = 2, x = z + f1 = 3 and the multiplier 0.4 / 0.2 = 2.
LsqResult<Lsq> lsi(const LsqMatrix& e, std::span<const double> f, const LsqMatrix& g, std::span<const double> h) {
    const std::size_t n = e.cols;
    const std::size_t me = e.rows;
    const std::size_t mg = g.rows;
    ORV_ASSERT(f.size() == me && (mg == 0 || g.cols == n) && h.size() == mg,
               "lsi: mismatched matrix and vector sizes");
    const Qr qr = Qr::factor(e);
    // The rank cannot exceed the row count, so this also refuses me < n; f1 views n entries of fq
    // and relies on that.
    if (qr.rank() < n) return LsqError::RankDeficient;
    std::vector<double> fq(f.begin(), f.end());
    qr.apply_qt(fq);
    const std::span<const double> f1(fq.data(), n);

    // With z = R x~ - f1 (x~ the permuted x) the problem becomes the
    // least-distance problem: minimise |z| subject to y_i . z >= h'_i, where
    // R' y_i is row i of G permuted.
    LsqMatrix mat{n + 1, mg, std::vector<double>((n + 1) * mg)};
    std::vector<double> y(n);
    for (std::size_t i = 0; i < mg; ++i) {
        poll_interrupt_after(n * n);
        for (std::size_t k = 0; k < n; ++k) y[k] = g(i, qr.perm[k]);
        qr.solve_rt(y);
        for (std::size_t k = 0; k < n; ++k) mat(k, i) = y[k];
        mat(n, i) = h[i] - dot(y, f1);
    }
    std::vector<double> unit(n + 1, 0.0);
    unit[n] = 1.0;
    auto u = nnls(mat, unit);
    if (!u.ok()) return u.error();
    const std::vector<double>& uv = u.value().x;

    // r = M u - e; the problem is compatible only when r[n] is clearly negative.
    std::vector<double> r(n + 1);
    for (std::size_t k = 0; k <= n; ++k) {
        double s = 0.0;
        for (std::size_t i = 0; i < mg; ++i) s += mat(k, i) * uv[i];
        r[k] = s - unit[k];
    }
    if (r[n] >= -1000.0 * 0x1p-52) return LsqError::Incompatible;
    // At the nnls optimum r is orthogonal to M u, so r[n] = -|r|^2 and scale is positive, which
    // keeps the multipliers non-negative. Without inequality rows r[n] is -1 and z is zero: plain
    // least squares.
    const double scale = -r[n];
    Lsq out;
    std::vector<double> z(n);
    for (std::size_t k = 0; k < n; ++k) z[k] = r[k] / scale;
    out.multipliers.resize(mg);
    for (std::size_t i = 0; i < mg; ++i) out.multipliers[i] = uv[i] / scale;

    std::vector<double> xt(n);
    for (std::size_t k = 0; k < n; ++k) xt[k] = z[k] + f1[k];
    qr.solve_r(xt);
    out.x.resize(n);
    for (std::size_t k = 0; k < n; ++k) out.x[qr.perm[k]] = xt[k];
    // The entries of Q' f past the first n are out of reach of x and only add to the residual.
    const double tail = me > n ? norm(std::span<const double>(fq).subspan(n)) : 0.0;
    out.residual = std::hypot(norm(z), tail);
    return out;
}

LsqResult<Lsq> lsei(const LsqMatrix& c, std::span<const double> d, const LsqMatrix& e, std::span<const double> f,
                    const LsqMatrix& g, std::span<const double> h) {
    const std::size_t mc = c.rows;
    const std::size_t n = e.cols;
    const std::size_t me = e.rows;
    const std::size_t mg = g.rows;
    ORV_ASSERT((mc == 0 || c.cols == n) && (mg == 0 || g.cols == n) && d.size() == mc && f.size() == me &&
                   h.size() == mg,
               "lsei: mismatched matrix and vector sizes");
    LsqMatrix ct{n, mc, std::vector<double>(n * mc)};
    for (std::size_t i = 0; i < mc; ++i)
        for (std::size_t j = 0; j < n; ++j) ct(j, i) = c(i, j);
    // C' P = Q [R; 0]; with y = Q' x the equalities read R' y1 = P' d.
    const Qr qr = Qr::factor(ct);
    // Also catches mc > n, where the unsigned n - mc below would wrap around.
    if (qr.rank() < mc) return LsqError::RankDeficient;
    std::vector<double> y(n);
    for (std::size_t k = 0; k < mc; ++k) y[k] = d[qr.perm[k]];
    qr.solve_rt(y);
    const std::span<const double> y1(y.data(), mc);

    // E and G in the coordinates y, with y1 fixed: the remaining n - mc columns.
    const std::size_t nr = n - mc;
    // Q is orthogonal, so row . x = (Q' row) . y. With y1 fixed, the first mc products are
    // constants and move to the right-hand side; the other entries form the reduced row.
    auto reduce = [&](const LsqMatrix& a, std::span<const double> rhs, LsqMatrix& a2, std::vector<double>& rhs2) {
        a2 = LsqMatrix{a.rows, nr, std::vector<double>(a.rows * nr)};
        rhs2.resize(a.rows);
        std::vector<double> row(n);
        for (std::size_t i = 0; i < a.rows; ++i) {
            poll_interrupt_after(n * mc + n);
            for (std::size_t j = 0; j < n; ++j) row[j] = a(i, j);
            qr.apply_qt(row);
            rhs2[i] = rhs[i] - dot(std::span<const double>(row.data(), mc), y1);
            for (std::size_t j = 0; j < nr; ++j) a2(i, j) = row[mc + j];
        }
    };
    LsqMatrix e2, g2;
    std::vector<double> f2, h2;
    reduce(e, f, e2, f2);
    reduce(g, h, g2, h2);
    auto reduced = lsi(e2, f2, g2, h2);
    if (!reduced.ok()) return reduced.error();
    Lsq& inner = reduced.value();

    for (std::size_t j = 0; j < nr; ++j) y[mc + j] = inner.x[j];
    // Overwrites the entries that y1 views, so both reduce calls must be finished by here.
    qr.apply_q(y);
    Lsq out;
    out.x = std::move(y);
    out.residual = inner.residual;

    // The equality multipliers solve C' lambda = E'(E x - f) - G' mu.
    std::vector<double> res(me);
    for (std::size_t i = 0; i < me; ++i) {
        double s = 0.0;
        for (std::size_t j = 0; j < n; ++j) s += e(i, j) * out.x[j];
        res[i] = s - f[i];
    }
    std::vector<double> v(n);
    for (std::size_t j = 0; j < n; ++j) {
        double etr = 0.0;
        for (std::size_t i = 0; i < me; ++i) etr += e(i, j) * res[i];
        double gtm = 0.0;
        for (std::size_t i = 0; i < mg; ++i) gtm += g(i, j) * inner.multipliers[i];
        v[j] = etr - gtm;
    }
    // Since C' P = Q [R; 0], applying Q' and solving with R leaves P' lambda in the first mc
    // entries, which perm then puts back in row order.
    qr.apply_qt(v);
    qr.solve_r(v);
    out.multipliers.resize(mc + mg);
    for (std::size_t k = 0; k < mc; ++k) out.multipliers[qr.perm[k]] = v[k];
    for (std::size_t i = 0; i < mg; ++i) out.multipliers[mc + i] = inner.multipliers[i];
    return out;
}

}  // namespace orvane::opt::lsq
