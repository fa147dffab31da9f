/*
 * Computes a singular value decomposition in two stages: Householder reflections reduce the matrix
 * to a bidiagonal one, then shifted QR steps shrink the superdiagonal until the diagonal holds the
 * singular values. Both constructors hand decompose a matrix with at least as many rows as
 * columns, transposing a wide one first and recording that in transposed_. The reflection vectors
 * are parked in u and v during the reduction and must be turned into orthogonal columns before the
 * iteration starts rotating them. Everything runs on scratch copies, and the results are stored in
 * the members only after the iteration has converged.
 */
#include "core/math/matrixutilities/svd.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/interrupt.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace svd_detail {

// |b| when a = 0, else |a| sqrt(1 + (b/a)^2), in this order.
inline Real hypot(Real a, Real b) {
    // A running norm that starts at 0 takes this branch for its first element, which also avoids
    // dividing by zero. Otherwise hypot(3, 4) = 3 * sqrt(1 + 16/9) = 5.
    if (a == 0.0) return std::fabs(b);
    const Real c = b / a;
    return std::fabs(a) * std::sqrt(1.0 + c * c);
}

// Row-major view of a scratch matrix.
struct Dense {
    std::vector<Real> data;
    std::size_t columns;
    Real& operator()(std::size_t i, std::size_t j) { return data[i * columns + j]; }
};

// Rotates columns a and b of x over all its rows:
// (x(i, a), x(i, b)) <- (cs x(i, a) + sn x(i, b), -sn x(i, a) + cs x(i, b)).
void rotate_columns(Dense& x, std::size_t rows, std::size_t a, std::size_t b, Real cs, Real sn) {
    for (std::size_t i = 0; i < rows; ++i) {
        // Both old values are read before either is written, because the second assignment still
        // needs the unrotated x(i, a).
        const Real xa = x(i, a);
        const Real xb = x(i, b);
        x(i, a) = cs * xa + sn * xb;
        x(i, b) = -sn * xa + cs * xb;
    }
}

// t[j - j0] = the sum over rows first .. rows - 1, in row order, of
// x(i, c) x(i, j), for each j0 <= j < j1: the sums of several columns in one
// pass over the rows, four at a time in registers; each sum takes the same
// steps as its own loop would.
void column_dots(Dense& x, std::size_t first, std::size_t rows, std::size_t c, std::size_t j0, std::size_t j1,
                 Real* t) {
    std::size_t j = j0;
    for (; j + 4 <= j1; j += 4) {
        Real t0 = 0.0, t1 = 0.0, t2 = 0.0, t3 = 0.0;
        for (std::size_t i = first; i < rows; ++i) {
            const Real* row = &x(i, 0);
            const Real xc = row[c];
            t0 += xc * row[j];
            t1 += xc * row[j + 1];
            t2 += xc * row[j + 2];
            t3 += xc * row[j + 3];
        }
        t[j - j0] = t0;
        t[j + 1 - j0] = t1;
        t[j + 2 - j0] = t2;
        t[j + 3 - j0] = t3;
    }
    // At most three columns are left here. With j0 = 1 and j1 = 8 the loop above handles columns 1
    // to 4, and case 3 handles 5 to 7.
    switch (j1 - j) {
        case 3: {
            Real t0 = 0.0, t1 = 0.0, t2 = 0.0;
            for (std::size_t i = first; i < rows; ++i) {
                const Real* row = &x(i, 0);
                const Real xc = row[c];
                t0 += xc * row[j];
                t1 += xc * row[j + 1];
                t2 += xc * row[j + 2];
            }
            t[j - j0] = t0;
            t[j + 1 - j0] = t1;
            t[j + 2 - j0] = t2;
        } break;
        case 2: {
            Real t0 = 0.0, t1 = 0.0;
            for (std::size_t i = first; i < rows; ++i) {
                const Real* row = &x(i, 0);
                const Real xc = row[c];
                t0 += xc * row[j];
                t1 += xc * row[j + 1];
            }
            t[j - j0] = t0;
            t[j + 1 - j0] = t1;
        } break;
        case 1: {
            Real t0 = 0.0;
            for (std::size_t i = first; i < rows; ++i) t0 += x(i, c) * x(i, j);
            t[j - j0] = t0;
        } break;
        default:
            break;
    }
}

