// The likelihood passes of the GARCH(1,1) fit: the box the search runs in
// (u = ln(omega / s2), v = ln(1 - P), the alpha share) and its map to omega,
// alpha and beta, and the passes over the squares that give the cost, its
// profile in omega, the decaying variance, and the cost with its gradient and
// Hessians, each counted and polling Ctrl-C. Internal to the fit.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

#include "core/chart/garch11.hpp"
#include "core/interrupt.hpp"

namespace orvane::chart::garch_detail {

inline constexpr double PERSISTENCE_CAP = 0.99999999;
inline constexpr double INF = std::numeric_limits<double>::infinity();

inline bool finite_nonnegative(double x) noexcept { return std::isfinite(x) && x >= 0.0; }
inline bool positive_finite(double x) noexcept { return x > 0.0 && std::isfinite(x); }

using Parameters = detail::GarchParameters;

// The cost, or +infinity outside the positive finite range; one pass, no
// allocation. The first variance is the mean square s2 (a backcast): started
// at the small intercept, the first square would outweigh any other. With
// omega > 0 no variance is zero, and an overflow shows at the end.
double negative_log_likelihood(std::span<const double> squares, const Parameters& p, double s2) noexcept;

// ---- one bounded search over the closed stationary range ----
// Coordinates u = ln(omega / s2) in [ln OMEGA_LOWEST, ln OMEGA_CEILING], v =
// ln(1 - P) in [ln(1 - P_MAX), 0] with P = alpha + beta (the likelihood moves
// with the scale of omega and of the distance to the cap), and the alpha
// share s = alpha / P in [0, 1]. The faces, the cap and the lowest omega,
// where the maxima of independent, zero-heavy, ARCH(1) and exploding series
// lie, belong to the range.

// Where the likelihood still rises as omega -> 0, or settles (moves by less
// than rounding further down), no point is its maximum, and the best point
// on this floor stands for its supremum if its likelihood lies within
// OMEGA_LIMIT_GAIN per return of the highest found and rises by less a
// thousandfold lower; else the fit is refused.
inline constexpr double OMEGA_FLOOR = 1e-12;
inline constexpr double OMEGA_LIMIT_GAIN = 5e-8;
// The search reaches down to here (tiny returns, 1e-7 of the others, put
// maxima near 1e-14), and a run that ends here goes on to OMEGA_DEEPEST,
// near the smallest normal double for returns of 1e-10, where whether the
// likelihood still rises is read.
inline constexpr double OMEGA_LOWEST = 1e-30;
inline constexpr double OMEGA_DEEPEST = 1e-290;
inline constexpr double OMEGA_CEILING = 1e3;
inline const double U_FLOOR = std::log(OMEGA_FLOOR);
inline const double U_LOWEST = std::log(OMEGA_LOWEST);
inline const double U_DEEPEST = std::log(OMEGA_DEEPEST);
inline const double U_CEILING = std::log(OMEGA_CEILING);
// The largest persistence whose alpha + beta stays below the cap.
inline constexpr double P_MAX = PERSISTENCE_CAP - 0x1p-52;

inline const double V_CAP = std::log1p(-P_MAX);

// The alpha share s is kept with its complement r = 1 - s, each exact where
// it is the smaller: beta = P r stays exact to its last digit where it is
// 1e-15 of P, as after busy returns that a quiet stretch follows.
struct BoxPoint {
    double u, v, s, r;
    BoxPoint() = default;
    constexpr BoxPoint(double u_, double v_, double s_) noexcept : u(u_), v(v_), s(s_), r(1.0 - s_) {}
    constexpr BoxPoint(double u_, double v_, double s_, double r_) noexcept : u(u_), v(v_), s(s_), r(r_) {}
};

// The share moved by `step` (or set to a face where the move reaches it),
// its complement moved by as much.
inline void move_share(BoxPoint& x, double step) noexcept {
    const double s = x.s + step, r = x.r - step;
    if (s <= 0.0) x.s = 0.0, x.r = 1.0;
    else if (r <= 0.0) x.s = 1.0, x.r = 0.0;
    else x.s = s, x.r = r;
}

// The share's move from a to b, from the smaller of the two representations.
inline double share_move(const BoxPoint& a, const BoxPoint& b) noexcept { return a.s <= 0.5 ? b.s - a.s : a.r - b.r; }

// The search's box, the same with omega on or above its floor, and with
// omega down to OMEGA_DEEPEST, where a run that ends on the search's lowest
// omega goes on.
struct Bounds {
    double lower[3];
    double upper[3];
};
inline const Bounds SEARCH_BOX{{U_LOWEST, V_CAP, 0.0}, {U_CEILING, 0.0, 1.0}};
inline const Bounds FLOOR_BOX{{U_FLOOR, V_CAP, 0.0}, {U_CEILING, 0.0, 1.0}};
inline const Bounds DEEP_BOX{{U_DEEPEST, V_CAP, 0.0}, {U_CEILING, 0.0, 1.0}};

inline double persistence(const BoxPoint& x) noexcept { return std::clamp(-std::expm1(x.v), 0.0, P_MAX) + 0.0; }

// omega / s2, alpha and beta at a point of the box
inline Parameters box_parameters(const BoxPoint& x) noexcept {
    const double p = persistence(x);
    // the larger of alpha and beta what the smaller leaves of P
    if (x.s <= 0.5) return {std::exp(x.u), p * x.s, p - p * x.s};
    return {std::exp(x.u), p - p * x.r, p * x.r};
}

// The cost at a point of the box, its gradient and Hessian, and the expected
// (Fisher) Hessian, positive semidefinite.
struct BoxEvaluation {
    double cost;
    double natural[3];  // the gradient in (ln(omega / s2), alpha, beta)
    double g[3];
    double h[3][3];
    double fisher[3][3];
};

// A cost along one coordinate and its first two derivatives in it: ln(omega
// / s2) for the profile, -ln beta for the decaying variance.
struct ProfileEvaluation {
    double cost;
    double slope;
    double curvature;
};

// The passes run in units of the mean square: h / s2 starts at 1 and, within
// the search's box, stays in [1e-30, (omega + alpha n s2) / (1 - beta) <=
// 1e11], so a product of eight neither underflows nor overflows. The passes
// sum ln h from that product, its binary exponent set aside every eight
// returns: one logarithm a pass (Passes::cost, a probe that reads omega far
// below the box, takes one a return).
inline constexpr std::size_t LOG_BLOCK = 8;

// Below the box, where h / s2 may be as small as omega / s2, the product of
// fewer: as many as keep it above 1e-300.
inline std::size_t log_block(double omega_ratio) noexcept {
    if (omega_ratio >= OMEGA_LOWEST) return LOG_BLOCK;
    return std::max<std::size_t>(1, static_cast<std::size_t>(-300.0 / std::log10(omega_ratio)));
}

// The sum of ln h over a pass: the product of the h, and the binary
// exponents set aside from it.
struct LogSum {
    double product = 1.0;
    long exponent = 0;

