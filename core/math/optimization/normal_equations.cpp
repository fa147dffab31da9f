/*
 * Solves A dx = -g repeatedly while A takes low-rank changes. form builds A in a_ and inverts it;
 * update changes a_ and, where it can, carries the change into inverse_; solve multiplies by
 * inverse_ and checks the result against a_. The flag current_ ties them together: while it is
 * false inverse_ must not be used, and the next solve rebuilds it from a_. The vector u0_ is
 * scratch shared by update and invert.
 */
#include "core/math/optimization/normal_equations.hpp"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {
// The largest relative residual of a solve through the updated inverse that
// is taken without forming the inverse afresh.
constexpr Real DRIFT = 1e-8;
}  // namespace

// Works row by row, so each entry uses only finished entries of L. For [[4, 2], [2, 5]] the rows
// become 2, then 1 and 2, from 2 / 2 = 1 and sqrt(5 - 1 * 1) = 2. On false m is left partly
// overwritten.
bool factor_cholesky_lower(std::span<Real> m, std::size_t n) noexcept {
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = 0; b <= a; ++b) {
            Real sum = m[a * n + b];
            for (std::size_t c = 0; c < b; ++c) sum -= m[a * n + c] * m[b * n + c];
            if (a == b) {
                // The negated test makes a NaN pivot fail too.
                if (!(sum > 0.0)) return false;
                m[a * n + a] = std::sqrt(sum);
            } else {
                m[a * n + b] = sum / m[b * n + b];
            }
        }
    }
    return true;
}

NormalEquations::NormalEquations(std::size_t n)
    : n_(n), a_(n * n, 0.0), inverse_(n * n, 0.0), factor_(n * n, 0.0), u0_(n, 0.0), u1_(n, 0.0) {}

bool NormalEquations::form(std::span<const Real> jacobian, std::optional<std::size_t> skip,
                           std::span<const Real> line) {
    const std::size_t n = n_;
    std::fill(a_.begin(), a_.end(), 0.0);
    const auto add = [&](std::span<const Real> g) {
        for (std::size_t r = 0; r < n; ++r) {
            if (g[r] == 0.0) continue;  // a helper reads few nodes: most of its row is zero
            for (std::size_t c = 0; c < n; ++c) a_[r * n + c] += g[r] * g[c];
        }
    };
    const std::size_t rows = n == 0 ? 0 : jacobian.size() / n;
    for (std::size_t i = 0; i < rows; ++i)
        if (i != skip) add(jacobian.subspan(i * n, n));
    if (!line.empty()) add(line);
    Real largest = 0.0;
    for (std::size_t r = 0; r < n; ++r) largest = std::fmax(largest, a_[r * n + r]);
    // fmax passes over a NaN, so one on the diagonal can get past this test; the pivot test in the
    // factoring then rejects it.
    if (!(largest > 0.0) || !std::isfinite(largest)) {
        current_ = false;
        return false;
    }
    // The ridge follows the scale of A: with diagonal terms 1e6 and 0 it adds 1e-6 to both, which
    // gives the unused second column a positive pivot.
    for (std::size_t r = 0; r < n; ++r) a_[r * n + r] += 1e-12 * largest;
    return invert();
}

