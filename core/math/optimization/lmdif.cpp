/*
 * Minimises a sum of squares by the Levenberg-Marquardt method with a scaled trust region. For
 * each accepted point lmdif obtains a jacobian, by fdjac2 or from the caller, and qrfac factors it
 * with column pivoting. An inner loop then asks lmpar for a step within the bound delta, which in
 * turn calls qrsolv for each trial damping value, and resizes delta by how well the linear model
 * predicted the result. Matrices are column-major, and the factor R, the permutation and the work
 * arrays are shared between these routines, so the order in which they are overwritten matters.
 */
#include "core/math/optimization/lmdif.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/assert.hpp"

namespace orvane::minpack {

namespace lmdif_detail {

// Serves as the machine precision: the floor for epsfcn and the threshold for the codes 6, 7 and 8
// of lmdif.
constexpr Real EPSMCH = 1.2e-16;
constexpr Real DWARF = 1e-38;
// Magnitudes between RDWARF and RGIANT / n can be squared and summed directly in enorm; the others
// are scaled first.
constexpr Real RDWARF = 3.834e-20;
constexpr Real RGIANT = 1.304e19;
constexpr Real P1 = 0.1;
constexpr Real P5 = 0.5;
constexpr Real P25 = 0.25;
constexpr Real P75 = 0.75;
constexpr Real P0001 = 1e-4;
constexpr Real P05 = 0.05;
constexpr Real P001 = 0.001;
constexpr int LMPAR_ITERATIONS = 10;

// Column j of a column-major array with leading dimension ld, from row `first`.
inline std::span<const Real> column_from(std::span<const Real> a, std::size_t ld, std::size_t j, std::size_t first,
                                         std::size_t end) {
    return a.subspan(j * ld + first, end - first);
}

}  // namespace lmdif_detail

// Euclidean norm with separate sums for large, medium and small entries, so squaring neither
// overflows nor underflows. For {3, 4} the medium sum is 25 and the result 5. For {3e20, 4e20} the
// large sum is 1 + 0.75 * 0.75 = 1.5625 with x1max = 4e20, giving 4e20 * 1.25 = 5e20. An empty
// span gives 0, and a NaN entry gives NaN.
Real enorm(std::span<const Real> x) {
    using namespace lmdif_detail;
    Real s1 = 0.0, s2 = 0.0, s3 = 0.0, x1max = 0.0, x3max = 0.0;
    const Real agiant = RGIANT / static_cast<Real>(x.size());
    for (const Real xi : x) {
        const Real xabs = std::fabs(xi);
        if (xabs > RDWARF && xabs < agiant) {
            s2 += xabs * xabs;
        } else if (xabs <= RDWARF) {
            if (xabs > x3max) {
                const Real ratio = x3max / xabs;
                // The sum is relative to the largest small entry so far, so a new maximum rescales
                // what was added before.
                s3 = 1.0 + s3 * (ratio * ratio);
                x3max = xabs;
            } else if (xabs != 0.0) {
                const Real ratio = xabs / x3max;
                s3 += ratio * ratio;
            }
        } else {
            if (xabs <= x1max) {
                const Real ratio = xabs / x1max;
                s1 += ratio * ratio;
            } else {
                const Real ratio = x1max / xabs;
                s1 = 1.0 + s1 * (ratio * ratio);
                x1max = xabs;
            }
        }
    }
    // Small entries are left out here, being negligible beside a large one.
    if (s1 != 0.0) return x1max * std::sqrt(s1 + (s2 / x1max) / x1max);
    if (s2 != 0.0) {
        if (s2 >= x3max) return std::sqrt(s2 * (1.0 + (x3max / s2) * (x3max * s3)));
        return std::sqrt(x3max * ((s2 / x3max) + (x3max * s3)));
    }
    return x3max * std::sqrt(s3);
}

// Factors A P = Q R in place. Above the diagonal a ends up holding R, whose diagonal goes to
// rdiag; on and below it a holds the Householder vectors that lmdif needs to apply Q'. ipvt[j] is
// the original index of the column now at position j, while acnorm stays in original column order.
void qrfac(std::size_t m, std::size_t n, std::span<Real> a, bool pivot, std::span<std::size_t> ipvt,
           std::span<Real> rdiag, std::span<Real> acnorm, std::span<Real> wa) {
    using namespace lmdif_detail;
    ORV_ASSERT(a.size() == m * n && rdiag.size() >= n && acnorm.size() >= n && wa.size() >= n &&
                   (!pivot || ipvt.size() >= n),
               "qrfac work array size mismatch");
    auto at = [&](std::size_t i, std::size_t j) -> Real& { return a[i + j * m]; };

    for (std::size_t j = 0; j < n; ++j) {
        acnorm[j] = enorm(column_from(a, m, j, 0, m));
        rdiag[j] = acnorm[j];
        // rdiag holds running norms of the columns' remaining parts, and wa the value at the last
        // full computation, to show how much precision has been lost since.
        wa[j] = rdiag[j];
        if (pivot) ipvt[j] = j;
    }

    const std::size_t minmn = std::min(m, n);
    for (std::size_t j = 0; j < minmn; ++j) {
        if (pivot) {
            // the first column of largest remaining norm
            std::size_t kmax = j;
            for (std::size_t k = j; k < n; ++k)
                if (rdiag[k] > rdiag[kmax]) kmax = k;
            if (kmax != j) {
                for (std::size_t i = 0; i < m; ++i) std::swap(at(i, j), at(i, kmax));
                // One-way copies are enough, since position j gets its final rdiag below and its
                // wa is not read again.
                rdiag[kmax] = rdiag[j];
                wa[kmax] = wa[j];
                std::swap(ipvt[j], ipvt[kmax]);
            }
        }

        // Householder transformation reducing column j to a multiple of e_j
        Real ajnorm = enorm(column_from(a, m, j, j, m));
        if (ajnorm != 0.0) {
            // Taking the sign of the diagonal entry makes the scaled entry non-negative, so adding
            // 1 cannot cancel. Column (3, 4) becomes (1.6, 0.8) with rdiag -5; column (-3, 4)
            // becomes (1.6, -0.8) with rdiag 5.
            if (at(j, j) < 0.0) ajnorm = -ajnorm;
            for (std::size_t i = j; i < m; ++i) at(i, j) /= ajnorm;
            at(j, j) += 1.0;

            // apply it to the remaining columns and update their norms
            for (std::size_t k = j + 1; k < n; ++k) {
                Real sum = 0.0;
                for (std::size_t i = j; i < m; ++i) sum += at(i, j) * at(i, k);
                const Real temp = sum / at(j, j);
                for (std::size_t i = j; i < m; ++i) at(i, k) -= temp * at(i, j);
                if (pivot && rdiag[k] != 0.0) {
                    // Takes row j's entry out of the norm without a new pass over the column: norm
                    // 5 with entry 3 leaves 5 * sqrt(1 - 0.36) = 4. The max guards against a ratio
                    // rounded above 1.
                    const Real ratio = at(j, k) / rdiag[k];
                    rdiag[k] *= std::sqrt(std::max(0.0, 1.0 - ratio * ratio));
                    const Real shrink = rdiag[k] / wa[k];
                    if (P05 * (shrink * shrink) <= EPSMCH) {
                        // too much cancellation: recompute the norm
                        rdiag[k] = enorm(column_from(a, m, k, j + 1, m));
                        wa[k] = rdiag[k];
                    }
                }
            }
        }
        rdiag[j] = -ajnorm;
    }
}

// Solves the least-squares system A x = b, D x = 0 from the pivoted factorization of A. The upper
// triangle of r, diagonal included, is left as it was; the strict lower triangle receives the
// transpose of the new factor S and sdiag its diagonal, both of which lmpar reads afterwards.
void qrsolv(std::size_t n, std::span<Real> r, std::span<const std::size_t> ipvt, std::span<const Real> diag,
            std::span<const Real> qtb, std::span<Real> x, std::span<Real> sdiag, std::span<Real> wa) {
    using namespace lmdif_detail;
    if (n == 0) return;
    const std::size_t ldr = r.size() / n;
    ORV_ASSERT(ldr >= n && ipvt.size() >= n && diag.size() >= n && qtb.size() >= n && x.size() >= n &&
                   sdiag.size() >= n && wa.size() >= n,
               "qrsolv work array size mismatch");
    auto at = [&](std::size_t i, std::size_t j) -> Real& { return r[i + j * ldr]; };

    // copy R' into the strict lower triangle, keep R's diagonal in x
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t i = j; i < n; ++i) at(i, j) = at(j, i);
        x[j] = at(j, j);
        wa[j] = qtb[j];
    }

    // eliminate the diagonal matrix D with Givens rotations
    for (std::size_t j = 0; j < n; ++j) {
        // diag is in original variable order, while the rows and columns of R follow the
        // permutation.
        const std::size_t l = ipvt[j];
        if (diag[l] != 0.0) {
            for (std::size_t k = j; k < n; ++k) sdiag[k] = 0.0;
            sdiag[j] = diag[l];
            // Right-hand side of the extra row, zero at first because the row stands for D x = 0.
            Real qtbpj = 0.0;
            for (std::size_t k = j; k < n; ++k) {
                if (sdiag[k] == 0.0) continue;
                Real sin, cos;
                // Dividing by the larger magnitude keeps the ratio within 1. With 3 on the
                // diagonal and 4 to eliminate, cotan is 0.75, sin 0.8 and cos 0.6, and the new
                // diagonal entry is 5.
                if (std::fabs(at(k, k)) < std::fabs(sdiag[k])) {
                    const Real cotan = at(k, k) / sdiag[k];
                    sin = P5 / std::sqrt(P25 + P25 * (cotan * cotan));
                    cos = sin * cotan;
                } else {
                    const Real tan = sdiag[k] / at(k, k);
                    cos = P5 / std::sqrt(P25 + P25 * (tan * tan));
                    sin = cos * tan;
                }
                at(k, k) = cos * at(k, k) + sin * sdiag[k];
                const Real temp = cos * wa[k] + sin * qtbpj;
                qtbpj = -sin * wa[k] + cos * qtbpj;
                wa[k] = temp;
                for (std::size_t i = k + 1; i < n; ++i) {
                    const Real t = cos * at(i, k) + sin * sdiag[i];
                    sdiag[i] = -sin * at(i, k) + cos * sdiag[i];
                    at(i, k) = t;
                }
            }
        }
        // Later rotations start beyond row j, so its diagonal is final: it is saved for S and R's
        // own value put back.
        sdiag[j] = at(j, j);
        at(j, j) = x[j];
    }

    // triangular solve; a singular system gets a least-squares solution
    std::size_t nsing = n;
    for (std::size_t j = 0; j < n; ++j) {
        if (sdiag[j] == 0.0 && nsing == n) nsing = j;
        if (nsing < n) wa[j] = 0.0;
    }
    for (std::size_t k = nsing; k-- > 0;) {
        const std::size_t j = k;
        Real sum = 0.0;
        // Reads S through its transpose in the lower triangle, hence at(i, j) with i > j.
        for (std::size_t i = j + 1; i < nsing; ++i) sum += at(i, j) * wa[i];
        wa[j] = (wa[j] - sum) / sdiag[j];
    }

    // Undoes the column permutation.
    for (std::size_t j = 0; j < n; ++j) x[ipvt[j]] = wa[j];
}