// x(i, j) += t[j - j0] x(i, c) for rows first .. rows - 1 and j0 <= j < j1.
void column_updates(Dense& x, std::size_t first, std::size_t rows, std::size_t c, std::size_t j0, std::size_t j1,
                    const Real* t) {
    for (std::size_t i = first; i < rows; ++i) {
        Real* row = &x(i, 0);
        // Column c must lie outside j0 .. j1 - 1, as it does for the callers, which pass j0 = c +
        // 1. Its value is then the same for the whole row.
        const Real xc = row[c];
        for (std::size_t j = j0; j < j1; ++j) row[j] += t[j - j0] * xc;
    }
}

void swap_columns(Dense& x, std::size_t rows, std::size_t a, std::size_t b) {
    for (std::size_t i = 0; i < rows; ++i) std::swap(x(i, a), x(i, b));
}

// Finite input needs a few QR steps, deflations or splits per singular value;
// the cap only stops non-finite data, which would otherwise iterate forever.
constexpr std::size_t max_iterations_per_value = 1000;

// Multiply-adds between two polls of the interrupt hook: well under a
// millisecond apart, while a decomposition small enough to take less never
// polls at all.
constexpr std::size_t work_per_poll = std::size_t{1} << 20;

}  // namespace svd_detail

Svd::Svd(const Matrix& matrix) {
    ORV_ASSERT(matrix.rows() > 0 && matrix.columns() > 0, "null matrix given");
    // If A = U S V^T, then A^T = V S U^T, so a wide matrix can be decomposed through its transpose
    // with the two factors exchanging roles. The flag records that u_ and v_ belong to the
    // transpose.
    transposed_ = matrix.rows() < matrix.columns();
    if (transposed_) {
        const Matrix source = matrix.transpose();
        decompose(source.data(), source.rows(), source.columns());
    } else {
        decompose(matrix.data(), matrix.rows(), matrix.columns());
    }
}

Svd::Svd(std::span<const Real> data, std::size_t rows, std::size_t columns) {
    ORV_ASSERT(rows > 0 && columns > 0, "null matrix given");
    // The size is checked by division because rows * columns could wrap around and match by
    // accident. Six values for 2 x 3 pass, as 6 / 2 = 3 with remainder 0.
    ORV_ASSERT(data.size() / rows == columns && data.size() % rows == 0,
               "{} values given for a {} x {} matrix", data.size(), rows, columns);
    transposed_ = rows < columns;
    if (transposed_) {
        std::vector<Real> t(data.size());
        for (std::size_t i = 0; i < rows; ++i)
            for (std::size_t j = 0; j < columns; ++j) t[j * rows + i] = data[i * columns + j];
        decompose(t, columns, rows);
    } else {
        decompose(data, rows, columns);
    }
}