    // the product into [1/2, 1) by its binary exponent, read off its bits
    // where it is normal, as within the box
    void set_aside() noexcept {
        if (!std::isnormal(product)) {
            int e = 0;
            product = std::frexp(product, &e);
            exponent += e;
            return;
        }
        const auto bits = std::bit_cast<std::uint64_t>(product);
        exponent += static_cast<long>((bits >> 52) & 0x7ff) - 1022;
        product = std::bit_cast<double>((bits & 0x800fffffffffffffULL) | 0x3fe0000000000000ULL);
    }
    [[nodiscard]] double value() const noexcept {
        return std::log(product) + static_cast<double>(exponent) * std::numbers::ln2;
    }
};

// A run of returns that are exactly 0, [begin, end). Over such a run a pass's
// recursion (h and, in the passes with derivatives, the derivatives of h)
// often reaches a fixed point of the doubles: the step from a state gives
// that state again (at once where beta = 0; where beta is 0.9, within some
// 350 returns for h and 3,500 for the derivatives in alpha, which decay
// until they are held at 0). From there every return of the run adds the same
// terms to the sums, and the passes add them without computing them again:
// the same additions in the same order, so the same bits, where a pass
// otherwise spends a division, or a logarithm, and some thirty products a
// return. Runs shorter than MIN_ZERO_RUN are passed as any returns.
struct ZeroRun {
    std::size_t begin, end;
};
inline constexpr std::size_t MIN_ZERO_RUN = 16;

// The likelihood passes of one fit over the squares (scaled as the fit
// runs), each counted and each looking for Ctrl-C.
class Passes {
public:
    // steady_zeros: whether a pass takes the shortcut over long runs of zero
    // returns (see ZeroRun); off only where a test compares it with the plain
    // passes.
    Passes(std::span<const double> squares, double s2, bool steady_zeros = true);

    [[nodiscard]] std::size_t count() const noexcept { return count_; }
    [[nodiscard]] std::size_t size() const noexcept { return squares_.size(); }

    // The cost alone, one logarithm a return (none where h stays put over a
    // run of zeros).
    double cost(const BoxPoint& x);

    // The cost and its first two derivatives in u = ln(omega / s2), the
    // other coordinates fixed: h_t is affine in omega, dh/du following omega
    // + beta d, and d / h <= 1 however small omega is.
    bool profile(const BoxPoint& x, ProfileEvaluation& out);

    bool evaluate(const BoxPoint& x, BoxEvaluation& out);

    // The cost of a variance decaying from the mean square, h_t = s2 e^(-t
    // lambda) (omega -> 0 on the face alpha = 0), and its first two
    // derivatives in lambda = -ln beta; convex in lambda.
    bool decay(double lambda, ProfileEvaluation& out) {
        start();
        const double growth = std::exp(lambda);
        double e = 1.0, sum = 0.0, slope = 0.0, curvature = 0.0;
        const std::size_t n = squares_.size();
        for (std::size_t t = 0; t < n; ++t) {
            const double ratio = squares_[t] * inv_s2_ * e;
            const double k = static_cast<double>(t);
            sum += ratio;
            slope += k * (ratio - 1.0);
            curvature += (k * k) * ratio;
            e *= growth;
        }
        const double two_n = 2.0 * static_cast<double>(n);
        const double steps = 0.5 * static_cast<double>(n) * static_cast<double>(n - 1);
        out.cost = (sum - lambda * steps) / two_n + log_s2_ / 2.0;
        out.slope = slope / two_n;
        out.curvature = curvature / two_n;
        return std::isfinite(out.cost) && std::isfinite(out.slope) && std::isfinite(out.curvature);
    }

private:
    void start() {
        ++count_;
        poll_interrupt();
    }

    std::span<const double> squares_;
    double s2_;
    double inv_s2_;
    double log_s2_;
    std::size_t count_ = 0;
    std::vector<ZeroRun> zero_runs_;
};

}  // namespace orvane::chart::garch_detail
