/*
 * Computes a model step in two stages that share one set of scratch vectors. generalized_cauchy
 * follows the projected descent path from x, segment by segment, and hands its displacement to
 * point_on_path, which writes the point and its free indices into a CauchyPoint. primal_minimize
 * starts from that result, so it runs second, and moves only the free coordinates. Both stages use
 * d_, z_ and bz_ for their own purposes, so neither may rely on what the other left there.
 */
#include "optimize/lbfgsb/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "optimize/vector_ops.hpp"

namespace orvane::opt::lbfgsb {

bool point_on_path(std::span<const double> x, std::span<const double> z, std::span<const char> fixed,
                   std::span<const double> fixed_value, const Box& box, CauchyPoint& out) {
    const std::size_t n = x.size();
    out.free.clear();
    for (std::size_t i = 0; i < n; ++i) {
        // A fixed coordinate takes the recorded bound itself, because x + (bound - x) can round to
        // a value just inside the box and would then be listed as free.
        const double xi = fixed[i] ? fixed_value[i] : std::min(std::max(x[i] + z[i], box.lower[i]), box.upper[i]);
        if (!std::isfinite(xi)) return false;
        out.xc[i] = xi;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (box.lower[i] < out.xc[i] && out.xc[i] < box.upper[i]) out.free.push_back(i);
    return true;
}

Geometry::Geometry(std::size_t n, std::size_t pairs)
    : d_(n),
      z_(n),
      bd_(n),
      bz_(n),
      fixed_(n),
      fixed_value_(n),
      r_(n),
      n_matrix_(4 * pairs * pairs),
      v_(2 * pairs),
      p_(2 * pairs) {
    // A variable adds at most one breakpoint, so n entries are enough for the whole walk.
    breakpoints_.reserve(n);
}

bool Geometry::generalized_cauchy(std::span<const double> x, std::span<const double> g, const Box& box,
                                  Compact& b, CauchyPoint& out) {
    const std::size_t n = x.size();
    constexpr double inf = std::numeric_limits<double>::infinity();
    breakpoints_.clear();
    for (std::size_t i = 0; i < n; ++i) {
        d_[i] = 0.0;
        // A coordinate already on the bound that descent pushes against keeps d = 0 and stays put.
        // Otherwise t is when it arrives: x = 1, upper = 3 and g = -4 give d = 4 and t = 0.5. An
        // infinite bound adds no breakpoint, yet the coordinate still moves.
        if (g[i] < 0.0 && x[i] < box.upper[i]) {
            d_[i] = -g[i];
            const double t = (box.upper[i] - x[i]) / -g[i];
            if (std::isfinite(t)) breakpoints_.emplace_back(t, i);
        } else if (g[i] > 0.0 && x[i] > box.lower[i]) {
            d_[i] = -g[i];
            const double t = (box.lower[i] - x[i]) / -g[i];
            if (std::isfinite(t)) breakpoints_.emplace_back(t, i);
        }
        z_[i] = 0.0;
        fixed_[i] = 0;
        fixed_value_[i] = 0.0;
    }
    // Total order on t, ties by increasing index: the stable order, without
    // the buffer a stable sort would allocate.
    std::sort(breakpoints_.begin(), breakpoints_.end(), [](const auto& l, const auto& r) {
        const auto kl = total_order_key(l.first);
        const auto kr = total_order_key(r.first);
        return kl != kr ? kl < kr : l.second < r.second;
    });
    std::size_t next = 0;
    double t_prev = 0.0;
    for (;;) {
        if (std::all_of(d_.begin(), d_.end(), [](double v) { return v == 0.0; })) break;
        if (!b.times(d_, bd_) || !b.times(z_, bz_)) return false;
        // Slope and curvature of the model along d at x + z: f1 = g.d + d.Bz and f2 = d.Bd. Both
        // are formed afresh for each segment, since d loses entries at every breakpoint.
        const double f1 = dot(g, d_) + dot(d_, bz_);
        const double f2 = dot(d_, bd_);
        if (!std::isfinite(f1) || !(std::isfinite(f2) && f2 > 0.0)) return false;
        if (f1 >= 0.0) break;
        const double t_next = next < breakpoints_.size() ? breakpoints_[next].first : inf;
        const double dt = -f1 / f2;
        if (!std::isfinite(dt)) return false;
        // The minimiser lies inside this segment only if dt is shorter than the segment. With f1 =
        // -2 and f2 = 4, dt is 0.5; a segment of length 0.25 ends first and the walk goes on.
        // After the last breakpoint t_next is infinite, so a finite dt ends the loop.
        if (dt < t_next - t_prev) {
            for (std::size_t i = 0; i < n; ++i) z_[i] += dt * d_[i];
            break;
        }
        const double step = t_next - t_prev;
        for (std::size_t i = 0; i < n; ++i) z_[i] += step * d_[i];
        while (next < breakpoints_.size() && breakpoints_[next].first == t_next) {
            const std::size_t i = breakpoints_[next].second;
            // The side is read from the sign of d, so this must come before d is zeroed below.
            const double bound = d_[i] > 0.0 ? box.upper[i] : box.lower[i];
            z_[i] = bound - x[i];
            fixed_[i] = 1;
            fixed_value_[i] = bound;
            d_[i] = 0.0;
            ++next;
        }
        t_prev = t_next;
    }
    return point_on_path(x, z_, fixed_, fixed_value_, box, out);
}

bool Geometry::primal_minimize(std::span<const double> x, std::span<const double> g, const CauchyPoint& cauchy,
                               const Box& box, Compact& b, std::span<double> xbar) {
    const std::size_t n = x.size();
    const auto& xc = cauchy.xc;
    std::copy(xc.begin(), xc.end(), xbar.begin());
    if (cauchy.free.empty()) return true;
    // r = g + B (xc - x); z_ and bz_ serve as scratch.
    for (std::size_t i = 0; i < n; ++i) z_[i] = xc[i] - x[i];
    if (!b.times(z_, bz_)) return false;
    for (std::size_t i = 0; i < n; ++i) r_[i] = g[i] + bz_[i];
    const double theta = b.theta();
    std::fill(d_.begin(), d_.end(), 0.0);
    // Without pairs B is theta times the identity, and the minimiser is a plain scaled step.
    if (b.pairs() == 0) {
        for (const std::size_t i : cauchy.free) d_[i] = -r_[i] / theta;
    } else {
        // d = -B^-1 r on the free variables by Sherman-Morrison-Woodbury:
        // N = K - W_F^T W_F / theta, p = N^-1 W_F^T r.
        const std::size_t m2 = 2 * b.pairs();
        // Grows with the pairs only, like the compact matrix's own storage.
        if (n_matrix_.size() < m2 * m2) {
            n_matrix_.resize(m2 * m2);
            v_.resize(m2);
            p_.resize(m2);
        }
        for (std::size_t a = 0; a < m2; ++a) {
            const auto wa = b.column(a);
            for (std::size_t c = 0; c < m2; ++c) {
                const auto wc = b.column(c);
                double sum = 0.0;
                for (const std::size_t i : cauchy.free) sum += wa[i] * wc[i];
                n_matrix_[a * m2 + c] = b.block(a, c) - sum / theta;
            }
            double va = 0.0;
            for (const std::size_t i : cauchy.free) va += wa[i] * r_[i];
            v_[a] = va;
        }
        // The solver overwrites the matrix and v_, which is why both are rebuilt on every call.
        if (!solve(std::span<double>(n_matrix_.data(), m2 * m2), std::span<double>(v_.data(), m2),
                   std::span<double>(p_.data(), m2)))
            return false;
        for (const std::size_t i : cauchy.free) {
            double sum = 0.0;
            for (std::size_t a = 0; a < m2; ++a) sum += p_[a] * b.column(a)[i];
            d_[i] = -(sum / theta + r_[i]) / theta;
        }
    }
    for (const std::size_t i : cauchy.free)
        if (!std::isfinite(d_[i])) return false;
    // One factor scales the whole step, which keeps its direction. With xc = 1, upper = 2 and d =
    // 4 the ratio is 0.25, so every free coordinate moves a quarter of its step. Starting at 1
    // means the full step is never exceeded.
    double alpha = 1.0;
    for (const std::size_t i : cauchy.free) {
        double ratio = alpha;
        if (d_[i] > 0.0) ratio = (box.upper[i] - xc[i]) / d_[i];
        if (d_[i] < 0.0) ratio = (box.lower[i] - xc[i]) / d_[i];
        if (ratio < alpha) alpha = ratio;  // a NaN ratio never compares smaller
    }
    for (const std::size_t i : cauchy.free) {
        // Clipping again removes any rounding that would carry the blocking coordinate past its
        // bound.
        xbar[i] = std::min(std::max(xc[i] + alpha * d_[i], box.lower[i]), box.upper[i]);
        if (!std::isfinite(xbar[i])) return false;
    }
    return true;
}

}  // namespace orvane::opt::lbfgsb