// Expects row-major data with m >= n >= 1 and works on a copy of it. The phases depend on their
// order: reduce to bidiagonal form, expand the stored reflections into U and V, then iterate while
// applying every rotation to S and E and to the matching columns of U or V. For finite input, s_
// ends up non-negative and in descending order, with s_[k] belonging to column k of u_ and of v_.
void Svd::decompose(std::span<const Real> src, std::size_t m, std::size_t n) {
    using svd_detail::Dense;
    using svd_detail::hypot;
    m_ = m;
    n_ = n;
    Dense a{std::vector<Real>(src.begin(), src.end()), n};
    Dense u{std::vector<Real>(m * n, 0.0), n};
    Dense v{std::vector<Real>(n * n, 0.0), n};
    std::vector<Real> s(n, 0.0), e(n, 0.0), work(m, 0.0);

    // Signed indices: the algorithm walks below zero at its ends.
    using idx = std::ptrdiff_t;
    const idx M = static_cast<idx>(m);
    const idx N = static_cast<idx>(n);
    // nct counts the reflections that clear columns below the diagonal, nrt those that clear rows
    // right of the superdiagonal. A 4 x 3 matrix has nct = 3 and nrt = 1; a 3 x 3 one has nct = 2,
    // since its last column has nothing below the diagonal.
    const idx nct = std::min(M - 1, N);
    const idx nrt = std::max<idx>(0, N - 2);
    auto A = [&](idx i, idx j) -> Real& { return a(static_cast<std::size_t>(i), static_cast<std::size_t>(j)); };
    auto U = [&](idx i, idx j) -> Real& { return u(static_cast<std::size_t>(i), static_cast<std::size_t>(j)); };
    auto V = [&](idx i, idx j) -> Real& { return v(static_cast<std::size_t>(i), static_cast<std::size_t>(j)); };
    auto S = [&](idx i) -> Real& { return s[static_cast<std::size_t>(i)]; };
    auto E = [&](idx i) -> Real& { return e[static_cast<std::size_t>(i)]; };
    auto W = [&](idx i) -> Real& { return work[static_cast<std::size_t>(i)]; };

    // one multiplier per column right of the pivot
    std::vector<Real> multipliers(n, 0.0);
    Real* T = multipliers.data();
    auto col = [](idx j) { return static_cast<std::size_t>(j); };

    // each phase below declares the work of its steps: a large decomposition
    // takes seconds
    WorkInterruptPoller poller(svd_detail::work_per_poll);

    // Householder reduction to bidiagonal form: diagonal in s, superdiagonal in e.
    for (idx k = 0; k < std::max(nct, nrt); ++k) {
        poller.add(2 * (m - col(k)) * (n - col(k)));
        if (k < nct) {
            Real norm = 0.0;  // the running norm in a register, not through memory
            for (idx i = k; i < M; ++i) norm = hypot(norm, A(i, k));
            S(k) = norm;
            if (S(k) != 0.0) {
                // Taking the sign of the pivot makes the scaled pivot non-negative, so adding 1
                // cannot cancel. A column (3, 4) has norm 5, is scaled to (0.6, 0.8) and becomes
                // the vector (1.6, 0.8), with S(k) = -5 after the final negation.
                if (A(k, k) < 0.0) S(k) = -S(k);
                for (idx i = k; i < M; ++i) A(i, k) /= S(k);
                A(k, k) += 1.0;
            }
            S(k) = -S(k);
        }
        // A zero norm means there is nothing to reflect, and A(k, k) would then be a zero divisor.
        if (k < nct && S(k) != 0.0 && k + 1 < N) {
            // every column right of k: t = -(a_k . a_j) / a(k, k), a_j += t a_k
            svd_detail::column_dots(a, col(k), m, col(k), col(k + 1), n, T);
            for (idx j = k + 1; j < N; ++j) T[j - k - 1] = -T[j - k - 1] / A(k, k);
            svd_detail::column_updates(a, col(k), m, col(k), col(k + 1), n, T);
        }
        // Row k is picked up only after the column reflection has updated it. Entries before k + 1
        // are left alone because they hold finished superdiagonal values.
        for (idx j = k + 1; j < N; ++j) E(j) = A(k, j);
        if (k < nct) {
            // The vector is kept in U, from row k down, until the U phase below turns it into a
            // column.
            for (idx i = k; i < M; ++i) U(i, k) = A(i, k);
        }
        if (k < nrt) {
            // Slot k can hold the norm because the row vector occupies k + 1 onwards. Whatever the
            // previous row step left in this slot has already been copied to V.
            E(k) = 0.0;
            for (idx i = k + 1; i < N; ++i) E(k) = hypot(E(k), E(i));
            if (E(k) != 0.0) {
                if (E(k + 1) < 0.0) E(k) = -E(k);
                for (idx i = k + 1; i < N; ++i) E(i) /= E(k);
                E(k + 1) += 1.0;
            }
            E(k) = -E(k);
            // The row reflection is applied from the right to the rows below k only; row k itself
            // is already represented by E(k).
            if (k + 1 < M && E(k) != 0.0) {
                // w = A e over the trailing block, each w(i) summed in column order
                for (idx i = k + 1; i < M; ++i) {
                    Real w = 0.0;
                    for (idx j = k + 1; j < N; ++j) w += E(j) * A(i, j);
                    W(i) = w;
                }
                for (idx j = k + 1; j < N; ++j) T[j - k - 1] = -E(j) / E(k + 1);
                for (idx i = k + 1; i < M; ++i) {
                    const Real w = W(i);
                    for (idx j = k + 1; j < N; ++j) A(i, j) += T[j - k - 1] * w;
                }
            }
            for (idx i = k + 1; i < N; ++i) V(i, k) = E(i);
        }
    }

    // the bidiagonal of order p
    idx p = std::min(N, M + 1);
    // In a square matrix the last diagonal element has no reflection of its own and is taken from
    // the reduced matrix as it stands.
    if (nct < N) S(nct) = A(nct, nct);
    if (M < p) S(p - 1) = 0.0;
    // The last superdiagonal element likewise gets no row reflection. For n = 3 it is A(1, 2).
    if (nrt + 1 < p) E(nrt) = A(nrt, p - 1);
    // The slot past the last superdiagonal must be 0, because the negligibility test and the QR
    // sweep both read E(p - 1). Convergence keeps this true: it needs E(p - 2) to have been zeroed
    // just before p is lowered.
    E(p - 1) = 0.0;

    // generate U
    for (idx j = nct; j < N; ++j) {
        for (idx i = 0; i < M; ++i) U(i, j) = 0.0;
        U(j, j) = 1.0;
    }
    // Going from the last reflection to the first means that step k only has to touch rows and
    // columns from k on. Entries above the diagonal in column k are still 0 from the
    // initialisation.
    for (idx k = nct - 1; k >= 0; --k) {
        poller.add((m - col(k)) * (n - col(k)));
        if (S(k) != 0.0) {
            if (k + 1 < N) {
                svd_detail::column_dots(u, col(k), m, col(k), col(k + 1), n, T);
                for (idx j = k + 1; j < N; ++j) T[j - k - 1] = -T[j - k - 1] / U(k, k);
                svd_detail::column_updates(u, col(k), m, col(k), col(k + 1), n, T);
            }
            // The reflection applied to unit vector k is that vector minus the stored one. For
            // (1.6, 0.8) this gives (-0.6, -0.8), and multiplying by S(k) = -5 restores the
            // original column (3, 4).
            for (idx i = k; i < M; ++i) U(i, k) = -U(i, k);
            U(k, k) = 1.0 + U(k, k);
        } else {
            for (idx i = 0; i < M; ++i) U(i, k) = 0.0;
            U(k, k) = 1.0;
        }
    }

    // generate V
    for (idx k = N - 1; k >= 0; --k) {
        poller.add((n - col(k)) * (n - col(k)));
        // Row reflection k leaves coordinate k alone, so its vector starts at row k + 1 and its
        // pivot is V(k + 1, k). Column k can be reset to a unit vector only after the columns to
        // its right have used the vector.
        if (k < nrt && E(k) != 0.0) {
            for (idx j = k + 1; j < N; ++j) {
                Real t = 0.0;
                for (idx i = k + 1; i < N; ++i) t += V(i, k) * V(i, j);
                t = -t / V(k + 1, k);
                for (idx i = k + 1; i < N; ++i) V(i, j) += t * V(i, k);
            }
        }
        for (idx i = 0; i < N; ++i) V(i, k) = 0.0;
        V(k, k) = 1.0;
    }

    // QR iteration on the bidiagonal
    const idx pp = p - 1;
    constexpr Real eps = 2.220446049250313e-16;
    const std::size_t max_iterations = svd_detail::max_iterations_per_value * n;
    std::size_t iterations = 0;
    // p is the order of the block still being worked on; the values from p on are settled. Each
    // pass handles one case, and only convergence lowers p.
    while (p > 0) {
        idx k;
        for (k = p - 2; k >= 0; --k) {
            // The test is relative to the neighbouring diagonal entries, and <= lets an exact zero
            // pass even when both neighbours are 0. If no element qualifies, k ends at -1.
            if (std::fabs(E(k)) <= eps * (std::fabs(S(k)) + std::fabs(S(k + 1)))) {
                E(k) = 0.0;
                break;
            }
        }
        enum class Case { deflation, split, qr_step, convergence } kase;
        if (k == p - 2) {
            kase = Case::convergence;
        } else {
            idx ks;
            for (ks = p - 1; ks > k; --ks) {
                // E(k) is left out because it was just zeroed, and when k is -1 the same condition
                // prevents a read of E(-1).
                const Real t = std::fabs(E(ks)) + (ks != k + 1 ? std::fabs(E(ks - 1)) : 0.0);
                if (std::fabs(S(ks)) <= eps * t) {
                    S(ks) = 0.0;
                    break;
                }
            }
            if (ks == k) {
                kase = Case::qr_step;
            } else if (ks == p - 1) {
                kase = Case::deflation;
            } else {
                kase = Case::split;
                k = ks;
            }
        }
        // k now is the first index of the block to work on. After a split it is the index just
        // past the negligible diagonal entry, and on convergence it is p - 1.
        ++k;
        if (kase != Case::convergence)
            ORV_ASSERT(++iterations <= max_iterations,
                       "singular value decomposition did not converge in {} iterations", max_iterations);
        poller.add(col(p - k) * (m + n));  // at most a rotation of both U and V per index

        switch (kase) {
            case Case::deflation: {
                // negligible s[p - 1]
                Real f = E(p - 2);
                // With S(p - 1) zero, rotations of V's columns push this element up the block
                // until it vanishes. The next pass then finds E(p - 2) = 0 and accepts the zero
                // singular value.
                E(p - 2) = 0.0;
                for (idx j = p - 2; j >= k; --j) {
                    const Real t = hypot(S(j), f);
                    const Real cs = S(j) / t;
                    const Real sn = f / t;
                    S(j) = t;
                    if (j != k) {
                        f = -sn * E(j - 1);
                        E(j - 1) = cs * E(j - 1);
                    }
                    svd_detail::rotate_columns(v, n, col(j), col(p - 1), cs, sn);
                }
            } break;
            case Case::split: {
                // negligible s[k - 1]
                Real f = E(k - 1);
                // Here the zero diagonal entry lies inside the block, so its superdiagonal
                // neighbour is pushed down the block by rotations of U's columns. The last one
                // ends it because E(p - 1) is 0, and E(k - 1) = 0 separates the two parts.
                E(k - 1) = 0.0;
                for (idx j = k; j < p; ++j) {
                    const Real t = hypot(S(j), f);
                    const Real cs = S(j) / t;
                    const Real sn = f / t;
                    S(j) = t;
                    f = -sn * E(j);
                    E(j) = cs * E(j);
                    svd_detail::rotate_columns(u, m, col(j), col(k - 1), cs, sn);
                }
            } break;
            case Case::qr_step: {
                // Dividing by the largest of these magnitudes keeps the products below from
                // overflowing.
                const Real scale = std::max(
                    std::max(std::max(std::max(std::fabs(S(p - 1)), std::fabs(S(p - 2))), std::fabs(E(p - 2))),
                             std::fabs(S(k))),
                    std::fabs(E(k)));
                const Real sp = S(p - 1) / scale;
                const Real spm1 = S(p - 2) / scale;
                const Real epm1 = E(p - 2) / scale;
                const Real sk = S(k) / scale;
                const Real ek = E(k) / scale;
                const Real b = ((spm1 + sp) * (spm1 - sp) + epm1 * epm1) / 2.0;
                const Real c = (sp * epm1) * (sp * epm1);
                Real shift = 0.0;
                // The shift measures how far an eigenvalue of the trailing 2 x 2 block of B B^T
                // lies below sp^2, B being the scaled bidiagonal. With both diagonal entries and
                // the superdiagonal equal to 1, b = 0.5 and c = 1, so the shift is 0.618 and the
                // eigenvalue 0.382. With b and c both 0 the quotient would be 0 / 0, so the shift
                // stays 0.
                if (b != 0.0 || c != 0.0) {
                    shift = std::sqrt(b * b + c);
                    // Giving the root the sign of b keeps b + shift from cancelling.
                    if (b < 0.0) shift = -shift;
                    shift = c / (b + shift);
                }
                Real f = (sk + sp) * (sk - sp) + shift;
                Real g = sk * ek;
                // chase the bulge
                for (idx j = k; j < p - 1; ++j) {
                    Real t = hypot(f, g);
                    Real cs = f / t;
                    Real sn = g / t;
                    // The first rotation comes from the shift alone, so there is no earlier
                    // superdiagonal element to store.
                    if (j != k) E(j - 1) = t;
                    f = cs * S(j) + sn * E(j);
                    E(j) = cs * E(j) - sn * S(j);
                    // The rotation of V's columns puts g below the diagonal. The second rotation,
                    // applied to U, removes it and creates a new one right of the superdiagonal
                    // for the next turn; in the last turn E(j + 1) is 0, so nothing is left over.
                    g = sn * S(j + 1);
                    S(j + 1) = cs * S(j + 1);
                    svd_detail::rotate_columns(v, n, col(j), col(j + 1), cs, sn);
                    t = hypot(f, g);
                    cs = f / t;
                    sn = g / t;
                    S(j) = t;
                    f = cs * E(j) + sn * S(j + 1);
                    S(j + 1) = -sn * E(j) + cs * S(j + 1);
                    g = sn * E(j + 1);
                    E(j + 1) = cs * E(j + 1);
                    if (j < M - 1) svd_detail::rotate_columns(u, m, col(j), col(j + 1), cs, sn);
                }
                E(p - 2) = f;
            } break;
            case Case::convergence: {
                // make the singular value non-negative
                if (S(k) <= 0.0) {
                    S(k) = S(k) < 0.0 ? -S(k) : 0.0;
                    // Negating the column of V along with the value leaves the product U S V^T
                    // unchanged. The loop runs to pp, not p - 1, because the column has all n rows
                    // however small the active block has become.
                    for (idx i = 0; i <= pp; ++i) V(i, k) = -V(i, k);
                }
                // order the singular values
                while (k < pp) {
                    // The values after k are already in descending order, so this is an insertion
                    // step, and equal values stay where they are. A new 3 in front of 5 and 2
                    // swaps once, giving 5, 3, 2, and the columns of U and V move with it.
                    if (!(S(k) < S(k + 1))) break;
                    std::swap(S(k), S(k + 1));
                    svd_detail::swap_columns(v, n, col(k), col(k + 1));
                    if (k < M - 1) svd_detail::swap_columns(u, m, col(k), col(k + 1));
                    ++k;
                }
                --p;
            } break;
        }
    }

    u_ = Matrix::with_size(m, n);
    std::copy(u.data.begin(), u.data.end(), u_.data().begin());
    v_ = Matrix::with_size(n, n);
    std::copy(v.data.begin(), v.data.end(), v_.data().begin());
    s_ = Array(std::move(s));
}

}  // namespace orvane