// Finds a damping value par for which the scaled step D x has a length within 10% of delta, or
// sets par to 0 if the undamped step is short enough. On entry par is the starting guess, so lmdif
// passes the previous value back in. On return x solves the damped system for the final par,
// except that the sign is still that of A x = b.
void lmpar(std::size_t n, std::span<Real> r, std::span<const std::size_t> ipvt, std::span<const Real> diag,
           std::span<const Real> qtb, Real delta, Real& par, std::span<Real> x, std::span<Real> sdiag,
           std::span<Real> wa1, std::span<Real> wa2) {
    using namespace lmdif_detail;
    if (n == 0) return;
    const std::size_t ldr = r.size() / n;
    ORV_ASSERT(ldr >= n && ipvt.size() >= n && diag.size() >= n && qtb.size() >= n && x.size() >= n &&
                   sdiag.size() >= n && wa1.size() >= n && wa2.size() >= n,
               "lmpar work array size mismatch");
    auto at = [&](std::size_t i, std::size_t j) -> Real { return r[i + j * ldr]; };
    // A view of wa2, so each enorm(dx) below measures the latest scaled step.
    const std::span<const Real> dx{wa2.data(), n};

    // Gauss-Newton direction; rank-deficient from the first zero on R's diagonal
    std::size_t nsing = n;
    for (std::size_t j = 0; j < n; ++j) {
        wa1[j] = qtb[j];
        if (at(j, j) == 0.0 && nsing == n) nsing = j;
        if (nsing < n) wa1[j] = 0.0;
    }
    for (std::size_t j = nsing; j-- > 0;) {
        wa1[j] /= at(j, j);
        const Real temp = wa1[j];
        for (std::size_t i = 0; i < j; ++i) wa1[i] -= at(i, j) * temp;
    }
    for (std::size_t j = 0; j < n; ++j) x[ipvt[j]] = wa1[j];

    // accept the Gauss-Newton step when it lies (nearly) within the region
    int iter = 0;
    for (std::size_t j = 0; j < n; ++j) wa2[j] = diag[j] * x[j];
    Real dxnorm = enorm(dx);
    Real fp = dxnorm - delta;
    // With delta = 2, a step of length 2.15 exceeds the bound by 0.15, under the 0.2 allowed, and
    // is taken undamped.
    if (fp <= P1 * delta) {
        par = 0.0;
        return;
    }

    // lower bound parl of the zero of the secular function (full rank only)
    Real parl = 0.0;
    if (nsing >= n) {
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t l = ipvt[j];
            wa1[j] = diag[l] * (wa2[l] / dxnorm);
        }
        for (std::size_t j = 0; j < n; ++j) {
            Real sum = 0.0;
            for (std::size_t i = 0; i < j; ++i) sum += at(i, j) * wa1[i];
            wa1[j] = (wa1[j] - sum) / at(j, j);
        }
        const Real temp = enorm({wa1.data(), n});
        // This is the Newton step from par = 0. The division by temp twice avoids squaring it.
        parl = ((fp / delta) / temp) / temp;
    }

    // upper bound paru
    for (std::size_t j = 0; j < n; ++j) {
        Real sum = 0.0;
        for (std::size_t i = 0; i <= j; ++i) sum += at(i, j) * qtb[i];
        wa1[j] = sum / diag[ipvt[j]];
    }
    const Real gnorm = enorm({wa1.data(), n});
    Real paru = gnorm / delta;
    if (paru == 0.0) paru = DWARF / std::min(delta, P1);

    // start from par clamped into [parl, paru]
    par = std::max(par, parl);
    par = std::min(par, paru);
    if (par == 0.0) par = gnorm / dxnorm;

    for (;;) {
        ++iter;
        // A zero par would add no damping rows in qrsolv, so a small positive value replaces it.
        if (par == 0.0) par = std::max(DWARF, P001 * paru);
        const Real sqrt_par = std::sqrt(par);
        // Damping by par times D squared equals appending rows sqrt(par) * D to the least-squares
        // system.
        for (std::size_t j = 0; j < n; ++j) wa1[j] = sqrt_par * diag[j];
        qrsolv(n, r, ipvt, {wa1.data(), n}, qtb, x, sdiag, wa2);
        for (std::size_t j = 0; j < n; ++j) wa2[j] = diag[j] * x[j];
        dxnorm = enorm(dx);
        const Real fp_old = fp;
        fp = dxnorm - delta;
        // The middle test covers a rank-deficient matrix, where parl stays 0 and the step may be
        // shorter than delta already and still shrinking.
        if (std::fabs(fp) <= P1 * delta || (parl == 0.0 && fp <= fp_old && fp_old < 0.0) ||
            iter == LMPAR_ITERATIONS)
            break;

        // Newton correction
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t l = ipvt[j];
            wa1[j] = diag[l] * (wa2[l] / dxnorm);
        }
        for (std::size_t j = 0; j < n; ++j) {
            // Forward solve with the transpose of S that qrsolv left below the diagonal.
            wa1[j] /= sdiag[j];
            const Real temp = wa1[j];
            for (std::size_t i = j + 1; i < n; ++i) wa1[i] -= at(i, j) * temp;
        }
        const Real temp = enorm({wa1.data(), n});
        const Real parc = ((fp / delta) / temp) / temp;

        // A step that is too long means par is too small and raises the lower bound; one that is
        // too short lowers the upper bound.
        if (fp > 0.0) parl = std::max(parl, par);
        if (fp < 0.0) paru = std::min(paru, par);
        par = std::max(parl, par + parc);
    }
}

