/*
 * Builds and runs an operator with three coefficients per grid point. The constructor lays out
 * index lists for the neighbours and for walking the grid along one direction, and the derivative
 * builders fill the bands through with_bands. apply_into multiplies by the operator, the axpyb
 * family recombines bands row by row, and the splitting solvers invert the shifted operator. A
 * flag found at construction selects loops that skip the index lists when points along the
 * direction are consecutive. Solves share the scratch vector tmp_, so one operator can run only
 * one solve at a time.
 */
#include "core/methods/finitedifferences/operators/triple_band_linear_op.hpp"

#include <utility>

#include "core/error.hpp"
#include "support/assert.hpp"

namespace orvane {

TripleBandLinearOp::TripleBandLinearOp(std::size_t direction, std::shared_ptr<const FdmMesher> mesher)
    : direction_(direction), mesher_(std::move(mesher)) {
    const FdmLinearOpLayout& layout = *mesher_->layout();
    const std::size_t n = layout.size();
    // Must precede the reads of dims()[direction] and new_spacing[direction] below, which would
    // run past the end.
    ORV_ASSERT(direction < layout.dims().size(), "direction out of range");
    i0_.resize(n);
    i2_.resize(n);
    reverse_index_.resize(n);
    lower_.assign(n, 0.0);
    diag_.assign(n, 0.0);
    upper_.assign(n, 0.0);
    tmp_.assign(n, 0.0);

    // the spacing of a layout in which `direction` varies fastest, in the
    // original direction order
    std::vector<std::size_t> new_dims(layout.dims().begin(), layout.dims().end());
    // Swapping the sizes, then swapping the resulting spacings back, lets coordinates be used in
    // their original order. For dims {3, 4} and direction 1, the swapped dims {4, 3} have spacing
    // {1, 4}, which becomes {4, 1}, so point (2, 3) gets new index 2*4 + 3*1 = 11.
    std::swap(new_dims[0], new_dims[direction]);
    const FdmLinearOpLayout reordered(new_dims);
    std::vector<std::size_t> new_spacing(reordered.spacing().begin(), reordered.spacing().end());
    std::swap(new_spacing[0], new_spacing[direction]);

    InterruptPoller poller(BUILD_POINTS_PER_POLL);
    for (const auto& item : layout.iter()) {
        poller.tick();
        const std::size_t i = item.index();
        i0_[i] = layout.neighbourhood(item, direction, -1);
        i2_[i] = layout.neighbourhood(item, direction, +1);
        std::size_t new_index = 0;
        const auto c = item.coordinates();
        for (std::size_t k = 0; k < c.size(); ++k) new_index += c[k] * new_spacing[k];
        // Consecutive new indices step along the direction, one grid line after another; the
        // solver walks this list to meet neighbours in order.
        reverse_index_[new_index] = i;
    }

    // The first direction numbers its points consecutively; checked, not
    // assumed, so another layout order falls back on the index lists.
    const std::size_t m = layout.dims()[direction];
    // The m > 0 test guards the modulo, and whole blocks of m points are needed because apply_into
    // advances by block_.
    bool contiguous = m > 0 && n % m == 0;
    for (std::size_t i = 0; contiguous && i < n; ++i) {
        const std::size_t c = i % m;
        // Neighbours across a block end are exempt, since they are reflected: with m = 4, point 3
        // is not required to have 4 as its upper neighbour, nor point 4 to have 3 as its lower
        // one.
        contiguous = reverse_index_[i] == i && (c == 0 || i0_[i] == i - 1) && (c + 1 == m || i2_[i] == i + 1);
    }
    contiguous_ = contiguous;
    block_ = m;
}

// out must not overlap r, because row i + 1 still reads r[i] after out[i] has been written.
void TripleBandLinearOp::apply_into(std::span<const Real> r, std::span<Real> out) const {
    const std::size_t n = size();
    ORV_ASSERT(r.size() == n, "inconsistent length of r");
    ORV_ASSERT(out.size() == n, "inconsistent length of the result");
    const std::size_t* i0 = i0_.data();
    const std::size_t* i2 = i2_.data();
    const Real* lower = lower_.data();
    const Real* diag = diag_.data();
    const Real* upper = upper_.data();
    if (!contiguous_) {
        for (std::size_t i = 0; i < n; ++i) out[i] = r[i0[i]] * lower[i] + r[i] * diag[i] + r[i2[i]] * upper[i];
        return;
    }
    // the same sums, with the neighbours of the inner points read directly
    const Real* rp = r.data();
    Real* op = out.data();
    for (std::size_t s = 0; s < n; s += block_) {
        const std::size_t e = s + block_ - 1;
        // Block ends go through i0 and i2, since their reflected neighbour is not the adjacent
        // index.
        op[s] = rp[i0[s]] * lower[s] + rp[s] * diag[s] + rp[i2[s]] * upper[s];
        for (std::size_t i = s + 1; i < e; ++i)
            op[i] = rp[i - 1] * lower[i] + rp[i] * diag[i] + rp[i + 1] * upper[i];
        // A block of one point has e == s and was already written as its first point.
        if (e != s) op[e] = rp[i0[e]] * lower[e] + rp[e] * diag[e] + rp[i2[e]] * upper[e];
    }
}

TripleBandLinearOp TripleBandLinearOp::mult(const Array& u) const {
    TripleBandLinearOp result = *this;
    mult_into(u.data(), result);
    return result;
}

// Only the bands are written; out keeps its own index lists, which is why it must already belong
// to the same grid and direction. Each entry depends on the same entry of this operator, so out
// may be this operator itself.
void TripleBandLinearOp::mult_into(std::span<const Real> u, TripleBandLinearOp& out) const {
    const std::size_t n = size();
    ORV_ASSERT(u.size() == n, "inconsistent size of u");
    ORV_ASSERT(out.size() == n, "inconsistent size of the result");
    for (std::size_t i = 0; i < n; ++i) {
        out.lower_[i] = lower_[i] * u[i];
        out.diag_[i] = diag_[i] * u[i];
        out.upper_[i] = upper_[i] * u[i];
    }
}

// Every band entry is computed from the same entry of x and y, so either may be this operator. b
// is added to the diagonal last.
void TripleBandLinearOp::axpyb(std::span<const Real> a, const TripleBandLinearOp& x, const TripleBandLinearOp& y,
                               std::span<const Real> b) {
    const std::size_t n = size();
    ORV_ASSERT(a.size() <= 1 || a.size() == n, "inconsistent size of a");
    ORV_ASSERT(b.size() <= 1 || b.size() == n, "inconsistent size of b");
    ORV_ASSERT(x.size() == n && y.size() == n, "inconsistent operator sizes");
    // Without a, the bands of x are not read, though its size has still been checked.
    if (a.empty()) {
        for (std::size_t i = 0; i < n; ++i) {
            lower_[i] = y.lower_[i];
            upper_[i] = y.upper_[i];
            diag_[i] = y.diag_[i];
            if (!b.empty()) diag_[i] += b.size() == 1 ? b[0] : b[i];
        }
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Real s = a.size() == 1 ? a[0] : a[i];
        lower_[i] = y.lower_[i] + s * x.lower_[i];
        upper_[i] = y.upper_[i] + s * x.upper_[i];
        diag_[i] = y.diag_[i] + s * x.diag_[i];
        if (!b.empty()) diag_[i] += b.size() == 1 ? b[0] : b[i];
    }
}

// With y = 2, u = 3, a = -1, x = 4 and b = 1, a diagonal entry becomes 2*3 - 4 + 1 = 3, while an
// off-diagonal entry stops at 2. x or y may be this operator.
void TripleBandLinearOp::scaled_axpyb(Real a, const TripleBandLinearOp& x, const TripleBandLinearOp& y, Real u,
                                      Real b) {
    const std::size_t n = size();
    ORV_ASSERT(x.size() == n && y.size() == n, "inconsistent operator sizes");
    // band by band over plain pointers, so that the loops vectorise
    const auto band = [n, a, u](Real* out, const Real* yb, const Real* xb) {
        for (std::size_t i = 0; i < n; ++i) out[i] = yb[i] * u + a * xb[i];
    };
    band(lower_.data(), y.lower_.data(), x.lower_.data());
    band(upper_.data(), y.upper_.data(), x.upper_.data());
    band(diag_.data(), y.diag_.data(), x.diag_.data());
    Real* diag = diag_.data();
    for (std::size_t i = 0; i < n; ++i) diag[i] += b;
}

// One sweep of the Thomas algorithm in the order of the direction: index j
// is point rev[j], or point j itself when Contiguous.
template <bool Contiguous>
void TripleBandLinearOp::solve_impl(std::span<const Real> r, Real a, Real b, std::span<Real> x) const {
    const std::size_t n = size();
    const std::size_t* rev = reverse_index_.data();
    const auto at = [rev](std::size_t j) { return Contiguous ? j : rev[j]; };
    const Real* lower = lower_.data();
    const Real* diag = diag_.data();
    const Real* upper = upper_.data();
    const Real* rp = r.data();
    Real* xp = x.data();
    Real* tmp = tmp_.data();

    const std::size_t p0 = at(0);
    Real piv = b + a * diag[p0];
    // There is no row exchange, so a zero pivot cannot be worked around. The error can come
    // midway, with x partly overwritten, and so r too when they are the same array.
    ORV_REQUIRE(piv != 0.0, "division by zero");
    Real bet = 1.0 / piv;
    xp[p0] = rp[p0] * bet;

    for (std::size_t j = 1; j < n; ++j) {
        const std::size_t ri = at(j);
        const std::size_t prev = at(j - 1);
        // tmp[j] is the eliminated upper coefficient of row j - 1, and bet the reciprocal of that
        // row's pivot. For diagonal 2, off-diagonals -1, a = 1, b = 0 and r = (1, 0): bet = 0.5,
        // x0 = 0.5, tmp[1] = -0.5, the next pivot is 1.5 and x1 = 1/3.
        tmp[j] = a * upper[prev] * bet;
        piv = b + a * (diag[ri] - tmp[j] * lower[ri]);
        ORV_REQUIRE(piv != 0.0, "division by zero");
        bet = 1.0 / piv;
        // rp[ri] is read before xp[ri] is written, which is what allows x to be r.
        xp[ri] = (rp[ri] - a * lower[ri] * xp[prev]) * bet;
    }
    // Back substitution from the second-to-last point down to the first. In the example above, x0
    // = 0.5 + 0.5/3 = 2/3.
    for (std::size_t j = n - 1; j-- > 0;) xp[at(j)] -= tmp[j + 1] * xp[at(j + 1)];
}

void TripleBandLinearOp::solve_splitting_into(std::span<const Real> r, Real a, Real b, std::span<Real> x) const {
    const std::size_t n = size();
    // A wrong right-hand side is a reportable error, whereas a wrong output buffer is a fatal
    // caller mistake.
    ORV_REQUIRE(r.size() == n, "inconsistent size of rhs");
    ORV_ASSERT(x.size() == n, "inconsistent size of the solution");
    if (contiguous_)
        solve_impl<true>(r, a, b, x);
    else
        solve_impl<false>(r, a, b, x);
}

Array TripleBandLinearOp::solve_splitting(const Array& r, Real a, Real b) const {
    Array x = Array::with_size(size());
    solve_splitting_into(r.data(), a, b, x.data());
    return x;
}

// Inner rows are exact for quadratics and sum to zero. With hm = 1 and hp = 2 the row is {-2/3,
// 1/2, 1/6}. End rows use only the spacing that lies inside the grid and put zero on the missing
// neighbour.
TripleBandLinearOp first_derivative_op(std::size_t direction, std::shared_ptr<const FdmMesher> mesher) {
    return TripleBandLinearOp::with_bands(
        direction, std::move(mesher), [](Real hm, Real hp, std::size_t co, std::size_t n) -> std::array<Real, 3> {
            if (co == 0) return {0.0, -1.0 / hp, 1.0 / hp};
            if (co == n - 1) return {-1.0 / hm, 1.0 / hm, 0.0};
            return {-hp / (hm * (hm + hp)), (hp - hm) / (hm * hp), hm / (hp * (hm + hp))};
        });
}

// With hm = 1 and hp = 2 the row is {2/3, -1, 1/3}, which gives 2 for x squared. The zero end rows
// reduce the shifted solve there to x = r / b.
TripleBandLinearOp second_derivative_op(std::size_t direction, std::shared_ptr<const FdmMesher> mesher) {
    return TripleBandLinearOp::with_bands(
        direction, std::move(mesher), [](Real hm, Real hp, std::size_t co, std::size_t n) -> std::array<Real, 3> {
            if (co == 0 || co == n - 1) return {0.0, 0.0, 0.0};
            return {2.0 / (hm * (hm + hp)), -2.0 / (hm * hp), 2.0 / (hp * (hm + hp))};
        });
}

}  // namespace orvane
