/*
 * Finds the non-negative x that brings A x closest to b by growing and shrinking a set of passive
 * columns, the ones allowed to be non-zero. Each outer round of nnls computes the residual and its
 * product with every column, lets one promising column enter, and solves the unconstrained problem
 * over the passive set with solve_passive. If that solution has entries at or below zero, an inner
 * loop moves x part of the way, drops columns and solves again. The search ends when no column
 * outside the set can enter.
 */
#include "optimize/lsq/nnls.hpp"

#include <algorithm>
#include <utility>

#include "optimize/interrupt.hpp"
#include "support/assert.hpp"

namespace orvane::opt::lsq {

namespace nnls_detail {

// r = b - A x.
void residual_vector(const LsqMatrix& a, std::span<const double> b, const std::vector<double>& x,
                     std::vector<double>& r) {
    for (std::size_t i = 0; i < a.rows; ++i) {
        double ax = 0.0;
        for (std::size_t j = 0; j < a.cols; ++j) ax += a(i, j) * x[j];
        r[i] = b[i] - ax;
    }
}

}  // namespace nnls_detail

// With no passive column the submatrix has zero columns, so z is all zeros and full_rank is true
// (0 == 0).
PassiveSolution solve_passive(const LsqMatrix& a, std::span<const double> b, const std::vector<bool>& passive) {
    std::vector<std::size_t> columns;
    for (std::size_t j = 0; j < a.cols; ++j)
        if (passive[j]) columns.push_back(j);
    poll_interrupt_after(a.rows * columns.size());
    LsqMatrix sub{a.rows, columns.size(), std::vector<double>(a.rows * columns.size())};
    for (std::size_t i = 0; i < a.rows; ++i)
        for (std::size_t k = 0; k < columns.size(); ++k) sub(i, k) = a(i, columns[k]);
    const Qr qr = Qr::factor(sub);
    const Qr::Solution s = qr.solve(b);
    PassiveSolution out{std::vector<double>(a.cols, 0.0), qr.rank() == columns.size()};
    for (std::size_t k = 0; k < columns.size(); ++k) out.z[columns[k]] = s.x[k];
    return out;
}

LsqResult<NnlsSolution> nnls(const LsqMatrix& a, std::span<const double> b) {
    const std::size_t m = a.rows;
    const std::size_t n = a.cols;
    ORV_ASSERT(b.size() == m && a.data.size() == m * n, "nnls: mismatched matrix and vector sizes");
    NnlsSolution out{std::vector<double>(n, 0.0), 0.0, 0};
    auto& x = out.x;
    std::vector<bool> passive(n, false), rejected(n, false);
    std::vector<double> r(m), w(n);
    for (;;) {
        poll_interrupt_after(2 * m * n);
        nnls_detail::residual_vector(a, b, x, r);
        // w = A' (b - A x) is the downhill direction: a positive w[j] means that raising x[j]
        // shortens the residual.
        for (std::size_t j = 0; j < n; ++j) {
            double s = 0.0;
            for (std::size_t i = 0; i < m; ++i) s += a(i, j) * r[i];
            w[j] = s;
        }
        // Refusals hold for the current x only; once x has moved, a refused column may be useful
        // again.
        std::fill(rejected.begin(), rejected.end(), false);
        PassiveSolution trial;
        bool entered = false;
        while (!entered) {
            // Strictly positive w only (a NaN never qualifies); the highest
            // index wins among equal values.
            std::size_t t = n;
            for (std::size_t j = 0; j < n; ++j)
                if (!passive[j] && !rejected[j] && w[j] > 0.0 && (t == n || w[j] >= w[t])) t = j;
            if (t == n) break;
            passive[t] = true;
            trial = solve_passive(a, b, passive);
            // A positive w[t] should give a positive z[t]. A dependent column or rounding can
            // break this, and admitting such a column could make it enter and leave again without
            // progress. The negated test refuses NaN too.
            if (!trial.full_rank || !(trial.z[t] > 0.0)) {
                passive[t] = false;
                rejected[t] = true;
                continue;
            }
            entered = true;
        }
        if (!entered) break;
        if (++out.iterations > 3 * n) return LsqError::IterationLimit;
        auto& z = trial.z;
        for (;;) {
            // Move from x towards z as far as feasibility allows; the first
            // column to reach zero (jmin) leaves, so the loop ends.
            double alpha = 0.0;
            std::size_t jmin = n;
            for (std::size_t j = 0; j < n; ++j) {
                if (!passive[j] || !(z[j] <= 0.0)) continue;
                // The fraction of the step at which x[j] reaches zero: x = 1 and z = -3 give 1 /
                // 4, and 1 + 0.25 * (-3 - 1) = 0. The guard avoids 0 / 0 when both are zero.
                const double q = x[j] - z[j] > 0.0 ? x[j] / (x[j] - z[j]) : 0.0;
                if (jmin == n || q < alpha) {
                    alpha = q;
                    jmin = j;
                }
            }
            if (jmin == n) break;
            for (std::size_t j = 0; j < n; ++j) {
                if (!passive[j]) continue;
                x[j] = x[j] + alpha * (z[j] - x[j]);
                // jmin is zeroed explicitly because rounding may leave it slightly above zero, and
                // then no column would leave.
                if (j == jmin || x[j] <= 0.0) {
                    x[j] = 0.0;
                    passive[j] = false;
                }
            }
            z = solve_passive(a, b, passive).z;
        }
        x = std::move(z);
    }
    nnls_detail::residual_vector(a, b, x, r);
    out.residual = norm(r);
    return out;
}

}  // namespace orvane::opt::lsq