void NormalEquations::update(std::span<const Real> v0, std::span<const Real> v1, Real w00, Real w01, Real w11) {
    const std::size_t n = n_;
    const bool two = !v1.empty();
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t c = 0; c < n; ++c)
            a_[r * n + c] += two ? v0[r] * (w00 * v0[c] + w01 * v1[c]) + v1[r] * (w01 * v0[c] + w11 * v1[c])
                                 : w00 * v0[r] * v0[c];
    // a_ already holds the change, so a stale inverse can wait for the next solve to rebuild it.
    if (!current_) return;
    // Woodbury: inverse -= (inverse V) (W^-1 + V' inverse V)^-1 (inverse V)'
    for (std::size_t r = 0; r < n; ++r) {
        Real s0 = 0.0, s1 = 0.0;
        for (std::size_t c = 0; c < n; ++c) {
            s0 += inverse_[r * n + c] * v0[c];
            if (two) s1 += inverse_[r * n + c] * v1[c];
        }
        u0_[r] = s0;
        u1_[r] = s1;
    }
    Real p00 = 0.0, p01 = 0.0, p11 = 0.0;
    for (std::size_t r = 0; r < n; ++r) {
        p00 += v0[r] * u0_[r];
        if (two) {
            p01 += v0[r] * u1_[r];
            p11 += v1[r] * u1_[r];
        }
    }
    if (!two) {
        // With A = [2], v0 = [1] and w00 = 2, u0_ is 0.5 and s = 0.5 + 0.5 = 1, so the inverse
        // goes from 0.5 to 0.5 - 0.25 = 0.25, which matches the new A = [4].
        const Real s = 1.0 / w00 + p00;
        if (!(std::isfinite(s) && s != 0.0)) {
            current_ = false;
            return;
        }
        for (std::size_t r = 0; r < n; ++r)
            for (std::size_t c = 0; c < n; ++c) inverse_[r * n + c] -= u0_[r] * u0_[c] / s;
        return;
    }
    const Real det_w = w00 * w11 - w01 * w01;
    const Real s00 = w11 / det_w + p00, s01 = -w01 / det_w + p01, s11 = w00 / det_w + p11;
    const Real det = s00 * s11 - s01 * s01;
    // A singular W gives a NaN or infinite det here; the inverse is then marked stale and solve
    // rebuilds it from a_.
    if (!(std::isfinite(det) && det != 0.0)) {
        current_ = false;
        return;
    }
    const Real i00 = s11 / det, i01 = -s01 / det, i11 = s00 / det;
    for (std::size_t r = 0; r < n; ++r) {
        const Real a0 = i00 * u0_[r] + i01 * u1_[r], a1 = i01 * u0_[r] + i11 * u1_[r];
        for (std::size_t c = 0; c < n; ++c) inverse_[r * n + c] -= a0 * u0_[c] + a1 * u1_[c];
    }
}

bool NormalEquations::solve(std::span<const Real> g, std::span<Real> dx) {
    if (!current_ && !invert()) return false;
    const Real drift = apply(g, dx);
    if (!(drift <= DRIFT)) {
        // the updated inverse has drifted from A (or A is ill-conditioned): a direct solve's accuracy
        if (!invert()) return false;
        (void)apply(g, dx);
    }
    return std::all_of(dx.begin(), dx.end(), [](Real d) { return std::isfinite(d); });
}

// dx is written while g is still being read, so the two must not overlap.
Real NormalEquations::apply(std::span<const Real> g, std::span<Real> dx) {
    const std::size_t n = n_;
    Real scale = 0.0;
    for (std::size_t r = 0; r < n; ++r) {
        Real s = 0.0;
        for (std::size_t c = 0; c < n; ++c) s -= inverse_[r * n + c] * g[c];
        dx[r] = s;
        scale = std::fmax(scale, std::fabs(g[r]));
    }
    Real worst = 0.0;
    for (std::size_t r = 0; r < n; ++r) {
        Real s = g[r];
        for (std::size_t c = 0; c < n; ++c) s += a_[r * n + c] * dx[c];
        worst = std::fmax(worst, std::fabs(s));
        // fmax would drop the NaN and report a small drift, so it is returned at once and fails
        // the comparison in solve.
        if (std::isnan(s)) return s;
    }
    return scale > 0.0 ? worst / scale : worst;
}

bool NormalEquations::invert() {
    const std::size_t n = n_;
    ++inversions_;
    current_ = false;
    // factor := L with A = L L' (lower triangle, row-major)
    std::copy(a_.begin(), a_.begin() + static_cast<std::ptrdiff_t>(n * n), factor_.begin());
    if (!factor_cholesky_lower(std::span<Real>(factor_).first(n * n), n)) return false;
    // column j of the inverse: L y = e_j, then L' x = y
    for (std::size_t j = 0; j < n; ++j) {
        std::fill(u0_.begin(), u0_.end(), 0.0);
        u0_[j] = 1.0;
        for (std::size_t a = j; a < n; ++a) {
            Real sum = u0_[a];
            for (std::size_t c = j; c < a; ++c) sum -= factor_[a * n + c] * u0_[c];
            u0_[a] = sum / factor_[a * n + a];
        }
        // The backward pass overwrites y with x in place, reading L' as the columns of the lower
        // triangle.
        for (std::size_t a = n; a-- > 0;) {
            Real sum = u0_[a];
            for (std::size_t c = a + 1; c < n; ++c) sum -= factor_[c * n + a] * u0_[c];
            u0_[a] = sum / factor_[a * n + a];
        }
        for (std::size_t a = 0; a < n; ++a) inverse_[a * n + j] = u0_[a];
    }
    current_ = true;
    return true;
}

}  // namespace orvane
