/*
 * Fits a piecewise cubic through strictly increasing nodes and prepares the coefficients and
 * running integrals of its segments. Both build and assign load the nodes and hand over to setup,
 * which checks them, derives segment widths and secant slopes, lets one scheme fill a slope per
 * node, filters those slopes if asked, and turns them into coefficients. A scheme decides nothing
 * but the node slopes d, so the steps after it are common to all schemes. The order matters: the
 * filter edits d in place, and the coefficients must read the final d. Loops over the nodes run
 * through helpers that poll for interrupts on large inputs.
 */
#include "core/math/interpolations/cubic_interpolation.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/interrupt.hpp"

namespace orvane {

namespace cubic_detail {

using Approx = CubicDerivativeApprox;
using Boundary = CubicBoundaryCondition;

// Points between two polls of the interrupt hook: a set-up over tens of
// millions of points takes seconds, one over fewer than this never polls.
constexpr std::size_t points_per_poll = std::size_t{1} << 15;

// body(i) for i = first .. last - 1 in turn, polling between runs of
// points_per_poll indices; the runs keep the per-index loop free of any
// count.
template <class F>
void for_indices(std::size_t first, std::size_t last, F body) {
    if (last <= first + points_per_poll) {  // the usual small set-up: one plain loop
        for (std::size_t i = first; i < last; ++i) body(i);
        return;
    }
    // For 0 to 70000 the runs end at 32768, 65536 and 70000, with a poll after the first two and
    // none after the last. Indices still rise one by one across runs, which the elimination and
    // the running integral depend on.
    while (first < last) {
        const std::size_t end = last - first > points_per_poll ? first + points_per_poll : last;
        for (std::size_t i = first; i < end; ++i) body(i);
        if (end < last) poll_interrupt();
        first = end;
    }
}

// body(i) for i = last - 1 down to first, polling the same way.
template <class F>
void for_indices_down(std::size_t first, std::size_t last, F body) {
    if (last <= first + points_per_poll) {
        // The test reads i before the decrement, so the body sees last - 1 down to first and the
        // loop also ends correctly when first is 0, although i is unsigned.
        for (std::size_t i = last; i-- > first;) body(i);
        return;
    }
    while (first < last) {
        // Runs are cut from the top end, so the short remainder is the run nearest first.
        const std::size_t begin = last - first > points_per_poll ? last - points_per_poll : first;
        for (std::size_t i = last; i-- > begin;) body(i);
        if (begin > first) poll_interrupt();
        last = begin;
    }
}

// v.resize(size), growing a run at a time with a poll between runs: filling
// fresh memory costs as much as a pass of the set-up.
void resize_polled(std::vector<Real>& v, std::size_t size) {
    // The size comparison comes first because size - v.size() is unsigned and would wrap when the
    // vector shrinks.
    if (v.size() >= size || size - v.size() <= points_per_poll) {
        v.resize(size);
        return;
    }
    // One reservation up front keeps the stepwise resizes from reallocating and moving the
    // elements again and again.
    v.reserve(size);
    while (v.size() < size) {
        v.resize(v.size() + std::min(points_per_poll, size - v.size()));
        if (v.size() < size) poll_interrupt();
    }
}

// v.assign(size, 0.0), polling the same way.
void zeros_polled(std::vector<Real>& v, std::size_t size) {
    if (size <= points_per_poll) {
        v.assign(size, 0.0);
        return;
    }
    // Emptying first makes resize_polled write zeros from index 0; without it the values already
    // in v would survive.
    v.clear();
    resize_polled(v, size);
}

// v.assign(values.begin(), values.end()), polling the same way.
void copy_polled(std::vector<Real>& v, std::span<const Real> values) {
    if (values.size() <= points_per_poll) {
        v.assign(values.begin(), values.end());
        return;
    }
    // The source must not view v's own storage, because clear() ends the life of the elements
    // still to be read.
    v.clear();
    v.reserve(values.size());
    while (v.size() < values.size()) {
        const std::size_t at = v.size();
        const std::size_t count = std::min(points_per_poll, values.size() - at);
        v.insert(v.end(), values.begin() + static_cast<std::ptrdiff_t>(at),
                 values.begin() + static_cast<std::ptrdiff_t>(at + count));
        if (v.size() < values.size()) poll_interrupt();
    }
}

// Both spans have n - 1 entries for n nodes, and entry i belongs to the segment from node i to
// node i + 1. They only view the interpolation's buffers, so those must not be resized while a
// Slopes is in use.
struct Slopes {
    std::span<const Real> h;  // segment widths
    std::span<const Real> s;  // secant slopes
};

// The two "parabolic ends": the slope at an end node of the parabola through
// the three nodes nearest it.
Real parabolic_left(const Slopes& g) {
    const auto& h = g.h;
    const auto& s = g.s;
    // Exact for any parabola: y = x² at nodes 0, 1, 3 has h = 1, 2 and s = 1, 4, which gives (4·1
    // - 1·4) / 3 = 0, the true slope at 0.
    return ((2.0 * h[0] + h[1]) * s[0] - h[0] * s[1]) / (h[0] + h[1]);
}

Real parabolic_right(const Slopes& g) {
    const auto& h = g.h;
    const auto& s = g.s;
    const std::size_t m = h.size();  // m = n - 1 segments
    // The mirror image of the left end. With the same nodes 0, 1, 3 on y = x² it gives (5·4 - 2·1)
    // / 3 = 6, the true slope at 3. Needs at least two segments.
    return ((2.0 * h[m - 1] + h[m - 2]) * s[m - 1] - h[m - 1] * s[m - 2]) / (h[m - 1] + h[m - 2]);
}

// Each interior node gets the slope of the parabola through itself and its two neighbours. The
// secant slope of the shorter segment weighs more, since each slope is multiplied by the width of
// the other segment.
void parabolic(const Slopes& g, std::vector<Real>& d) {
    const auto& h = g.h;
    const auto& s = g.s;
    const std::size_t n = d.size();
    for_indices(1, n - 1, [&](std::size_t i) { d[i] = (h[i - 1] * s[i] + h[i] * s[i - 1]) / (h[i - 1] + h[i]); });
    d[0] = parabolic_left(g);
    d[n - 1] = parabolic_right(g);
}

// Interior slopes are the harmonic mean of the two neighbouring secant slopes, regardless of
// segment widths: slopes 1 and 3 give 2 / (1 + 1/3) = 1.5. Where the secants change sign or one is
// zero the node slope is 0, which also keeps the reciprocals away from a division by zero.
void kruger(const Slopes& g, std::vector<Real>& d) {
    const auto& s = g.s;
    const std::size_t n = d.size();
    for_indices(1, n - 1, [&](std::size_t i) {
        if (s[i - 1] * s[i] < 0.0 || s[i - 1] == 0.0 || s[i] == 0.0)
            d[i] = 0.0;
        else
            d[i] = 2.0 / (1.0 / s[i - 1] + 1.0 / s[i]);
    });
    // This choice makes the second derivative vanish at the end node, since 3·s - d[1] - 2·d[0]
    // becomes 0. It reads d[1], so the interior pass has to come first.
    d[0] = (3.0 * s[0] - d[1]) / 2.0;
    d[n - 1] = (3.0 * s[n - 2] - d[n - 2]) / 2.0;
}

void fritsch_butland(const Slopes& g, std::vector<Real>& d) {
    const auto& s = g.s;
    const std::size_t n = d.size();
    for_indices(1, n - 1, [&](std::size_t i) {
        const Real smin = std::min(s[i - 1], s[i]);
        const Real smax = std::max(s[i - 1], s[i]);
        const Real den = smax + 2.0 * smin;
        if (den != 0.0) {
            // The smaller slope dominates: secant slopes 1 and 3 give 3·1·3 / (3 + 2) = 1.8, below
            // their mean of 2.
            d[i] = 3.0 * smin * smax / den;
        } else {
            const Real product = smin * smax;
            d[i] = product == 0.0 ? 0.0 : (product > 0.0 ? MAX_REAL : -MAX_REAL);
        }
    });
    d[0] = parabolic_left(g);
    d[n - 1] = parabolic_right(g);
}

// Interior slopes are a harmonic mean weighted by segment widths, and 0 where the secant slopes
// differ in sign or one of them is zero. That makes a node where the data turn a flat point of the
// curve.
void harmonic(const Slopes& g, std::vector<Real>& d) {
    const auto& h = g.h;
    const auto& s = g.s;
    const std::size_t n = d.size();
    for_indices(1, n - 1, [&](std::size_t i) {
        if (s[i - 1] * s[i] <= 0.0) {
            d[i] = 0.0;
        } else {
            // The shorter segment's slope gets the larger weight. Widths 1 and 2 with slopes 1 and
            // 4 give w1 = 5, w2 = 4 and a node slope of 9 / (5/1 + 4/4) = 1.5.
            const Real w1 = 2.0 * h[i] + h[i - 1];
            const Real w2 = h[i] + 2.0 * h[i - 1];
            d[i] = (w1 + w2) / (w1 / s[i - 1] + w2 / s[i]);
        }
    });
    // the parabolic end, pulled back where it would overshoot
    auto limit_end = [](Real end, Real s_end, Real s_next) {
        // An end slope that points against its own segment is flattened to 0. One with the right
        // sign is capped at three times the secant slope, but only when the data turn at the next
        // node.
        if (end * s_end < 0.0) return 0.0;
        if (s_end * s_next < 0.0 && std::fabs(end) > std::fabs(3.0 * s_end)) return 3.0 * s_end;
        return end;
    };
    d[0] = limit_end(parabolic_left(g), s[0], s[1]);
    d[n - 1] = limit_end(parabolic_right(g), s[n - 2], s[n - 3]);
}

// The interior rule reads two secant slopes on either side of a node, so the first two and last
// two nodes have formulas of their own. These reach s[2] and s[n - 4], which is why setup demands
// at least 4 nodes; with exactly 4 the interior loop is empty.
void akima(const Slopes& g, std::vector<Real>& d) {
    const auto& s = g.s;
    const std::size_t n = d.size();
    // a zero denominator falls back to the given slope
    auto ratio = [](Real num, Real den, Real fallback) { return den == 0.0 ? fallback : num / den; };
    {
        const Real s0 = s[0];
        const Real s1 = s[1];
        const Real s2 = s[2];
        const Real w = std::fabs(2.0 * s0 * s1 - 4.0 * s0 * s0 * s1);
        d[0] = ratio(2.0 * s0 * s1 * std::fabs(s1 - s0) + s0 * w, std::fabs(s1 - s0) + w, s0);
        const Real u = std::fabs(s0 - 2.0 * s0 * s1);
        d[1] = ratio(s0 * std::fabs(s2 - s1) + s1 * u, std::fabs(s2 - s1) + u, s1);
    }
    {
        const Real sa = s[n - 2];  // S(n-2)
        const Real sb = s[n - 3];  // S(n-3)
        const Real sc = s[n - 4];  // S(n-4)
        const Real u = std::fabs(2.0 * sa * sb - sa);
        d[n - 2] = ratio(sb * u + sa * std::fabs(sb - sc), u + std::fabs(sb - sc), sb);
        const Real w = std::fabs(4.0 * sa * sa * sb - 2.0 * sa * sb);
        d[n - 1] = ratio(sa * w + 2.0 * sa * sb * std::fabs(sa - sb), std::fabs(sa - sb) + w, sa);
    }
    for_indices(2, n - 2, [&](std::size_t i) {
        // Equal neighbouring secants mean the data run straight on that side. Exactly one straight
        // side passes its slope on to the node: slopes 1, 1, 3, 4 give 1. When both sides are
        // straight, as in 1, 1, 3, 3, the weighted formula below would be 0/0, so the node takes
        // the mean, 2.
        const bool left_equal = s[i - 2] == s[i - 1];
        const bool right_equal = s[i] == s[i + 1];
        if (left_equal && !right_equal) {
            d[i] = s[i - 1];
        } else if (!left_equal && right_equal) {
            d[i] = s[i];
        } else if (s[i] == s[i - 1]) {
            d[i] = s[i];
        } else if (left_equal && right_equal) {
            d[i] = (s[i - 1] + s[i]) / 2.0;
        } else {
            // Each secant is weighted by the change of slope on the opposite side, so the calmer
            // side wins. Slopes 1, 2, 4, 7 give wl = 3, wr = 1 and (3·2 + 1·4) / 4 = 2.5. Both
            // weights are nonzero here, because the equal cases were taken above.
            const Real wl = std::fabs(s[i + 1] - s[i]);
            const Real wr = std::fabs(s[i - 1] - s[i - 2]);
            d[i] = (wl * s[i - 1] + wr * s[i]) / (wl + wr);
        }
    });
}

// The derivative at x[first] of the cubic polynomial through the nodes
// first .. first+3, in Lagrange form.
Real lagrange_derivative(std::span<const Real> x, std::span<const Real> y, std::size_t first, std::size_t at) {
    // The derivative is taken at x[at], which has to be one of the four nodes: the left boundary
    // passes the first of them, the right boundary the last.
    Real result = 0.0;
    for (std::size_t j = first; j < first + 4; ++j) {
        Real basis;
        if (j == at) {
            // The node's own basis polynomial has derivative equal to the sum of 1 / (x[at] -
            // x[k]) over the other three nodes. For nodes 0, 1, 2, 3 at 0 that is -1 - 1/2 - 1/3 =
            // -11/6.
            basis = 0.0;
            for (std::size_t k = first; k < first + 4; ++k)
                if (k != at) basis += 1.0 / (x[at] - x[k]);
        } else {
            // For another node j the factor x[at] - x[at] drops out under differentiation, so it
            // is left out of the numerator but not the denominator. For nodes 0, 1, 2, 3 at 0, j =
            // 1 gives 6 / 2 = 3.
            Real num = 1.0;
            Real den = 1.0;
            for (std::size_t k = first; k < first + 4; ++k) {
                if (k == j) continue;
                if (k != at) num *= x[at] - x[k];
                den *= x[j] - x[k];
            }
            basis = num / den;
        }
        result += y[j] * basis;
    }
    return result;
}

// `work` holds the system (six rows of n): a rebuild over no more nodes
// than before allocates nothing.
void spline(std::span<const Real> x, std::span<const Real> y, const Slopes& g, const CubicSettings& settings,
            std::vector<Real>& d, std::vector<Real>& work) {
    const std::size_t n = d.size();
    const Boundary left = settings.left_condition;
    const Boundary right = settings.right_condition;
    if (left == Boundary::NotAKnot) {
        ORV_REQUIRE(n >= 3, "the not-a-knot spline boundary condition requires at least 3 points, got {}", n);
        // With three nodes both conditions would say the same thing about the single interior
        // node, leaving the system one equation short.
        ORV_REQUIRE(!(n == 3 && right == Boundary::NotAKnot),
                    "two not-a-knot spline boundary conditions require at least 4 points, got {}", n);
    } else {
        ORV_REQUIRE(!(right == Boundary::NotAKnot && n < 3),
                    "the not-a-knot spline boundary condition requires at least 3 points, got {}", n);
        ORV_REQUIRE(!(left == Boundary::Lagrange && n < 4),
                    "the Lagrange spline boundary condition requires at least 4 points, got {}", n);
    }
    ORV_REQUIRE(!(right == Boundary::Lagrange && n < 4),
                "the Lagrange spline boundary condition requires at least 4 points, got {}", n);

    const auto& h = g.h;
    const auto& s = g.s;
    // Sizing comes before the spans are taken, since a reallocation would leave them dangling. The
    // first four rows hold the system and the last two, cp and rp, the results of the forward
    // elimination.
    zeros_polled(work, 6 * n);
    const std::span<Real> lower(work.data(), n), diag(work.data() + n, n), upper(work.data() + 2 * n, n),
        rhs(work.data() + 3 * n, n), cp(work.data() + 4 * n, n), rp(work.data() + 5 * n, n);
    // Each interior row makes the second derivatives of the two adjoining segments agree at node
    // k. The first and last rows are left for the boundary conditions.
    for_indices(1, n - 1, [&](std::size_t k) {
        lower[k] = h[k];
        diag[k] = 2.0 * (h[k - 1] + h[k]);
        upper[k] = h[k - 1];
        rhs[k] = 3.0 * (h[k] * s[k - 1] + h[k - 1] * s[k]);
    });
    const Real vl = settings.left_value;
    switch (left) {
        case Boundary::SecondDerivative:
            diag[0] = 2.0;
            upper[0] = 1.0;
            // Sets the first segment's second derivative at x[0] to vl; a value of 0 gives the
            // natural spline.
            rhs[0] = 3.0 * s[0] - vl * h[0] / 2.0;
            break;
        case Boundary::FirstDerivative:
            diag[0] = 1.0;
            upper[0] = 0.0;
            rhs[0] = vl;
            break;
        case Boundary::NotAKnot:
            // The first two segments share one cubic, so the third derivative does not jump at
            // x[1]. That condition involves d[2], which has been eliminated with the row of node 1
            // to keep the system tridiagonal.
            diag[0] = h[1] * (h[0] + h[1]);
            upper[0] = (h[0] + h[1]) * (h[0] + h[1]);
            rhs[0] = (2.0 * h[1] + 3.0 * h[0]) * h[1] * s[0] + h[0] * h[0] * s[1];
            break;
        case Boundary::Lagrange:
            diag[0] = 1.0;
            upper[0] = 0.0;
            rhs[0] = lagrange_derivative(x, y, 0, 0);
            break;
    }
    const Real vr = settings.right_value;
    const Real gg = h[n - 2];
    switch (right) {
        case Boundary::SecondDerivative:
            lower[n - 1] = 1.0;
            diag[n - 1] = 2.0;
            rhs[n - 1] = 3.0 * s[n - 2] + vr * gg / 2.0;
            break;
        case Boundary::FirstDerivative:
            lower[n - 1] = 0.0;
            diag[n - 1] = 1.0;
            rhs[n - 1] = vr;
            break;
        case Boundary::NotAKnot: {
            const Real hh = h[n - 3];
            // The mirror of the left not-a-knot row with both sides multiplied by -1, which does
            // not change the solution.
            lower[n - 1] = -(gg + hh) * (gg + hh);
            diag[n - 1] = -hh * (gg + hh);
            rhs[n - 1] = -(gg * gg * s[n - 3] + (3.0 * gg + 2.0 * hh) * hh * s[n - 2]);
            break;
        }
        case Boundary::Lagrange:
            lower[n - 1] = 0.0;
            diag[n - 1] = 1.0;
            rhs[n - 1] = lagrange_derivative(x, y, n - 4, n - 1);
            break;
    }

    // Thomas algorithm: forward elimination without pivoting, back substitution
    ORV_REQUIRE(diag[0] != 0.0, "tridiagonal system is singular (zero pivot at row 0)");
    cp[0] = upper[0] / diag[0];
    rp[0] = rhs[0] / diag[0];
    // Each row uses the reduced row before it, so this must run upwards. Take unit widths, secant
    // slopes 1 and 3 and zero second derivatives at both ends: the pivots are 2, 3.5 and 12/7, rp
    // is 1.5, 3, 3.5, and the back substitution yields slopes 0.5, 2, 3.5.
    for_indices(1, n, [&](std::size_t k) {
        const Real p = diag[k] - lower[k] * cp[k - 1];
        ORV_REQUIRE(p != 0.0, "tridiagonal system is singular (zero pivot at row {})", k);
        if (k + 1 < n) cp[k] = upper[k] / p;
        rp[k] = (rhs[k] - lower[k] * rp[k - 1]) / p;
    });
    d[n - 1] = rp[n - 1];
    // Runs downwards because d[k] needs the finished d[k + 1].
    for_indices_down(0, n - 1, [&](std::size_t k) { d[k] = rp[k] - cp[k] * d[k + 1]; });
}

Real sign(Real v) { return v < 0.0 ? -1.0 : (v > 0.0 ? 1.0 : 0.0); }

// Hyman (1983) monotonicity filter, reading only the slopes and each node's own derivative.
void hyman_filter(const Slopes& g, std::vector<Real>& d) {
    const auto& h = g.h;
    const auto& s = g.s;
    const std::size_t n = d.size();
    for_indices(0, n, [&](std::size_t i) {
        if (i == 0 || i == n - 1) {
            // An end node has one neighbouring secant. Its slope is capped at three times that
            // secant and zeroed if the signs differ: with a secant of 1, a slope of 4 becomes 3
            // and a slope of -0.5 becomes 0.
            const Real se = i == 0 ? s[0] : s[n - 2];
            d[i] = d[i] * se > 0.0 ? sign(d[i]) * std::min(std::fabs(d[i]), std::fabs(3.0 * se)) : 0.0;
            return;
        }
        // The slope at node i of the parabola through its two neighbours. It sets the sign that
        // d[i] must have and takes part in the limit.
        const Real pm = (s[i - 1] * h[i] + s[i] * h[i - 1]) / (h[i - 1] + h[i]);
        Real limit = 3.0 * std::min({std::fabs(s[i - 1]), std::fabs(s[i]), std::fabs(pm)});
        // Where the secant slopes keep rising or keep falling up to this node, the cap may be
        // loosened using pd, the slope at node i of the parabola through nodes i - 2 to i. With
        // unit widths and secants -1, 0.5, 4 the basic cap is 1.5, pm is 2.25 and pd is 1.25, so
        // the cap rises to 1.875. The test i >= 2 guards s[i - 2].
        if (i >= 2 && (s[i] - s[i - 1]) * (s[i - 1] - s[i - 2]) > 0.0 && pm * (s[i - 1] - s[i - 2]) > 0.0) {
            const Real pd = (s[i - 1] * (2.0 * h[i - 1] + h[i - 2]) - h[i - 1] * s[i - 2]) / (h[i - 1] + h[i - 2]);
            if (pm * pd > 0.0) limit = std::max(limit, 1.5 * std::min(std::fabs(pm), std::fabs(pd)));
        }
        // The same loosening from the right, with the parabola through nodes i to i + 2. The bound
        // i + 3 <= n keeps s[i + 1] inside the array.
        if (i + 3 <= n && (s[i] - s[i - 1]) * (s[i + 1] - s[i]) > 0.0) {
            const Real pu = (s[i] * (2.0 * h[i] + h[i + 1]) - h[i] * s[i + 1]) / (h[i] + h[i + 1]);
            if (pm * pu > 0.0 && -pm * (s[i] - s[i - 1]) > 0.0)
                limit = std::max(limit, 1.5 * std::min(std::fabs(pm), std::fabs(pu)));
        }
        d[i] = d[i] * pm > 0.0 ? sign(d[i]) * std::min(std::fabs(d[i]), limit) : 0.0;
    });
}

}  // namespace cubic_detail

CubicInterpolation CubicInterpolation::build(std::vector<Real> x, std::vector<Real> y,
                                             const CubicSettings& settings) {
    CubicInterpolation result;
    result.x_ = std::move(x);
    result.y_ = std::move(y);
    result.setup(settings);
    return result;
}

// Copies the nodes into the existing buffers, so a target that already has the capacity is
// refilled without allocating, whereas build takes over the vectors it is given.
void CubicInterpolation::assign(std::span<const Real> x, std::span<const Real> y, const CubicSettings& settings) {
    cubic_detail::copy_polled(x_, x);
    cubic_detail::copy_polled(y_, y);
    setup(settings);
}

void CubicInterpolation::setup(const CubicSettings& settings) {
    using namespace cubic_detail;
    const std::vector<Real>& x = x_;
    const std::vector<Real>& y = y_;
    ORV_REQUIRE(x.size() == y.size(), "x and y must have equal length ({} vs {})", x.size(), y.size());
    const std::size_t n = x.size();
    // Must precede the work below, where n - 1 and n - 2 are unsigned and index the segments.
    ORV_REQUIRE(n >= 2, "cubic interpolation needs at least 2 points, got {}", n);
    // the scheme's node checks (ORV_CHECK_INTERPOLATION_NODES), run by runs
    for_indices(0, n, [&](std::size_t i) { ORV_REQUIRE(std::isfinite(x[i]), "x values must be finite, got {}", x[i]); });
    for_indices(0, n, [&](std::size_t i) { ORV_REQUIRE(std::isfinite(y[i]), "y values must be finite, got {}", y[i]); });
    // Strict increase rules out duplicate nodes, so the widths used as divisors are nonzero.
    for_indices(1, n, [&](std::size_t i) { ORV_REQUIRE(x[i - 1] < x[i], "x values must be strictly increasing"); });
    ORV_REQUIRE(!(settings.approximation == Approx::Akima && n < 4),
                "Akima approximation requires at least 4 points, got {}", n);

    resize_polled(h_, n - 1);
    resize_polled(s_, n - 1);
    for_indices(0, n - 1, [&](std::size_t i) {
        h_[i] = x[i + 1] - x[i];
        s_[i] = (y[i + 1] - y[i]) / h_[i];
    });
    const Slopes g{h_, s_};

    std::vector<Real>& d = d_;
    // The schemes take n from d.size(), so d needs its full length before any of them runs.
    zeros_polled(d, n);
    if (settings.approximation == Approx::Spline) {
        spline(x, y, g, settings, d, w_);
    } else if (n == 2) {
        // A single segment has one secant slope, while the other schemes read a second one. Using
        // it at both nodes gives a straight line.
        d[0] = d[1] = g.s[0];
    } else {
        switch (settings.approximation) {
            case Approx::Parabolic: parabolic(g, d); break;
            case Approx::Kruger: kruger(g, d); break;
            case Approx::FritschButland: fritsch_butland(g, d); break;
            case Approx::Harmonic: harmonic(g, d); break;
            case Approx::Akima: akima(g, d); break;
            case Approx::Spline: break;
        }
    }
    // Applies to the output of every scheme. Where it changes a spline's slope, the second
    // derivative is no longer continuous there, but value and first derivative still are, because
    // the coefficients are derived from the filtered d.
    if (settings.monotonic) hyman_filter(g, d);

    resize_polled(a_, n - 1);
    resize_polled(b_, n - 1);
    resize_polled(c_, n - 1);
    resize_polled(p_, n);
    p_[0] = 0.0;
    for_indices(0, n - 1, [&](std::size_t i) {
        const Real h = g.h[i];
        const Real s = g.s[i];
        const Real a = d[i];
        // With t = x - x[i] the segment is y[i] + a·t + b·t² + c·t³; b and c follow from requiring
        // the value y[i + 1] and the slope d[i + 1] at t = h. For h = 1, s = 1 and zero slopes, b
        // = 3 and c = -2, which reaches 1 at t = 1.
        const Real b = (3.0 * s - d[i + 1] - 2.0 * d[i]) / h;
        const Real c = (d[i + 1] + d[i] - 2.0 * s) / (h * h);
        a_[i] = a;
        b_[i] = b;
        c_[i] = c;
        // Adds the segment's exact integral, in nested form, to the total so far, so p_[i] is the
        // integral from x[0] to x[i]. The example above with y[i] = 0 adds 3/3 - 2/4 = 0.5.
        p_[i + 1] = p_[i] + h * (y[i] + h * (a / 2.0 + h * (b / 3.0 + h * c / 4.0)));
    });
    settings_ = settings;
}

CubicInterpolation CubicInterpolation::with_boundary_conditions(CubicBoundaryCondition left,
                                                                CubicBoundaryCondition right, Real left_value,
                                                                Real right_value) && {
    // Checked before anything is moved out, so a rejected value leaves the interpolation as it
    // was.
    ORV_REQUIRE(std::isfinite(left_value) && std::isfinite(right_value),
                "boundary values must be finite, got left {}, right {}", left_value, right_value);
    // Starting from the stored settings keeps the approximation and the monotonic flag. Within
    // setup only the spline scheme reads the boundary fields, so for the others the rebuild gives
    // the same curve.
    CubicSettings settings = settings_;
    settings.left_condition = left;
    settings.right_condition = right;
    settings.left_value = left_value;
    settings.right_value = right_value;
    // The rebuild creates a new object from nodes and settings alone, so the extrapolation flag
    // has to be carried across by hand.
    const bool allow = allow_extrapolation_;
    // the consumed interpolation is released whether or not the rebuild succeeds
    CubicInterpolation consumed = std::move(*this);
    CubicInterpolation rebuilt = build(std::move(consumed.x_), std::move(consumed.y_), settings);
    rebuilt.allow_extrapolation_ = allow;
    return rebuilt;
}

CubicInterpolation Cubic::interpolate(std::span<const Real> x, std::span<const Real> y) const {
    return CubicInterpolation::build({x.begin(), x.end()}, {y.begin(), y.end()}, CubicSettings{});
}

// Gives the same curve as interpolate but reuses the target's buffers, which suits repeated
// rebuilds over similar node counts.
void Cubic::interpolate_into(CubicInterpolation& target, std::span<const Real> x, std::span<const Real> y) const {
    target.assign(x, y, CubicSettings{});
}

}  // namespace orvane
