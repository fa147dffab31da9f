/*
 * Turns the quadratic model of one iteration into a least-squares problem and solves it for a
 * direction and its multipliers. The Cholesky factor supplies both the matrix and, by forward
 * substitution, the target vector. The first attempt keeps equalities and inequalities apart; if
 * that solve fails, a second one adds a variable that scales the constraints back until they can
 * be met. Both attempts map the solver's row order back to component order, and leave out the
 * multipliers of the bounds.
 */
#include "optimize/slsqp/subproblem.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "optimize/lsq/lsei.hpp"

namespace orvane::opt::slsqp {

// The returned span points into data, so it must be filled before the next push, which may
// reallocate.
std::span<double> Rows::push(double h) {
    rhs.push_back(h);
    data.resize(data.size() + width, 0.0);
    return std::span<double>(data).subspan(data.size() - width);
}

void Rows::push_bounds(std::span<const double> lo, std::span<const double> up) {
    const std::size_t n = std::min(lo.size(), up.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isfinite(lo[i])) push(lo[i])[i] = 1.0;
        // An upper bound is negated to fit the >= form: d_i <= 0.7 becomes -d_i >= -0.7.
        if (std::isfinite(up[i])) push(-up[i])[i] = -1.0;
    }
}

// Only data is moved out; rhs stays, and count() still reads the row count from it.
lsq::LsqMatrix Rows::take_matrix() { return lsq::LsqMatrix{count(), width, std::move(data)}; }

namespace subproblem {

namespace subproblem_detail {

// The weight of the relaxation variable: large enough that the smallest
// relaxation making the rows consistent is preferred.
constexpr double RELAXATION_WEIGHT = 1000.0;

}  // namespace subproblem_detail

std::optional<SubproblemSolution> solve(std::span<const double> l, const Input& in) {
    const std::size_t n = in.g.size();
    const std::size_t m = in.c.size();

    // With B = L L' and L w = g, 1/2 d'Bd + g.d = 1/2 |L'd + w|^2 - 1/2 |w|^2.
    std::vector<double> f(n);
    // Forward substitution for L w = g; it divides by the diagonal, which cholesky() guarantees to
    // be positive.
    for (std::size_t i = 0; i < n; ++i) {
        double sum = 0.0;
        for (std::size_t k = 0; k < i; ++k) sum += l[i * n + k] * f[k];
        f[i] = (in.g[i] - sum) / l[i * n + i];
    }
    // The solver minimises |E d - f|, so the target is -w.
    for (double& fi : f) fi = -fi;

    std::size_t me = 0;
    for (const ConstraintKind k : in.kinds)
        if (k == ConstraintKind::Equality) ++me;

    {
        lsq::LsqMatrix e{n, n, std::vector<double>(n * n)};
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j) e(i, j) = l[j * n + i];
        Rows eq(n), ineq(n);
        for (std::size_t j = 0; j < m; ++j) {
            // The linearised constraint c_j + A_j d >= 0 (or = 0) moves c_j to the right-hand
            // side, hence the minus sign.
            auto row = (in.kinds[j] == ConstraintKind::Equality ? eq : ineq).push(-in.c[j]);
            std::copy_n(in.a.begin() + static_cast<std::ptrdiff_t>(j * n), n, row.begin());
        }
        ineq.push_bounds(in.lo, in.up);
        const std::vector<double> d_eq = eq.rhs, h_ineq = ineq.rhs;
        const lsq::LsqMatrix c_mat = eq.take_matrix(), g_mat = ineq.take_matrix();
        auto solved = lsq::lsei(c_mat, d_eq, e, f, g_mat, h_ineq);
        if (solved.ok()) {
            SubproblemSolution out{std::move(solved.value().x), std::vector<double>(m), 0.0};
            const auto& mult = solved.value().multipliers;
            std::size_t ke = 0, ki = 0;
            // Multipliers arrive with the equalities first, then the inequalities in push order.
            // For kinds inequality, equality, inequality, me is 1 and the entries read are
            // mult[1], mult[0], mult[2].
            for (std::size_t j = 0; j < m; ++j)
                out.multipliers[j] = in.kinds[j] == ConstraintKind::Equality ? mult[ke++] : mult[me + ki++];
            return out;
        }
    }

    // Relaxed problem in (d, delta): every linearised constraint becomes
    // A_j d + (1 - delta) c_j compared with 0 (an inequality relaxed only when
    // violated), and delta, weighted in the objective, is kept in [0, 1].
    const std::size_t w = n + 1;
    lsq::LsqMatrix e{w, w, std::vector<double>(w * w, 0.0)};
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) e(i, j) = l[j * n + i];
    // A relaxation of 0.1 adds (1000 * 0.1)^2 = 10000 to the squared residual.
    e(n, n) = subproblem_detail::RELAXATION_WEIGHT;
    std::vector<double> fr(f);
    fr.push_back(0.0);
    Rows rows(w);
    for (std::size_t j = 0; j < m; ++j) {
        const auto aj = in.a.subspan(j * n, n);
        const double cj = in.c[j];
        if (in.kinds[j] == ConstraintKind::Equality) {
            // This solve takes inequalities only, so an equality becomes two opposed rows. With
            // c_j = 2 they read A_j d >= -2 + 2 delta and A_j d <= -2 + 2 delta, which together
            // fix A_j d.
            auto up_row = rows.push(-cj);
            std::copy(aj.begin(), aj.end(), up_row.begin());
            up_row[n] = -cj;
            auto down_row = rows.push(cj);
            for (std::size_t i = 0; i < n; ++i) down_row[i] = -aj[i];
            down_row[n] = cj;
        } else {
            auto row = rows.push(-cj);
            std::copy(aj.begin(), aj.end(), row.begin());
            // For c_j = -3 the row is A_j d + 3 delta >= 3, which d = 0 meets at delta = 1; for
            // c_j = 3 the coefficient is 0.
            row[n] = std::max(-cj, 0.0);
        }
    }
    rows.push_bounds(in.lo, in.up);
    // The rows for delta >= 0 and delta <= 1 come after the constraints, so the multiplier indices
    // below stay valid.
    rows.push(0.0)[n] = 1.0;
    rows.push(-1.0)[n] = -1.0;
    const std::vector<double> h = rows.rhs;
    const lsq::LsqMatrix g_mat = rows.take_matrix();
    auto relaxed = lsq::lsi(e, fr, g_mat, h);
    if (!relaxed.ok()) return std::nullopt;
    const auto& x = relaxed.value().x;
    const auto& mult = relaxed.value().multipliers;
    SubproblemSolution out{std::vector<double>(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n)),
                           std::vector<double>(m), 0.0};
    const double delta = x[n];
    // Clamping removes rounding overshoot, but a NaN would pass through it and is therefore
    // handled first.
    out.relaxation = std::isnan(delta) ? 0.0 : std::clamp(delta, 0.0, 1.0);
    std::size_t row = 0;
    for (std::size_t j = 0; j < m; ++j) {
        if (in.kinds[j] == ConstraintKind::Equality) {
            // The two opposed rows carry A_j and -A_j, so their net multiplier is the difference
            // and may have either sign.
            out.multipliers[j] = mult[row] - mult[row + 1];
            row += 2;
        } else {
            out.multipliers[j] = mult[row++];
        }
    }
    return out;
}

}  // namespace subproblem

}  // namespace orvane::opt::slsqp