// Forward differences, one call of fcn per variable in index order, an order ProblemAdapter counts
// on. With epsfcn = 1e-8 the relative step is 1e-4, so x = 2 moves by 2e-4 and x = 0 by 1e-4.
void fdjac2(std::size_t m, std::size_t n, std::span<Real> x, std::span<const Real> fvec, std::span<Real> fjac,
            Real epsfcn, std::span<Real> wa, LmdifCostFunction& fcn) {
    using namespace lmdif_detail;
    ORV_ASSERT(x.size() == n && fvec.size() == m && fjac.size() == m * n && wa.size() == m,
               "fdjac2 work array size mismatch");
    // a NaN epsfcn counts as smaller than the machine precision
    const Real eps = std::sqrt(epsfcn > EPSMCH ? epsfcn : EPSMCH);
    for (std::size_t j = 0; j < n; ++j) {
        const Real temp = x[j];
        Real h = eps * std::fabs(temp);
        if (h == 0.0) h = eps;
        x[j] = temp + h;
        fcn.fcn(x, wa);
        // Restored from the saved value, since subtracting h could leave a rounding error.
        x[j] = temp;
        for (std::size_t i = 0; i < m; ++i) fjac[i + j * m] = (wa[i] - fvec[i]) / h;
    }
}

// Returns 0 for bad arguments before any evaluation; 1, 2 and 3 when the ftol test, the xtol test
// or both are met; 4 for gtol; 5 when the budget is spent; 6, 7 and 8 when no further progress is
// possible at machine precision. On return x and fvec hold the last accepted point and its
// residuals.
int lmdif(std::size_t m, std::size_t n, std::span<Real> x, std::span<Real> fvec, Real ftol, Real xtol, Real gtol,
          std::size_t maxfev, Real epsfcn, Real factor, LmdifCostFunction& fcn) {
    using namespace lmdif_detail;
    if (n == 0 || m < n || ftol < 0.0 || xtol < 0.0 || gtol < 0.0 || maxfev == 0 || factor <= 0.0) return 0;
    ORV_ASSERT(x.size() == n && fvec.size() == m, "lmdif array size mismatch");

    std::vector<Real> fjac(m * n, 0.0);
    std::vector<std::size_t> ipvt(n, 0);
    std::vector<Real> diag(n, 0.0), qtf(n, 0.0), wa1(n, 0.0), wa2(n, 0.0), wa3(n, 0.0), wa4(m, 0.0);
    auto r = [&](std::size_t i, std::size_t j) -> Real& { return fjac[i + j * m]; };

    fcn.fcn(x, fvec);
    std::size_t nfev = 1;
    Real fnorm = enorm(fvec);

    Real par = 0.0;
    Real delta = 0.0;
    Real xnorm = 0.0;
    std::size_t iter = 1;

    for (;;) {
        // jacobian at x, counted as n evaluations however it was obtained
        if (fcn.has_jacobian()) {
            fcn.jacobian(x, fjac);
        } else {
            fcn.differencing(true);
            fdjac2(m, n, x, fvec, fjac, epsfcn, wa4, fcn);
            fcn.differencing(false);
        }
        nfev += n;

        // Leaves R's diagonal in wa1 and the column norms in wa2, both needed until the inner loop
        // reuses the arrays.
        qrfac(m, n, fjac, true, ipvt, wa1, wa2, wa3);

        if (iter == 1) {
            // A zero column gets scale 1, as lmpar divides by these values.
            for (std::size_t j = 0; j < n; ++j) diag[j] = wa2[j] == 0.0 ? 1.0 : wa2[j];
            for (std::size_t j = 0; j < n; ++j) wa3[j] = diag[j] * x[j];
            xnorm = enorm(wa3);
            delta = factor * xnorm;
            if (delta == 0.0) delta = factor;
        }

        // qtf: the first n entries of Q'*fvec
        std::copy(fvec.begin(), fvec.end(), wa4.begin());
        for (std::size_t j = 0; j < n; ++j) {
            if (r(j, j) != 0.0) {
                Real sum = 0.0;
                for (std::size_t i = j; i < m; ++i) sum += r(i, j) * wa4[i];
                const Real temp = -sum / r(j, j);
                for (std::size_t i = j; i < m; ++i) wa4[i] += r(i, j) * temp;
            }
            // The Householder vector's leading entry has served its purpose, so R's diagonal can
            // take its place and complete the triangle for lmpar.
            r(j, j) = wa1[j];
            qtf[j] = wa4[j];
        }

        // the scaled gradient's norm: cosine between fvec and the jacobian columns
        Real gnorm = 0.0;
        // With zero residuals gnorm stays 0, so the gtol test returns 4 before anything is divided
        // by fnorm.
        if (fnorm != 0.0) {
            for (std::size_t j = 0; j < n; ++j) {
                const std::size_t l = ipvt[j];
                if (wa2[l] == 0.0) continue;
                Real sum = 0.0;
                for (std::size_t i = 0; i <= j; ++i) sum += r(i, j) * (qtf[i] / fnorm);
                gnorm = std::max(gnorm, std::fabs(sum / wa2[l]));
            }
        }
        if (gnorm <= gtol) return 4;

        // Scales can grow but not shrink from one jacobian to the next.
        for (std::size_t j = 0; j < n; ++j) diag[j] = std::max(diag[j], wa2[j]);

        Real ratio = 0.0;
        do {
            lmpar(n, fjac, ipvt, diag, qtf, delta, par, wa1, wa2, wa3, wa4);

            for (std::size_t j = 0; j < n; ++j) {
                // lmpar solves for J x = f, so the step that reduces f is its negative.
                wa1[j] = -wa1[j];
                wa2[j] = x[j] + wa1[j];
                wa3[j] = diag[j] * wa1[j];
            }
            const Real pnorm = enorm(wa3);
            if (iter == 1) delta = std::min(delta, pnorm);

            fcn.fcn(wa2, wa4);
            const Real fnorm1 = enorm(wa4);

            // actual and predicted reductions, directional derivative
            Real actred = -1.0;
            // A norm falling from 5 to 4 gives 1 - 0.64 = 0.36. A trial norm ten times the old one
            // or more keeps -1, which avoids squaring a huge quotient.
            if (P1 * fnorm1 < fnorm) {
                const Real q = fnorm1 / fnorm;
                actred = 1.0 - q * q;
            }
            for (std::size_t j = 0; j < n; ++j) {
                wa3[j] = 0.0;
                const Real temp = wa1[ipvt[j]];
                // Builds R P' p, whose norm equals that of the jacobian times the step p.
                for (std::size_t i = 0; i <= j; ++i) wa3[i] += r(i, j) * temp;
            }
            const Real temp1 = enorm(wa3) / fnorm;
            const Real temp2 = (std::sqrt(par) * pnorm) / fnorm;
            const Real prered = temp1 * temp1 + temp2 * temp2 / P5;
            const Real dirder = -(temp1 * temp1 + temp2 * temp2);
            ratio = prered != 0.0 ? actred / prered : 0.0;

            // update the step bound
            if (ratio <= P25) {
                // When the cost rose, the factor comes from a parabola along the step: dirder =
                // -0.5 and actred = -1 give 0.25, so delta is cut to a quarter or less and par
                // grows fourfold. It is held between 0.1 and 0.5.
                Real temp = actred >= 0.0 ? P5 : P5 * dirder / (dirder + P5 * actred);
                if (P1 * fnorm1 >= fnorm || temp < P1) temp = P1;
                delta = temp * std::min(delta, pnorm / P1);
                par = par / temp;
            } else if (par == 0.0 || ratio >= P75) {
                // Twice the step just taken. For ratios between 0.25 and 0.75 with a nonzero par,
                // both delta and par stay as they are.
                delta = pnorm / P5;
                par = P5 * par;
            }

            // A rejected step leaves x, fvec and fnorm alone, and the inner loop tries again with
            // the same jacobian and a smaller delta.
            if (ratio >= P0001) {
                for (std::size_t j = 0; j < n; ++j) {
                    x[j] = wa2[j];
                    wa2[j] = diag[j] * x[j];
                }
                std::copy(wa4.begin(), wa4.end(), fvec.begin());
                xnorm = enorm(wa2);
                fnorm = fnorm1;
                ++iter;
            }

            // convergence
            const bool ftol_met = std::fabs(actred) <= ftol && prered <= ftol && P5 * ratio <= 1.0;
            // Uses the delta just updated, so repeated rejections can also end the run here.
            const bool xtol_met = delta <= xtol * xnorm;
            if (ftol_met) return xtol_met ? 3 : 1;
            if (xtol_met) return 2;

            // trouble
            ++nfev;
            // Convergence is tested first, so these codes are returned when the caller's
            // tolerances were not met.
            if (gnorm <= EPSMCH) return 8;
            if (delta <= EPSMCH * xnorm) return 7;
            if (std::fabs(actred) <= EPSMCH && prered <= EPSMCH && P5 * ratio <= 1.0) return 6;
            // Checked after a trial step, so the count can pass the budget: with n = 3 and maxfev
            // = 4 the first trial already makes 1 + 3 + 1 = 5.
            if (nfev >= maxfev) return 5;
        } while (ratio < P0001);
    }
}

}  // namespace orvane::minpack
