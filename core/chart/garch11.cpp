#include "core/chart/garch11.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/math/optimization/end_criteria.hpp"

namespace orvane::chart {

namespace garch_detail {

constexpr double PERSISTENCE_CAP = 0.99999999;
constexpr double SECOND_START_CAP = 0.99999998;
constexpr double INF = std::numeric_limits<double>::infinity();
// Squared returns whose mean lies in this range are fitted as they are;
// outside it the fit runs on rescaled returns (see garch_fit_sample).
constexpr double SAFE_MEAN_SQUARE_LOW = 0x1p-256;
constexpr double SAFE_MEAN_SQUARE_HIGH = 0x1p256;
// The squares count as constant when their standard deviation is below this
// fraction of their mean: rounding leaves at most about n 2^-53 (1e-11 at
// 100,000 returns).
constexpr double CONSTANT_SPREAD = 1e-9;

bool finite_nonnegative(double x) noexcept { return std::isfinite(x) && x >= 0.0; }
bool positive_finite(double x) noexcept { return x > 0.0 && std::isfinite(x); }

using Parameters = detail::GarchParameters;

Parameters map_parameters(const Array& x, double mean, double persistence_floor) noexcept {
    const double omega = mean * std::exp(x[0]);
    const double p = persistence_floor + (PERSISTENCE_CAP - persistence_floor) / (std::exp(-x[1]) + 1.0);
    const double alpha = p / (std::exp(-x[2]) + 1.0);
    return {omega, alpha, p - alpha};
}

// The cost, or +infinity outside the positive finite range; one pass, no
// allocation. The first variance is the mean square s2 (a backcast): started
// at the small intercept, the first square would outweigh any other. With
// omega > 0 no variance is zero, and an overflow shows at the end.
double negative_log_likelihood(std::span<const double> squares, const Parameters& p, double s2) noexcept {
    if (!positive_finite(p.omega)) return INF;
    const double two_n = 2.0 * static_cast<double>(squares.size());
    double h = s2;
    double sum = 0.0;
    for (const double r2 : squares) {
        sum += (std::log(h) + r2 / h) / two_n;
        h = (p.omega + p.alpha * r2) + p.beta * h;
    }
    return std::isfinite(sum) && positive_finite(h) ? sum : INF;
}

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
constexpr double OMEGA_FLOOR = 1e-12;
constexpr double OMEGA_LIMIT_GAIN = 5e-8;
// The search reaches down to here (tiny returns, 1e-7 of the others, put
// maxima near 1e-14), and a run that ends here goes on to OMEGA_DEEPEST,
// near the smallest normal double for returns of 1e-10, where whether the
// likelihood still rises is read.
constexpr double OMEGA_LOWEST = 1e-30;
constexpr double OMEGA_DEEPEST = 1e-290;
constexpr double OMEGA_CEILING = 1e3;
const double U_FLOOR = std::log(OMEGA_FLOOR);
const double U_LOWEST = std::log(OMEGA_LOWEST);
const double U_DEEPEST = std::log(OMEGA_DEEPEST);
const double U_CEILING = std::log(OMEGA_CEILING);
// The largest persistence whose alpha + beta stays below the cap.
constexpr double P_MAX = PERSISTENCE_CAP - 0x1p-52;

// The grid: persistences dense towards the cap (and P = 0, one point whatever
// the share), alpha shares from the face alpha = 0 to the face beta = 0.
constexpr double GRID_PERSISTENCES[] = {0.15, 0.4, 0.7, 0.9, 0.96, 0.985, 0.995, 0.999, P_MAX};
constexpr double GRID_SHARES[] = {0.0, 0.003, 0.01, 0.03, 0.1, 0.3, 0.6, 0.9, 1.0};
constexpr std::size_t GRID_ROWS = std::size(GRID_PERSISTENCES);
constexpr std::size_t GRID_COLUMNS = std::size(GRID_SHARES);
constexpr std::size_t GRID_POINTS = 1 + GRID_ROWS * GRID_COLUMNS;
// Passes profiling omega at a grid point, and the step in ln omega, or the
// gain per return its quadratic model predicts, below which the profile
// counts as settled for ranking the grid.
constexpr std::size_t PROFILE_PASSES = 7;
constexpr double PROFILE_TOLERANCE = 1e-2;
constexpr double PROFILE_GAIN = 1e-5;
// The Newton search: starts from the best grid point, the two moment-based
// starts, the best grid points on both faces and the cap, the decaying
// variance, and further local maxima of the grid within GRID_MARGIN per
// return of the best; each run capped, all runs sharing one budget of passes,
// a run stopped by its cap going on with what is left unless it crawls.
// FINAL_PASSES are kept for the end: the best point's first-order
// conditions, a run on from it where they fail or, where it ends on the
// lowest omega, down to OMEGA_DEEPEST (a widening run, a scan along ln omega
// of at most DEEP_SCAN_PASSES and a run from its lowest point), and
// (FLOOR_PASSES of them) the best point on the floor.
constexpr std::size_t GRID_RUNS = 3;
// Where the best point found lies on an edge, runs of RIDGE_PASSES each from
// between the lower rows, the long-run variance at s2 and a small share.
constexpr double RIDGE_PERSISTENCES[] = {0.275, 0.55, 0.8};
constexpr double RIDGE_SHARE = 0.01;
constexpr std::size_t RIDGE_PASSES = 20;
constexpr double GRID_MARGIN = 0.02;
constexpr std::size_t RUN_PASSES = 24;
constexpr double CRAWL_GAIN = 1e-9;
constexpr std::size_t NEWTON_PASSES = 200;
constexpr std::size_t FINAL_PASSES = 300;
constexpr std::size_t DECAY_PASSES = 8;
constexpr std::size_t FLOOR_PASSES = 20;
constexpr std::size_t DEEP_SCAN_PASSES = 120;
constexpr std::size_t DEEP_RUN_PASSES = 40;
constexpr std::size_t WIDE_RUN_PASSES = 40;
constexpr double DEEP_SCAN_STEP = 5.0;
// Costs that differ by no more than this (relative) are equal but for
// rounding: a likelihood that moves no more as omega falls has settled.
constexpr double OMEGA_RISE = 1e-12;
constexpr std::size_t LINE_SEARCH_STEPS = 8;
constexpr std::size_t MAX_HALVINGS = 40;
constexpr double MAX_LOG_STEP = 5.0;
constexpr double MAX_TRUST = 1000.0;
// How near its lower and upper bound a coordinate (u, v, s) counts as on it
// at most (nearer where a scaled gradient step moves it less).
constexpr double NEAR_LOWER[3] = {0.05, 0.05, 1e-5};
constexpr double NEAR_UPPER[3] = {0.05, 1e-3, 1e-5};
// A Newton step predicted to gain less than this (relative) is rounding.
constexpr double NEWTON_GAIN = 1e-13;
// The first-order conditions hold where no derivative of the cost in a free
// coordinate, or into the range on a bound, exceeds this.
constexpr double STATIONARY_SLOPE = 1e-7;
// The test of the point returned (see first_order_holds).
constexpr double FIRST_ORDER_SLOPE = 1e-5;
static_assert(detail::GARCH_MAX_PASSES ==
                  GRID_POINTS * PROFILE_PASSES + DECAY_PASSES + NEWTON_PASSES +
                      std::size(RIDGE_PERSISTENCES) * RIDGE_PASSES + FINAL_PASSES + 4,
              "the grid, the decay, the Newton runs, the final step, the omega-floor check, the first-order test of "
              "the point returned and the result's two");

const double V_CAP = std::log1p(-P_MAX);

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
void move_share(BoxPoint& x, double step) noexcept {
    const double s = x.s + step, r = x.r - step;
    if (s <= 0.0) x.s = 0.0, x.r = 1.0;
    else if (r <= 0.0) x.s = 1.0, x.r = 0.0;
    else x.s = s, x.r = r;
}

// The share's move from a to b, from the smaller of the two representations.
double share_move(const BoxPoint& a, const BoxPoint& b) noexcept { return a.s <= 0.5 ? b.s - a.s : a.r - b.r; }

// The search's box, the same with omega on or above its floor, and with
// omega down to OMEGA_DEEPEST, where a run that ends on the search's lowest
// omega goes on.
struct Bounds {
    double lower[3];
    double upper[3];
};
const Bounds SEARCH_BOX{{U_LOWEST, V_CAP, 0.0}, {U_CEILING, 0.0, 1.0}};
const Bounds FLOOR_BOX{{U_FLOOR, V_CAP, 0.0}, {U_CEILING, 0.0, 1.0}};
const Bounds DEEP_BOX{{U_DEEPEST, V_CAP, 0.0}, {U_CEILING, 0.0, 1.0}};

double persistence(const BoxPoint& x) noexcept { return std::clamp(-std::expm1(x.v), 0.0, P_MAX) + 0.0; }

// omega / s2, alpha and beta at a point of the box
Parameters box_parameters(const BoxPoint& x) noexcept {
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
constexpr std::size_t LOG_BLOCK = 8;

// Below the box, where h / s2 may be as small as omega / s2, the product of
// fewer: as many as keep it above 1e-300.
std::size_t log_block(double omega_ratio) noexcept {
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

// The likelihood passes of one fit over the squares (scaled as the fit
// runs), each counted and each looking for Ctrl-C.
class Passes {
public:
    Passes(std::span<const double> squares, double s2) noexcept
        : squares_(squares), s2_(s2), inv_s2_(1.0 / s2), log_s2_(std::log(s2)) {}

    [[nodiscard]] std::size_t count() const noexcept { return count_; }
    [[nodiscard]] std::size_t size() const noexcept { return squares_.size(); }

    // The cost alone, one logarithm a return.
    double cost(const BoxPoint& x) {
        start();
        const Parameters q = box_parameters(x);
        double h = 1.0, sum = 0.0;
        for (const double square : squares_) {
            const double r2 = square * inv_s2_;
            sum += std::log(h) + r2 / h;
            h = (q.omega + q.alpha * r2) + q.beta * h;
        }
        const double cost = sum / (2.0 * static_cast<double>(squares_.size())) + log_s2_ / 2.0;
        return std::isfinite(cost) && positive_finite(h) ? cost : INF;
    }

    // The cost and its first two derivatives in u = ln(omega / s2), the
    // other coordinates fixed: h_t is affine in omega, dh/du following omega
    // + beta d, and d / h <= 1 however small omega is.
    bool profile(const BoxPoint& x, ProfileEvaluation& out) {
        start();
        const Parameters q = box_parameters(x);
        const std::size_t n = squares_.size(), block = log_block(q.omega);
        double h = 1.0, sum = 0.0, g = 0.0, hh = 0.0, d = 0.0;
        LogSum logs;
        for (std::size_t i = 0; i < n; i += block) {
            for (std::size_t t = i; t < std::min(n, i + block); ++t) {
                const double r2 = squares_[t] * inv_s2_;
                const double inv = 1.0 / h;
                const double ratio = r2 * inv;
                const double e = d * inv;
                logs.product *= h;
                sum += ratio;
                g += (1.0 - ratio) * e;
                hh += (2.0 * ratio - 1.0) * (e * e) + (1.0 - ratio) * e;
                d = q.omega + q.beta * d;
                h = (q.omega + q.alpha * r2) + q.beta * h;
            }
            logs.set_aside();
        }
        const double two_n = 2.0 * static_cast<double>(n);
        out.cost = (logs.value() + sum) / two_n + log_s2_ / 2.0;
        out.slope = g / two_n;
        out.curvature = hh / two_n;
        return std::isfinite(out.cost) && positive_finite(h) && std::isfinite(out.slope) &&
               std::isfinite(out.curvature);
    }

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
};

// Over a run of zero returns dh/dalpha and d2h/(dalpha dbeta) decay like
// beta^k, on into the subnormal doubles, where they stick at the smallest for
// beta > 1/2: each return of the run then costs some processors a hundred
// times more. Below 1 / DECAYED_RATIO of h (or DECAYED_ABSOLUTE, where omega
// lies far below the box and h with it) they are held at 0: their terms, the
// squares of the first among them, lie far below the rounding of the sums
// they join, and every term stays a normal double or 0. (The comparison scales
// the derivative up, exactly: h scaled down would underflow far below the box.)
constexpr double DECAYED_RATIO = 0x1p511;
constexpr double DECAYED_ABSOLUTE = 0x1p-969;
// Below this a square rounds to 0 (it lies below half the smallest subnormal).
constexpr double SQUARE_ROUNDS_TO_ZERO = 0x1p-538;

// One pass: the cost and its derivatives in (u = ln(omega / s2), alpha,
// beta), dh following omega + beta d, r^2 + beta d, h + beta d (d2h/du2 =
// dh/du, and only the beta rows of the other second derivatives are
// nonzero); l = ln h + r^2/h has dl = (1 - r^2/h) dh/h and d2l = (1 -
// r^2/h) d2h/h + (2 r^2/h - 1) (dh/h) (dh'/h). Taken relative to h, the
// terms stay finite however small omega is (dh/du <= h). Then the chain rule
// to (u, v, s). False where the cost is +infinity.
bool Passes::evaluate(const BoxPoint& x, BoxEvaluation& out) {
    start();
    const Parameters q = box_parameters(x);
    if (!positive_finite(q.omega)) return false;
    double sum = 0.0;
    double gu = 0, ga = 0, gb = 0;
    double huu = 0, hua = 0, hub = 0, haa = 0, hab = 0, hbb = 0;
    double fuu = 0, fua = 0, fub = 0, faa = 0, fab = 0, fbb = 0;
    double h = 1.0;
    LogSum logs;
    double du = 0, da = 0, db = 0;     // dh/d(u, alpha, beta)
    double sub = 0, sab = 0, sbb = 0;  // d2h/d(u beta), d2h/d(alpha beta), d2h/d(beta beta)
    const std::size_t n = squares_.size(), block = log_block(q.omega);
    for (std::size_t t = 0, left = block; t < n; ++t) {
        const double r2 = squares_[t] * inv_s2_;
        const double inv = 1.0 / h;
        const double ratio = r2 * inv;
        logs.product *= h;
        if (--left == 0) logs.set_aside(), left = block;
        sum += ratio;
        const double c1 = 1.0 - ratio, c2 = 2.0 * ratio - 1.0;
        const double eu = du * inv, ea = da * inv, eb = db * inv;
        gu += c1 * eu;
        ga += c1 * ea;
        gb += c1 * eb;
        // far below the box eu is tiny and its square underflows: set to 0
        // where it rounds to 0 before the product, which would take as long
        const double eu_or_0 = eu < SQUARE_ROUNDS_TO_ZERO ? 0.0 : eu;
        const double uu = eu_or_0 * eu_or_0, ua = eu * ea, ub = eu * eb, aa = ea * ea, ab = ea * eb,
                     bb = eb * eb;
        huu += c2 * uu + c1 * eu;
        hua += c2 * ua;
        hub += c2 * ub + c1 * (sub * inv);
        haa += c2 * aa;
        hab += c2 * ab + c1 * (sab * inv);
        hbb += c2 * bb + c1 * (sbb * inv);
        fuu += uu;
        fua += ua;
        fub += ub;
        faa += aa;
        fab += ab;
        fbb += bb;
        sub = du + q.beta * sub;
        sab = da + q.beta * sab;
        sbb = 2.0 * db + q.beta * sbb;
        du = q.omega + q.beta * du;
        da = r2 + q.beta * da;
        db = h + q.beta * db;
        h = (q.omega + q.alpha * r2) + q.beta * h;
        if (da < DECAYED_ABSOLUTE || da * DECAYED_RATIO < h) da = 0.0;
        if (sab < DECAYED_ABSOLUTE || sab * DECAYED_RATIO < h) sab = 0.0;
    }
    const double two_n = 2.0 * static_cast<double>(n);
    out.cost = (logs.value() + sum) / two_n + log_s2_ / 2.0;
    if (!positive_finite(h) || !std::isfinite(out.cost)) return false;
    const double g[3] = {gu / two_n, ga / two_n, gb / two_n};
    for (int i = 0; i < 3; ++i) out.natural[i] = g[i];
    const double hv[3][3] = {{huu, hua, hub}, {hua, haa, hab}, {hub, hab, hbb}};
    const double fv[3][3] = {{fuu, fua, fub}, {fua, faa, fab}, {fub, fab, fbb}};
    // jac[k][i] = d(u, alpha, beta)_k / d(u, v, s)_i, with dP/dv = -e^v
    const double p = persistence(x), dp = -std::exp(x.v);
    const double jac[3][3] = {{1.0, 0.0, 0.0}, {0.0, x.s * dp, p}, {0.0, x.r * dp, -p}};
    for (int i = 0; i < 3; ++i) {
        out.g[i] = jac[0][i] * g[0] + jac[1][i] * g[1] + jac[2][i] * g[2];
        for (int j = 0; j < 3; ++j) {
            out.h[i][j] = out.fisher[i][j] = 0.0;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) {
                    out.h[i][j] += jac[k][i] * (hv[k][l] / two_n) * jac[l][j];
                    out.fisher[i][j] += jac[k][i] * (fv[k][l] / two_n) * jac[l][j];
                }
        }
    }
    // the map's own second derivatives: d2P/dv2 = dP/dv, so d2 alpha/dv2 =
    // s dP/dv, d2 alpha/dv ds = dP/dv, and beta likewise with 1 - s and -1
    out.h[1][1] += (g[1] * x.s + g[2] * x.r) * dp;
    out.h[1][2] += (g[1] - g[2]) * dp;
    out.h[2][1] += (g[1] - g[2]) * dp;
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(out.g[i])) return false;
        for (int j = 0; j < 3; ++j)
            if (!std::isfinite(out.h[i][j]) || !std::isfinite(out.fisher[i][j])) return false;
    }
    return true;
}

// Solves m d = -g over the free coordinates by Cholesky, the others making
// the given moves (d = 0 there); false unless m is positive definite over the
// free coordinates. The system is first scaled to a
// unit diagonal: near P = 0 after a huge first return the curvature in v is
// 1e18 times that in u, and unscaled, rounding would take it for indefinite.
bool newton_direction(const double m[3][3], const double g[3], const bool free[3], const double move[3],
                      double d[3]) {
    int index[3];
    double scale[3] = {1.0, 1.0, 1.0};
    int k = 0;
    for (int i = 0; i < 3; ++i) {
        if (!free[i]) continue;
        if (!(m[i][i] > 0.0) || !std::isfinite(m[i][i])) return false;
        scale[k] = std::sqrt(m[i][i]);
        index[k++] = i;
    }
    double l[3][3] = {};
    for (int i = 0; i < k; ++i)
        for (int j = 0; j <= i; ++j) {
            double sum = m[index[i]][index[j]] / scale[i] / scale[j];
            for (int t = 0; t < j; ++t) sum -= l[i][t] * l[j][t];
            if (i == j) {
                if (!(sum > 0.0) || !std::isfinite(sum)) return false;
                l[i][i] = std::sqrt(sum);
            } else {
                l[i][j] = sum / l[j][j];
            }
        }
    double y[3];
    for (int i = 0; i < k; ++i) {
        double rhs = -g[index[i]];
        for (int j = 0; j < 3; ++j)
            if (!free[j]) rhs -= m[index[i]][j] * move[j];
        double sum = rhs / scale[i];
        for (int t = 0; t < i; ++t) sum -= l[i][t] * y[t];
        y[i] = sum / l[i][i];
    }
    double z[3] = {};
    for (int i = k; i-- > 0;) {
        double sum = y[i];
        for (int t = i + 1; t < k; ++t) sum -= l[t][i] * z[t];
        z[i] = sum / l[i][i];
    }
    d[0] = d[1] = d[2] = 0.0;
    for (int i = 0; i < k; ++i) d[index[i]] = z[i] / scale[i];
    return true;
}

// A point met by the search, its cost, whether a search converged there, and
// how much the cost fell over RUN_PASSES passes at the rate of the second
// half of the search that ended there.
struct BoxSearch {
    BoxPoint x;
    double cost;
    bool converged;
    double gained = 0.0;
};

// Whether a search this close to a maximum found would only find it again.
bool same_basin(const BoxPoint& a, const BoxPoint& b) noexcept {
    return std::fabs(a.u - b.u) <= 1e-2 && std::fabs(a.v - b.v) <= 1e-2 &&
           (std::fabs(a.s - b.s) <= 1e-2 || std::max(a.v, b.v) == 0.0);
}

// A search direction: d over the free coordinates, the held ones going to
// held_at.
struct Direction {
    const Bounds* box;
    const BoxPoint* from;
    const double* v;
    const bool* free;
    const double* held_at;
    const double* d;
    double log_limit;  // the most a step moves ln omega or ln(1 - P)
};

enum class LineSearch { NoGain, Shortened, Full };

// The point `step` along a direction, the free coordinates cut at their
// bounds; a held coordinate goes to its bound along the shortened step too
// (the projected arc). first_step is the step the coordinates' largest log
// move allows.
BoxPoint straight_point(const Direction& dir, double step, double first_step) {
    double t[3];
    for (int i = 0; i < 3; ++i)
        t[i] = dir.free[i]            ? std::clamp(dir.v[i] + step * dir.d[i], dir.box->lower[i], dir.box->upper[i])
               : step >= first_step ? dir.held_at[i]
                                    : dir.v[i] + (step / first_step) * (dir.held_at[i] - dir.v[i]);
    BoxPoint x = *dir.from;
    x.u = t[0], x.v = t[1];
    if (dir.free[2]) move_share(x, step * dir.d[2]);
    else if (step >= first_step && (t[2] == 0.0 || t[2] == 1.0)) x.s = t[2], x.r = 1.0 - t[2];
    else if (dir.held_at[2] != dir.v[2]) move_share(x, t[2] - dir.v[2]);
    return x;
}

// As straight_point, but omega moving with 1 - P: near the cap the cost
// depends on omega and 1 - P almost only through their difference omega / s2
// - (1 - P) (h drifts from s2 by that much a return), so its valley is the
// curve omega / s2 = c + (1 - P), bent in (u, v), straight in (omega, 1 -
// P). The difference moves linearly with the step, at the rate the direction
// gives it; along the straight path the valley is left at once and a run
// creeps towards the cap.
BoxPoint ridge_point(const Direction& dir, double step, double first_step) {
    BoxPoint t = straight_point(dir, step, first_step);
    const double w = std::exp(dir.v[0]), q = std::exp(dir.v[1]);
    const double difference = (w - q) + step * (w * dir.d[0] - q * dir.d[1]);
    const double w_next = difference + std::exp(t.v);
    const double lowest = dir.box->lower[0];
    t.u = w_next > 0.0 ? std::clamp(std::log(w_next), lowest, U_CEILING) : lowest;
    return t;
}

// A path from a point along a direction, and which of ln omega and ln(1 - P)
// move along it by at most the direction's log limit a step.
struct Path {
    BoxPoint (*point)(const Direction&, double step, double first_step);
    bool log_limited[2];
};

// Armijo backtracking along a path from v (at): the step to the first bound
// the direction meets first where the last step was taken in full (a run
// creeping along a ridge to the cap or the floor, a unit of ln w a step, gets
// there at once), then the step, the logarithmic coordinates the path limits
// moving by at most the direction's log limit, halved. On a gain, x and trial
// are the new point.
LineSearch line_search(Passes& passes, const Direction& dir, const Path& path, const BoxEvaluation& at,
                       std::size_t end, bool extrapolate, BoxPoint& x, BoxEvaluation& trial) {
    const double* lower = dir.box->lower;
    const double* upper = dir.box->upper;
    const double* v = dir.v;
    const double* d = dir.d;
    // measured before the bounds cut it: a step far past a bound would put
    // that coordinate on it at every halving
    double reach = 0.0, to_bound = INF;
    for (int i = 0; i < 2; ++i) {
        if (!dir.free[i] || d[i] == 0.0 || !path.log_limited[i]) continue;
        reach = std::max(reach, std::fabs(d[i]));
        to_bound = std::min(to_bound, ((d[i] < 0.0 ? lower[i] : upper[i]) - v[i]) / d[i]);
    }
    const double first_step = reach > dir.log_limit ? dir.log_limit / reach : 1.0;
    const bool leap = extrapolate && first_step == 1.0 && to_bound > 2.0 && std::isfinite(to_bound);
    double step = leap ? to_bound : first_step;
    BoxPoint last = *dir.from;
    // a step cut by the bounds may climb where a shorter one would not: such
    // steps are halved without a pass
    for (std::size_t k = 0, tries = 0; k < MAX_HALVINGS && tries < LINE_SEARCH_STEPS && passes.count() < end; ++k) {
        const BoxPoint next = path.point(dir, step, first_step);
        const double slope =
            at.g[0] * (next.u - v[0]) + at.g[1] * (next.v - v[1]) + at.g[2] * share_move(*dir.from, next);
        const bool full = step >= first_step;
        step = step > first_step ? first_step : 0.5 * step;
        if (!(slope < 0.0) || (next.u == last.u && next.v == last.v && next.s == last.s && next.r == last.r))
            continue;
        last = next;
        ++tries;
        if (!passes.evaluate(next, trial)) continue;
        if (trial.cost <= at.cost + 1e-4 * slope) {
            if (!(trial.cost < at.cost)) return LineSearch::NoGain;
            x = next;
            return full ? LineSearch::Full : LineSearch::Shortened;
        }
    }
    return LineSearch::NoGain;
}

// How far a point lies from each lower and upper bound of a box (the share's
// from 1 its exact complement).
struct Gaps {
    double lower[3];
    double upper[3];
    Gaps(const Bounds& box, const BoxPoint& x) noexcept
        : lower{x.u - box.lower[0], x.v - box.lower[1], x.s}, upper{box.upper[0] - x.u, box.upper[1] - x.v, x.r} {}
};

// Which coordinates a step from x holds and where: a coordinate near a bound
// that its gradient pushes towards is put on it (Bertsekas' epsilon-active
// set): else it crawls there, or, flat along it, steps far. Near means within
// the distance a diagonally scaled gradient step would move that coordinate
// (after Bertsekas' epsilon_k): v sits 1e-9 from P = 0 where a huge first
// return makes the likelihood steep in the persistence, and is not put on
// the face there.
void hold_near_bounds(const Bounds& box, const BoxPoint& x, const BoxEvaluation& at, const double m[3][3],
                      bool free[3], double held_at[3]) {
    const double v[3] = {x.u, x.v, x.s};
    const Gaps gap(box, x);
    for (int i = 0; i < 3; ++i) {
        free[i] = true;
        held_at[i] = v[i];
        const double curvature = m[i][i] > 0.0 ? m[i][i] : at.fisher[i][i] + 1e-300;
        const double reach =
            std::fabs(std::clamp(v[i] - at.g[i] / curvature, box.lower[i], box.upper[i]) - v[i]);
        const double near_lower = std::isnan(reach) ? NEAR_LOWER[i] : std::min(NEAR_LOWER[i], reach);
        const double near_upper = std::isnan(reach) ? NEAR_UPPER[i] : std::min(NEAR_UPPER[i], reach);
        if (gap.lower[i] <= near_lower && at.g[i] > 0.0) free[i] = false, held_at[i] = box.lower[i];
        if (gap.upper[i] <= near_upper && at.g[i] < 0.0) free[i] = false, held_at[i] = box.upper[i];
    }
    if (!free[1] && held_at[1] >= 0.0) free[2] = false;  // alpha = beta = 0 whatever the share
}

// Holds where they are the free coordinates along which m curves downwards:
// far below the omega floor on a growing series the likelihood flattens out
// in omega and the persistence, and the Fisher model, the fallback, curves
// tens of times more than the likelihood along the share, whose steps then
// crawl.
void hold_concave(const double m[3][3], const double v[3], bool free[3], double held_at[3]) noexcept {
    for (int i = 0; i < 3; ++i)
        if (free[i] && !(m[i][i] > 0.0)) free[i] = false, held_at[i] = v[i];
}

// The step of model m from x over the free coordinates, the held ones moving
// to held_at. A free coordinate near its bound whose step crosses it is put
// on the bound, one whose step rounds away is held where it is; ln omega,
// where its step is the longest and would move it by more than `trust`
// (where that is not 0), is held that far along (a box trust region): the
// others then take their step for that move, not a share of the long step,
// which along a flat ln omega moves them by next to nothing. (Along a flat
// ln(1 - P) near the cap the share of the long step serves: there the
// others' step for a move of 5 leaves the valley.)
// False where m is not positive definite over the free coordinates.
bool model_step(const Bounds& box, const double m[3][3], const double g[3], const BoxPoint& x, double trust,
                bool free[3], double held_at[3], double d[3], bool& trust_held) {
    trust_held = false;
    const double v[3] = {x.u, x.v, x.s};
    const Gaps gap(box, x);
    // only the long step's coordinate moves the others: a coordinate put on
    // its bound moves by next to nothing, and where the curvature is steep
    // (P near 0 after a huge first return) that move would swamp the step
    double move[3] = {0.0, 0.0, 0.0};
    for (int round = 0; round < 5; ++round) {
        if (!newton_direction(m, g, free, move, d)) return false;
        bool held = false;
        for (int i = 0; i < 3; ++i) {
            if (!free[i]) continue;
            if ((gap.lower[i] <= NEAR_LOWER[i] && d[i] < -gap.lower[i]) ||
                (gap.upper[i] <= NEAR_UPPER[i] && d[i] > gap.upper[i]))
                free[i] = false, held = true, held_at[i] = d[i] < 0.0 ? box.lower[i] : box.upper[i];
            // a step below the coordinate's rounding moves the others as if it moved
            else if (d[i] != 0.0 && (i < 2 || x.s <= 0.5 ? v[i] + d[i] == v[i] : x.r - d[i] == x.r))
                free[i] = false, held = true, held_at[i] = v[i];
        }
        if (!held && trust > 0.0 && free[0] && std::fabs(d[0]) > trust && std::fabs(d[0]) >= std::fabs(d[1])) {
            free[0] = false, held = true, trust_held = true;
            held_at[0] = std::clamp(v[0] + std::copysign(trust, d[0]), box.lower[0], box.upper[0]);
            move[0] = held_at[0] - v[0];
        }
        if (!held) return true;
    }
    return true;
}

// Whether the first-order conditions of the box hold at x: no derivative of
// the cost in a free coordinate, nor into the box on a bound, beyond
// STATIONARY_SLOPE. At P = 0 the share is no coordinate: there neither
// alpha nor beta may lower the cost.
bool stationary(const Bounds& box, const BoxPoint& x, const BoxEvaluation& at) noexcept {
    const Gaps gap(box, x);
    for (int i = 0; i < 3; ++i) {
        if (i == 2 && x.v >= 0.0) break;
        const double g = i == 1 && x.v >= 0.0 ? std::max(-at.natural[1], -at.natural[2]) : at.g[i];
        const double into = gap.lower[i] <= 0.0 ? -g : gap.upper[i] <= 0.0 ? g : std::fabs(g);
        if (!(into <= STATIONARY_SLOPE)) return false;
    }
    return true;
}

// Whether the point returned is a stationary point of the closed range: no
// derivative of the cost beyond FIRST_ORDER_SLOPE in ln(omega / s2), the
// logit of P and, inside the range, the logit of the share (on a face, along
// the share), nor one pointing into the range on a bound. The logits make
// the test scale-free near the bounds, where a converged search stops short
// of them by rounding; far below the floor the share's derivative is the
// difference of two sums 1e5 times larger, some 1e-7 at a maximum. The
// search itself aims at STATIONARY_SLOPE.
bool first_order_holds(const Bounds& box, const BoxPoint& x, const BoxEvaluation& at) noexcept {
    const double ga = at.natural[1], gb = at.natural[2];
    const auto within = [](double g, bool on_lower, bool on_upper) {
        const double into = on_lower ? -g : on_upper ? g : std::fabs(g);
        return into <= FIRST_ORDER_SLOPE;
    };
    if (!within(at.natural[0], x.u <= box.lower[0], x.u >= box.upper[0])) return false;
    // at P = 0 the share is no coordinate: neither alpha nor beta may lower the cost
    if (x.v >= 0.0) return within(std::min(ga, gb), true, false);
    const Parameters q = box_parameters(x);
    const double p = q.alpha + q.beta;
    const double gp = (x.s <= 0.5 ? x.s * ga + (1.0 - x.s) * gb : (1.0 - x.r) * ga + x.r * gb);
    if (!within(p * std::exp(x.v) * gp, false, x.v <= box.lower[1])) return false;
    const double gs = p * (ga - gb);
    if (q.alpha == 0.0) return within(gs, true, false);
    if (q.beta == 0.0) return within(gs, false, true);
    return within(gs * (x.s * x.r), false, false);
}

// Projected Newton (Bertsekas 1982) from x within `budget` passes: the step
// of the exact Hessian along the projected path with Armijo backtracking, or,
// where that is not positive definite or gains nothing, of the Fisher one,
// or then of its diagonal alone.
// Converged once the predicted gain is rounding or no step gains; stops, when
// `known` is given, on entering the basin of that better point.
BoxSearch newton_search(Passes& passes, const Bounds& box, BoxPoint x, std::size_t budget, const BoxSearch* known,
                        bool widen = false, bool hold_concave_first = false) {
    const std::size_t end = passes.count() + budget;
    BoxEvaluation at{}, trial{};
    if (budget == 0 || !passes.evaluate(x, at)) return {x, INF, false};
    // the cost halfway through the budget, for the rate at which it falls at the end
    const std::size_t halfway = passes.count() + budget / 2;
    double mid_cost = at.cost;
    std::size_t mid = passes.count();
    const auto ended = [&](bool converged) {
        const double rate =
            passes.count() > mid ? (mid_cost - at.cost) / static_cast<double>(passes.count() - mid) : 0.0;
        return BoxSearch{x, at.cost, converged, rate * static_cast<double>(RUN_PASSES)};
    };
    bool full_before = false;
    double trust = MAX_LOG_STEP;
    while (passes.count() < end) {
        if (mid < halfway && passes.count() >= halfway) mid = passes.count(), mid_cost = at.cost;
        const BoxPoint here = x;
        const double v[3] = {x.u, x.v, x.s};
        bool moved = false;
        bool exact_failed = false;
        for (int model = 0; model < 4 && !moved; ++model) {
            // the exact Hessian; where asked, the same over the coordinates
            // where it curves upwards, the others held; the Fisher one; and
            // its diagonal alone (a scaled gradient step, where steep valleys
            // defeat both)
            if (model == 1 && !(exact_failed && hold_concave_first)) continue;
            const bool exact = model < 2;
            double m[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    m[i][j] = exact      ? at.h[i][j]
                              : i == j   ? at.fisher[i][i] * (1.0 + 1e-10) + 1e-300
                              : model == 2 ? at.fisher[i][j]
                                           : 0.0;
            bool free[3], trust_held = false;
            double held_at[3], d[3];
            const auto hold = [&] {
                hold_near_bounds(box, here, at, m, free, held_at);
                if (model == 1) hold_concave(m, v, free, held_at);
            };
            hold();
            if (!model_step(box, m, at.g, here, 0.0, free, held_at, d, trust_held)) {
                exact_failed = model == 0;
                continue;
            }
            double predicted = 0.0;
            for (int i = 0; i < 3; ++i) predicted -= at.g[i] * (free[i] ? d[i] : held_at[i] - v[i]);
            // converged, unless a bound the model holds has the gradient point
            // into the box: then the diagonal model steps along it
            if (!(predicted > NEWTON_GAIN * std::max(1.0, std::fabs(at.cost)))) {
                if (model < 3 && !stationary(box, here, at)) continue;
                return ended(true);
            }
            // A step the log-move limit cuts runs along a flat valley: near
            // the cap (n (1 - P) <= 1) with beta the larger, where h stays
            // near s2 and drifts by omega - (1 - P) s2 a return, first along
            // the curve that follows it. (With alpha the larger, h falls far
            // below s2 after small returns, and 1 - P moves it by (1 - P) s2.)
            // Elsewhere a long step in ln omega is held at the trust limit.
            LineSearch result = LineSearch::NoGain;
            if (free[0] && free[1] && std::max(std::fabs(d[0]), std::fabs(d[1])) > MAX_LOG_STEP &&
                v[1] <= -std::log(static_cast<double>(passes.size())) && v[2] <= 0.5)
                result = line_search(passes, {&box, &here, v, free, held_at, d, MAX_LOG_STEP},
                                     {ridge_point, {false, d[1] > 0.0}}, at, end, full_before, x, trial);
            if (result == LineSearch::NoGain) {
                hold();
                if (!model_step(box, m, at.g, here, trust, free, held_at, d, trust_held)) continue;
                result = line_search(passes, {&box, &here, v, free, held_at, d, trust}, {straight_point, {true, true}},
                                     at, end, full_before, x, trial);
                // a full step held at the trust limit doubles it twice, where the run may widen
                trust = widen && trust_held && result == LineSearch::Full ? std::min(4.0 * trust, MAX_TRUST)
                                                                         : MAX_LOG_STEP;
            }
            moved = result != LineSearch::NoGain;
            full_before = result == LineSearch::Full;
            if (moved) at = trial;
        }
        if (!moved) return ended(passes.count() < end);
        if (known && known->cost < at.cost && same_basin(x, known->x)) return ended(true);
    }
    return ended(false);
}

// The next ln w to try from the best point met (at, at ln w = from), within
// the bracket (lo, hi): the farther of the Newton steps in w (exact where the
// cost is quadratic in w, as where w is small) and in ln w (where it rises
// like 1/w as w falls), each where the cost is convex in it; a step to w <= 0
// goes to the lowest omega if not tried yet; else the bracket is halved in ln w.
// With the slope and curvature in ln w, those in w are slope / w and
// (curvature - slope) / w^2.
double next_profile_point(const ProfileEvaluation& at, double from, double lo, double hi, bool lowest_tried) {
    const double down = at.slope > 0.0 ? 1.0 : -1.0;  // the side the minimum lies on
    double best = from;
    const auto consider = [&](double u) {
        if (down < 0.0 ? u > best && u < hi : u < best && u > lo) best = u;
    };
    const double curvature_w = at.curvature - at.slope;  // times w^2
    if (curvature_w > 0.0) {
        const double newton = 1.0 - at.slope / curvature_w;  // the Newton step's w over w
        if (newton > 0.0) consider(from + std::log(newton));
        else if (!lowest_tried && from > U_LOWEST) return U_LOWEST;
    }
    if (at.curvature > 0.0) consider(from - at.slope / at.curvature);
    if (best == from) {
        if (at.slope > 0.0 && !lowest_tried && from > U_LOWEST && !(curvature_w > 0.0)) return U_LOWEST;
        best = 0.5 * (from + (down < 0.0 ? hi : lo));
    }
    return std::clamp(best, U_LOWEST, U_CEILING);
}

// Where both ends of a bracket were met, the minimum of the cubic with their
// costs and slopes (Nocedal and Wright, eq. 3.59), if it lies well inside;
// else NaN. Past an overshoot it lands where Newton steps would oscillate.
double bracketed_minimum(double lo, const ProfileEvaluation& at_lo, double hi, const ProfileEvaluation& at_hi) {
    if (!std::isfinite(at_lo.cost) || !std::isfinite(at_hi.cost) || !(hi > lo)) return NAN;
    const double d1 = at_lo.slope + at_hi.slope - 3.0 * (at_lo.cost - at_hi.cost) / (lo - hi);
    const double root = d1 * d1 - at_lo.slope * at_hi.slope;
    if (!(root >= 0.0)) return NAN;
    const double d2 = std::sqrt(root);
    const double u = hi - (hi - lo) * (at_hi.slope + d2 - d1) / (at_hi.slope - at_lo.slope + 2.0 * d2);
    const double margin = 0.1 * (hi - lo);
    return u > lo + margin && u < hi - margin ? u : NAN;
}

// omega profiled at a grid point: a safeguarded Newton search in w = omega
// / s2 from the long-run variance at a level (w = e^level (1 - P)), within
// PROFILE_PASSES passes.
// The likelihood is nearly quadratic in w where w is small (the cap, where
// the long-run w is 1e-8 and the best may be 1e-2): a step in ln w would
// crawl there. The step is taken from the best point met, kept inside the
// bracket its slopes leave, and where it would leave that, the bracket is
// halved in ln w. A step to w <= 0 goes to the lowest omega. The best point met.
BoxSearch profile_omega(Passes& passes, double p, double s, double level) {
    const double v = std::log1p(-p);
    double lo = U_LOWEST, hi = U_CEILING;  // the profile's minimum lies between
    ProfileEvaluation at_lo{INF, 0.0, 0.0}, at_hi{INF, 0.0, 0.0};  // where met there
    double u = std::clamp(level + v, U_LOWEST, U_CEILING);
    BoxSearch best{{u, v, s}, INF, false};
    ProfileEvaluation at{}, trial{};
    bool lowest_tried = false;
    for (std::size_t k = 0; k < PROFILE_PASSES; ++k) {
        lowest_tried = lowest_tried || u <= U_LOWEST;
        if (!passes.profile({u, v, s}, trial)) {
            hi = std::min(hi, u);  // past a finite cost: omega too large
        } else {
            if (trial.slope > 0.0 && u <= hi) hi = u, at_hi = trial;
            if (trial.slope < 0.0 && u >= lo) lo = u, at_lo = trial;
            if (trial.cost < best.cost) best = {{u, v, s}, trial.cost, false}, at = trial;
        }
        if (!std::isfinite(best.cost)) {
            if (u <= U_LOWEST) break;
            u = 0.5 * (lo + u);
            continue;
        }
        const double from = best.x.u;
        if ((at.slope >= 0.0 && from <= U_LOWEST) || (at.slope <= 0.0 && from >= U_CEILING) || at.slope == 0.0) break;
        const double cubic = bracketed_minimum(lo, at_lo, hi, at_hi);
        u = std::isfinite(cubic) ? cubic : next_profile_point(at, from, lo, hi, lowest_tried);
        // a step the quadratic model gives less than PROFILE_GAIN changes no
        // ranking (a bisection, which the model does not back, goes on)
        const double step = u - from, gain = -(at.slope * step + 0.5 * at.curvature * step * step);
        if (std::fabs(step) < PROFILE_TOLERANCE || (at.curvature > 0.0 && gain >= 0.0 && gain < PROFILE_GAIN))
            break;
    }
    return best;
}

// The cost profiled over omega at every grid point; index 0 is P = 0, then
// row by row of persistence.
using Grid = std::array<BoxSearch, GRID_POINTS>;

// The constant variance that fits best (P = 0) sets the level the profiles
// start from (after a huge first return it lies far below s2); along a row,
// where omega moves little from share to share, the last share's omega does,
// but on the top two rows, where quiet stretches put a second mode in omega
// near the long-run variance, each starts there.
Grid profile_grid(Passes& passes) {
    Grid grid;
    grid[0] = profile_omega(passes, 0.0, 0.0, 0.0);
    const double level = std::isfinite(grid[0].cost) ? grid[0].x.u : 0.0;
    for (std::size_t i = 0; i < GRID_ROWS; ++i)
        for (std::size_t j = 0; j < GRID_COLUMNS; ++j) {
            const std::size_t index = 1 + i * GRID_COLUMNS + j;
            const BoxSearch& last = grid[index - 1];
            const bool along = j > 0 && i + 2 < GRID_ROWS && std::isfinite(last.cost);
            const double from = along ? last.x.u - std::log1p(-GRID_PERSISTENCES[i]) : level;
            grid[index] = profile_omega(passes, GRID_PERSISTENCES[i], GRID_SHARES[j], from);
        }
    return grid;
}

// Whether no neighbour on the grid is lower (P = 0 neighbours the first row),
// or, on the cap or a face, no neighbour along it: the marks of basins, those
// on the cap and the faces hidden behind a better interior.
bool grid_local_maximum(const Grid& grid, std::size_t index) {
    const double cost = grid[index].cost;
    if (!std::isfinite(cost)) return false;
    const auto best_among = [&](std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1) {
        for (std::size_t i = i0; i <= i1; ++i)
            for (std::size_t j = j0; j <= j1; ++j)
                if (grid[1 + i * GRID_COLUMNS + j].cost < cost) return false;
        return true;
    };
    if (index == 0) return best_among(0, 0, 0, GRID_COLUMNS - 1);
    const std::size_t row = (index - 1) / GRID_COLUMNS, column = (index - 1) % GRID_COLUMNS;
    const std::size_t up = row == 0 ? 0 : row - 1, down = std::min(row + 1, GRID_ROWS - 1);
    const std::size_t left = column == 0 ? 0 : column - 1, right = std::min(column + 1, GRID_COLUMNS - 1);
    if ((column == 0 || column == GRID_COLUMNS - 1) && best_among(up, down, column, column)) return true;
    if (row == GRID_ROWS - 1 && best_among(row, row, left, right)) return true;
    return (row > 0 || !(grid[0].cost < cost)) && best_among(up, down, left, right);
}

bool on_edge(const BoxPoint& x) noexcept {
    return x.u <= U_LOWEST + NEAR_LOWER[0] || x.v <= V_CAP + NEAR_LOWER[1] || x.v >= -NEAR_UPPER[1] ||
           x.s <= NEAR_LOWER[2] || x.r <= NEAR_UPPER[2];
}

// Off the faces and the cap.
bool grid_interior(std::size_t index) noexcept {
    const std::size_t row = (index - 1) / GRID_COLUMNS, column = (index - 1) % GRID_COLUMNS;
    return index > 0 && row + 1 < GRID_ROWS && column > 0 && column + 1 < GRID_COLUMNS;
}

std::size_t floor_sqrt(std::size_t n) noexcept {
    auto r = static_cast<std::size_t>(std::sqrt(static_cast<double>(n)));
    while (r * r > n) --r;
    while ((r + 1) * (r + 1) <= n) ++r;
    return r;
}

double logit(double q) noexcept { return std::log(q / (1.0 - q)); }

// The autocovariances of the centered squares (followed by LAGS - 1 zeros),
// each summed in order over t, eight lags at a time so that one read of the
// series feeds eight independent sums; the zeros add nothing.
constexpr std::size_t LAGS = 8;
void autocovariances(std::span<const double> padded, std::span<double> acov) {
    const std::size_t n = padded.size() - (LAGS - 1);
    for (std::size_t k = 0; k < acov.size(); k += LAGS) {
        double sum[LAGS] = {};
        for (std::size_t t = 0; t + k < n; ++t)
            for (std::size_t j = 0; j < LAGS; ++j) sum[j] += padded[t + k + j] * padded[t];
        for (std::size_t j = 0; j < LAGS && k + j < acov.size(); ++j)
            acov[k + j] = sum[j] / static_cast<double>(n - (k + j));
    }
}

// The Newton runs of one fit, sharing one budget of passes: the best point
// found, and the runs their own cap stopped before they converged, which go on
// with what the others leave.
class Runs {
public:
    explicit Runs(Passes& passes) noexcept : passes_(passes), end_(passes.count() + NEWTON_PASSES) {}

    [[nodiscard]] const BoxSearch& found() const noexcept { return found_; }
    [[nodiscard]] bool left() const noexcept { return passes_.count() < end_; }
    [[nodiscard]] std::size_t end() const noexcept { return end_; }

    // A run from x within RUN_PASSES passes; stopped short, it is kept.
    BoxSearch run(const BoxPoint& x) { return step(x); }

    // A run from x within `budget` passes of its own, beside the shared ones;
    // its end replaces the best point found where it is better by more than
    // rounding.
    void extra(const BoxPoint& x, std::size_t budget) {
        const BoxSearch* known = std::isfinite(found_.cost) ? &found_ : nullptr;
        const BoxSearch result = newton_search(passes_, SEARCH_BOX, x, budget, known);
        if (result.cost < found_.cost - OMEGA_RISE * std::max(1.0, std::fabs(found_.cost))) found_ = result;
    }

    // A grid point whose run cannot start (its derivatives leave the
    // doubles, as where omega at its lowest follows returns of 0) still is a
    // point the search met.
    void met(const BoxSearch& point) noexcept {
        if (point.cost < found_.cost) found_ = {point.x, point.cost, false};
    }

    // The stopped runs go on, the best first, each RUN_PASSES at a time,
    // until every one converged or the budget is spent: the best point found
    // is then a stationary point unless the budget ran out. A run that, at
    // the rate its cost fell over its last RUN_PASSES, would not reach the
    // best point found with what is left, or would gain less than CRAWL_GAIN
    // per return, is dropped: it crawls along a valley, and the passes serve
    // other starts better.
    void go_on() {
        while (left() && stopped_count_ > 0) {
            const double chunks = std::ceil(static_cast<double>(end_ - passes_.count()) / RUN_PASSES);
            std::size_t best = stopped_count_;
            for (std::size_t i = 0; i < stopped_count_; ++i) {
                const double ahead = stopped_[i].gained * chunks;  // at its rate
                if (stopped_[i].cost - found_.cost > ahead || ahead < CRAWL_GAIN) continue;
                if (best == stopped_count_ || stopped_[i].cost < stopped_[best].cost) best = i;
            }
            if (best == stopped_count_) return;
            const BoxPoint x = stopped_[best].x;
            stopped_[best] = stopped_[--stopped_count_];
            (void)step(x);
        }
    }

private:
    BoxSearch step(const BoxPoint& x) {
        const std::size_t budget = std::min(RUN_PASSES, end_ - std::min(end_, passes_.count()));
        const BoxSearch* known = std::isfinite(found_.cost) ? &found_ : nullptr;
        const BoxSearch result = newton_search(passes_, SEARCH_BOX, x, budget, known);
        if (result.cost < found_.cost || (result.cost == found_.cost && result.converged)) found_ = result;
        if (!result.converged && std::isfinite(result.cost)) keep(result);
        return result;
    }

    // Kept while there is room, else in place of a worse one; a run stopped
    // where another stopped is not kept twice.
    void keep(const BoxSearch& result) noexcept {
        for (std::size_t i = 0; i < stopped_count_; ++i)
            if (stopped_[i].x.u == result.x.u && stopped_[i].x.v == result.x.v && stopped_[i].x.r == result.x.r)
                return;
        if (stopped_count_ < stopped_.size()) {
            stopped_[stopped_count_++] = result;
            return;
        }
        std::size_t worst = 0;
        for (std::size_t i = 1; i < stopped_count_; ++i)
            if (stopped_[i].cost > stopped_[worst].cost) worst = i;
        if (result.cost < stopped_[worst].cost) stopped_[worst] = result;
    }

    Passes& passes_;
    std::size_t end_;
    BoxSearch found_{{}, INF, false};
    std::array<BoxSearch, 8> stopped_{};
    std::size_t stopped_count_ = 0;
};

// The grid's point indices, the lowest cost first.
std::array<std::size_t, GRID_POINTS> grid_order(const Grid& grid) {
    std::array<std::size_t, GRID_POINTS> order;
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return grid[a].cost < grid[b].cost; });
    return order;
}

// The best finite grid point on the face alpha = 0 (column 0), beta = 0 (the
// last column) or the cap (the last row); GRID_POINTS where none is finite.
std::size_t best_on_edge(const Grid& grid, std::size_t row0, std::size_t row1, std::size_t column0,
                         std::size_t column1) {
    std::size_t best = GRID_POINTS;
    for (std::size_t i = row0; i <= row1; ++i)
        for (std::size_t j = column0; j <= column1; ++j) {
            const std::size_t index = 1 + i * GRID_COLUMNS + j;
            if (std::isfinite(grid[index].cost) && (best == GRID_POINTS || grid[index].cost < grid[best].cost))
                best = index;
        }
    return best;
}

// The variance decaying from the mean square at its best rate: with heavy
// tails the mean square lies far above most squares, and the likelihood's
// maximum may lie where omega -> 0 on the face alpha = 0 with 1 - P near a
// few / n, between the grid's rows. Newton in lambda = -ln beta from 1 / n,
// kept inside the bracket the slopes leave (bisected where it would leave
// it), within DECAY_PASSES passes; lambda from -ln P_MAX to ln 2.
BoxSearch best_decay(Passes& passes) {
    double lo = -std::log(P_MAX), hi = std::log(2.0);
    double lambda = std::clamp(1.0 / static_cast<double>(passes.size()), lo, hi);
    BoxSearch best{{U_LOWEST, 0.0, 0.0}, INF, false};
    ProfileEvaluation at{};
    for (std::size_t k = 0; k < DECAY_PASSES; ++k) {
        if (!passes.decay(lambda, at)) {
            hi = lambda;
        } else {
            if (at.cost < best.cost) best = {{U_LOWEST, std::log(-std::expm1(-lambda)), 0.0}, at.cost, false};
            (at.slope > 0.0 ? hi : lo) = lambda;
            if (at.slope == 0.0) break;
        }
        const double newton = std::isfinite(at.cost) && at.curvature > 0.0 ? lambda - at.slope / at.curvature : NAN;
        const double next = newton > lo && newton < hi ? newton : 0.5 * (lo + hi);
        if (std::fabs(next - lambda) <= 1e-3 * lambda) break;
        lambda = next;
    }
    return best;
}

// Runs from the best grid point, the moment-based starts, the best points on
// both faces and on the cap, the decaying variance where it comes near the
// best point found, and further local maxima of the grid; then, where
// the best point lies on an edge, from the best interior grid points, and the
// runs stopped short go on. A moment-based start that cannot run leaves its
// error in start_errors.
void search_from_grid_and_starts(Runs& runs, const Grid& grid, const BoxSearch& decay,
                                 const detail::GarchStarts& starts, double s2,
                                 std::optional<CoreError> (&start_errors)[2]) {
    const std::array<std::size_t, GRID_POINTS> order = grid_order(grid);
    std::array<bool, GRID_POINTS> searched{};
    const auto run_grid = [&](std::size_t index) {
        if (index >= GRID_POINTS || searched[index] || !std::isfinite(grid[index].cost)) return;
        searched[index] = true;
        if (!std::isfinite(runs.run(grid[index].x).cost)) runs.met(grid[index]);
    };
    run_grid(order[0]);
    const detail::GarchStart* moment_starts[2] = {&starts.first, &starts.second};
    for (std::size_t i = 0; i < 2; ++i) {
        try {
            (void)detail::garch_start_parameters(*moment_starts[i], s2, starts.persistence_floor);
            const detail::GarchStart& start = *moment_starts[i];
            const double p = start.alpha + start.beta;  // below the cap, above 0
            if (!std::isfinite(
                    runs.run({std::log(std::max(start.omega / s2, OMEGA_LOWEST)), std::log1p(-p), start.alpha / p})
                        .cost))
                ORV_FAIL("GARCH optimizer did not converge: {}", EndCriteriaType::MaxIterations);
        } catch (const CoreError& e) {
            start_errors[i] = e;
        }
    }
    // the faces and the cap hold maxima that a better interior grid point hides
    run_grid(best_on_edge(grid, 0, GRID_ROWS - 1, 0, 0));
    run_grid(best_on_edge(grid, 0, GRID_ROWS - 1, GRID_COLUMNS - 1, GRID_COLUMNS - 1));
    run_grid(best_on_edge(grid, GRID_ROWS - 1, GRID_ROWS - 1, 0, GRID_COLUMNS - 1));
    if (decay.cost < runs.found().cost + GRID_MARGIN) (void)runs.run(decay.x);
    for (std::size_t i = 1, more = 0; i < order.size() && more < GRID_RUNS; ++i) {
        const BoxSearch& point = grid[order[i]];
        if (!(point.cost < runs.found().cost + GRID_MARGIN)) break;
        if (searched[order[i]] || !grid_local_maximum(grid, order[i]) || same_basin(point.x, runs.found().x)) continue;
        run_grid(order[i]);
        ++more;
    }
    runs.go_on();
    // Near independent returns the likelihood has shallow interior modes
    // that a better face hides.
    for (std::size_t i = 1; i < order.size() && runs.left() && on_edge(runs.found().x); ++i) {
        if (!grid_interior(order[i])) continue;
        run_grid(order[i]);
        runs.go_on();
    }
    // A quiet mode with a small alpha can lie between the grid's rows on the
    // ridge where the long-run variance is s2, its basin too narrow for the
    // runs from the rows around it, and a face a few 1e-6 per return lower.
    if (!on_edge(runs.found().x)) return;
    for (const double p : RIDGE_PERSISTENCES) {
        const double v = std::log1p(-p);
        runs.extra({v, v, RIDGE_SHARE}, RIDGE_PASSES);
    }
}

// The best point found, held to the first-order conditions: where they fail
// a run goes on from it (from P = 0 into the face along which the cost
// falls faster), until they hold, a run gains nothing or `end` passes.
BoxSearch settle(Passes& passes, const Bounds& box, BoxSearch found, std::size_t end) {
    BoxEvaluation at{};
    while (passes.count() < end && passes.evaluate(found.x, at)) {
        if (stationary(box, found.x, at)) return {found.x, found.cost, true};
        BoxPoint x = found.x;
        if (x.v >= 0.0) x = BoxPoint(x.u, x.v, at.natural[1] < at.natural[2] ? 1.0 : 0.0);
        const BoxSearch next =
            newton_search(passes, box, x, end - std::min(end, passes.count()), nullptr, false, box.lower[0] < U_LOWEST);
        if (!(next.cost < found.cost)) break;
        found = next;
    }
    return {found.x, found.cost, false};
}

// Along beta = 0, omega -> 0, h_t = omega + alpha r_{t-1}^2: a return of 0
// after a return of 0 adds (ln omega) / 2n to the cost, one that is not 0
// adds r_t^2 / (2n omega). Where every return after a 0 is 0, and there is
// one (the series ends in zeros), the cost falls there without bound; the
// point with omega at OMEGA_DEEPEST and the alpha that suits the other
// returns best (the mean of r_t^2 / r_{t-1}^2 after a return not 0) shows
// how far it has fallen within the doubles, or none. (After a return far
// smaller than the next, the fall may pass every point found only past the
// doubles.)
std::optional<BoxPoint> falling_after_zeros(std::span<const double> squares) noexcept {
    bool zero_after_zero = false;
    double ratios = 0.0;
    std::size_t count = 0;
    for (std::size_t t = 1; t < squares.size(); ++t) {
        if (squares[t - 1] != 0.0) {
            ratios += squares[t] / squares[t - 1];
            ++count;
        } else if (squares[t] != 0.0) {
            return std::nullopt;
        } else {
            zero_after_zero = true;
        }
    }
    if (!zero_after_zero) return std::nullopt;
    const double alpha = count > 0 ? std::min(ratios / static_cast<double>(count), P_MAX) : P_MAX;
    if (!(alpha > 0.0)) return std::nullopt;
    return BoxPoint{U_DEEPEST, std::log1p(-alpha), 1.0, 0.0};
}

// Whether the cost at a lies above the cost b by more than rounding.
bool above(double a, double b) noexcept { return a > b + OMEGA_RISE * std::max(1.0, std::fabs(b)); }

// The cost along ln omega from x down towards OMEGA_DEEPEST, alpha and beta
// held, in steps of DEEP_SCAN_STEP, until it no longer moves but for
// rounding (the plateau where omega no longer counts beside any variance)
// or DEEP_SCAN_PASSES passes: where the scale grows, this profile has
// minima far below the search's lowest omega, often several, which a run
// down from x passes over. The lowest point met.
BoxSearch deep_scan(Passes& passes, const BoxPoint& x, std::size_t end) {
    BoxSearch best{x, INF, false};
    double last = INF;
    for (std::size_t k = 1; k <= DEEP_SCAN_PASSES && passes.count() < end; ++k) {
        const BoxPoint point{std::max(x.u - DEEP_SCAN_STEP * static_cast<double>(k), U_DEEPEST), x.v, x.s, x.r};
        const double cost = passes.cost(point);
        if (cost < best.cost) best = {point, cost, false};
        if (point.u <= U_DEEPEST || !(above(last, cost) || above(cost, last))) break;
        last = cost;
    }
    return best;
}

// Whether the first-order conditions hold at x (one pass).
bool holds_at(Passes& passes, const Bounds& box, const BoxPoint& x) {
    BoxEvaluation at{};
    return passes.evaluate(x, at) && first_order_holds(box, x, at);
}

// A point on the search's lowest omega where the likelihood may still rise
// below it: a run goes on from the point itself with omega down to
// OMEGA_DEEPEST, its trust region widening as its steps hold, so that it
// crosses the 600 units of ln omega in a few steps (and may pass over the
// maxima along omega to the plateau below them), and one from the lowest
// point of a scan along ln omega. The better, held to its first-order
// conditions; where they fail there (its Hessian may leave the doubles on a
// face), the other where they hold.
BoxSearch deeper(Passes& passes, const BoxSearch& found, std::size_t end) {
    const auto left = [&] { return end - std::min(end, passes.count()); };
    const auto wide_budget = [&] { return std::min(WIDE_RUN_PASSES, left()); };
    const BoxSearch wide = newton_search(passes, DEEP_BOX, found.x, wide_budget(), nullptr, true);
    const BoxSearch held = newton_search(passes, DEEP_BOX, found.x, wide_budget(), nullptr, true, true);
    BoxSearch best = held.cost < wide.cost ? held : wide;
    BoxSearch other = held.cost < wide.cost ? wide : held;
    if (!(best.cost < found.cost)) best = found, other = {found.x, INF, false};
    const BoxPoint top{found.x.u, best.x.v, best.x.s, best.x.r};
    const BoxSearch scanned = deep_scan(passes, top, end - std::min(end, DEEP_RUN_PASSES));
    if (scanned.x.u > U_DEEPEST + NEAR_LOWER[0] && scanned.cost < best.cost) {
        const BoxSearch run = newton_search(passes, DEEP_BOX, scanned.x, left() / 2, nullptr, false, true);
        other = best;
        best = run.cost < scanned.cost ? run : scanned;
    }
    best = settle(passes, DEEP_BOX, best, end);
    if (!best.converged && std::isfinite(other.cost) && passes.count() + 2 <= end &&
        !holds_at(passes, DEEP_BOX, best.x) && holds_at(passes, DEEP_BOX, other.x))
        return {other.x, other.cost, true};
    return best;
}

// The best point on or above the floor, from the found point's alpha and
// beta with omega on the floor, within `end` passes.
BoxSearch best_on_the_floor(Passes& passes, const BoxSearch& found, std::size_t end) {
    const BoxPoint floor{U_FLOOR, found.x.v, found.x.s, found.x.r};
    const BoxSearch on_floor = newton_search(passes, FLOOR_BOX, floor, end - std::min(end, passes.count()), nullptr);
    return std::isfinite(on_floor.cost) ? on_floor : BoxSearch{floor, passes.cost(floor), false};
}

// The fitted point where the best point found lies below the floor, or none
// (no maximum): a maximum along omega (the likelihood at OMEGA_DEEPEST lies
// lower by more than rounding) is returned. Else the likelihood still rises
// as omega -> 0, or has settled (it moves by less than rounding further
// down): the best point on the floor stands for its supremum if it lies
// within OMEGA_LIMIT_GAIN of the highest found and rises by less a
// thousandfold lower; else no point is its maximum.
std::optional<BoxSearch> below_the_floor(Passes& passes, const BoxSearch& found, std::size_t end) {
    const double lowest = passes.cost({U_DEEPEST, found.x.v, found.x.s, found.x.r});
    if (found.x.u > U_DEEPEST + NEAR_LOWER[0] && above(lowest, found.cost)) return found;
    const double highest = std::min(found.cost, lowest);
    const BoxSearch floor = best_on_the_floor(passes, found, end);
    if (floor.x.u > U_FLOOR) return floor;
    const BoxPoint lower{floor.x.u + std::log(1e-3), floor.x.v, floor.x.s, floor.x.r};
    if (!(highest < floor.cost - OMEGA_LIMIT_GAIN) && !(passes.cost(lower) < floor.cost - OMEGA_LIMIT_GAIN))
        return floor;
    return std::nullopt;
}

}  // namespace garch_detail

Garch11 Garch11::make(double alpha, double beta, double long_run_variance) {
    using garch_detail::finite_nonnegative;
    ORV_REQUIRE(finite_nonnegative(alpha), "GARCH alpha must be finite and nonnegative");
    ORV_REQUIRE(finite_nonnegative(beta), "GARCH beta must be finite and nonnegative");
    ORV_REQUIRE(finite_nonnegative(long_run_variance), "GARCH long-run variance must be finite and nonnegative");
    ORV_REQUIRE(alpha + beta < 1.0, "GARCH alpha plus beta must be below one");
    const double omega = ((1.0 - alpha) - beta) * long_run_variance;
    ORV_REQUIRE(std::isfinite(omega), "nonfinite GARCH intercept");
    return Garch11(alpha, beta, omega);
}

double Garch11::forecast(double last_return, double current_variance) const {
    ORV_REQUIRE(std::isfinite(last_return), "nonfinite GARCH return");
    ORV_REQUIRE(garch_detail::finite_nonnegative(current_variance),
                "GARCH current variance must be finite and nonnegative");
    const double r2 = last_return * last_return;
    ORV_REQUIRE(std::isfinite(r2), "GARCH return square overflow");
    const double h = (omega_ + r2 * alpha_) + current_variance * beta_;
    ORV_REQUIRE(std::isfinite(h), "GARCH variance update overflow");
    return h;
}

Garch11Result Garch11::filter(std::span<const double> returns) const {
    const std::size_t n = returns.size();
    ORV_REQUIRE(n > 0, "GARCH returns must not be empty");
    for (std::size_t i = 0; i < n; ++i) {
        ORV_REQUIRE(std::isfinite(returns[i]), "nonfinite GARCH return at index {}", i);
        ORV_REQUIRE(std::isfinite(returns[i] * returns[i]), "GARCH return square overflow at index {}", i);
    }
    Garch11Result out{ChartSeries::zeroed(n, 1), 0.0};
    double h = returns[0] * returns[0];
    for (std::size_t t = 1; t < n; ++t) {
        h = forecast(returns[t - 1], h);
        out.conditional_volatility.values[t] = std::sqrt(h);
    }
    out.next_variance = forecast(returns[n - 1], h);
    return out;
}

Array GarchFitCost::values(const Array& x) const { return Array{value(x)}; }

Real GarchFitCost::value(const Array& x) const {
    poll_interrupt();
    return garch_detail::negative_log_likelihood(squares_, garch_detail::map_parameters(x, mean_, persistence_floor_),
                                                 mean_);
}

namespace detail {

GarchSample garch_fit_sample(std::span<const double> returns) {
    const std::size_t n = returns.size();
    ORV_REQUIRE(n >= 4, "Data series is too short to fit GARCH model");
    ORV_REQUIRE(n <= Garch11::MAX_FIT_RETURNS, "GARCH fit supports at most {} returns", Garch11::MAX_FIT_RETURNS);
    GarchSample sample{std::vector<double>(n), 0.0, 0};
    double sum = 0.0;
    double largest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        ORV_REQUIRE(std::isfinite(returns[i]), "nonfinite GARCH return at index {}", i);
        sample.squares[i] = returns[i] * returns[i];
        sum += sample.squares[i];
        largest = std::max(largest, std::fabs(returns[i]));
    }
    sample.mean = sum / static_cast<double>(n);
    ORV_REQUIRE(largest > 0.0, "Data series is constant or has nonfinite variance");
    if (!(sample.mean >= garch_detail::SAFE_MEAN_SQUARE_LOW && sample.mean <= garch_detail::SAFE_MEAN_SQUARE_HIGH)) {
        // Far from 1 the squares' squares (the autocovariances) underflow or
        // overflow, and the mean itself or a square may: the fit runs on the
        // returns times a power of two that brings the largest to [1, 2),
        // exactly scaled, and its variances are scaled back at the end.
        sample.exponent = -std::ilogb(largest);
        sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double y = std::ldexp(returns[i], sample.exponent);
            sample.squares[i] = y * y;
            sum += sample.squares[i];
        }
        sample.mean = sum / static_cast<double>(n);
    }
    ORV_REQUIRE(garch_detail::positive_finite(sample.mean), "Data series is constant or has nonfinite variance");
    return sample;
}

GarchStarts garch_starts(std::span<const double> squares, double mean) {
    using garch_detail::PERSISTENCE_CAP;
    const std::size_t n = squares.size();
    const std::size_t max_lag = garch_detail::floor_sqrt(n);

    std::vector<double> centered(n + garch_detail::LAGS - 1, 0.0);
    for (std::size_t t = 0; t < n; ++t) centered[t] = squares[t] - mean;
    std::vector<double> acov(max_lag + 1);
    garch_detail::autocovariances(centered, acov);
    bool finite = true;
    for (const double a : acov) finite = finite && std::isfinite(a);
    // Squares equal to rounding (|r| constant, in any units) leave a spread
    // that is rounding alone: relative to their mean, far below any data.
    ORV_REQUIRE(finite && acov[0] > (garch_detail::CONSTANT_SPREAD * mean) * (garch_detail::CONSTANT_SPREAD * mean),
                "Data series is constant or has nonfinite autocovariance");

    const double m4 = mean * mean + acov[0];
    ORV_REQUIRE(garch_detail::positive_finite(m4), "nonfinite GARCH fourth moment");
    const double u = mean * mean / m4;  // the inverse kurtosis
    const double rho = acov[1] / m4;
    ORV_REQUIRE(std::isfinite(u) && std::isfinite(rho), "nonfinite GARCH ACF ratios");

    const double persistence_floor =
        u <= 0.3333333233333333 ? std::sqrt((1.0 - 3.0 * u) / (3.0 - 3.0 * u)) + 1e-8 : 1e-8;
    ORV_REQUIRE(std::isfinite(persistence_floor) && persistence_floor < PERSISTENCE_CAP,
                "GARCH ACF cannot produce a stationary start");

    const double p1 = persistence_floor + (PERSISTENCE_CAP - persistence_floor) * 0.5;

    double ratio_sum = 0.0;
    std::size_t ratio_count = 0;
    for (std::size_t j = 2; j <= max_lag; ++j) {
        if (acov[j] > 0.0 && acov[j - 1] > acov[j]) {
            ratio_sum += acov[j] / acov[j - 1];
            ++ratio_count;
        }
    }
    // The lower bound wins should the floor lie above the cap.
    const double p2 =
        ratio_count > 0
            ? std::max(persistence_floor,
                       std::min(ratio_sum / static_cast<double>(ratio_count), garch_detail::SECOND_START_CAP))
            : persistence_floor + 1e-8;

    const auto triple = [&](double p) {
        const double beta = std::clamp((1.0 - u) * p - rho, 0.0, p);
        return GarchStart{p - beta, beta, mean * (1.0 - p)};
    };
    return {persistence_floor, triple(p1), triple(p2)};
}

Array garch_start_parameters(const GarchStart& start, double mean, double persistence_floor) {
    using garch_detail::PERSISTENCE_CAP;
    const double x0 = std::log(start.omega / mean);
    const double persistence = start.alpha + start.beta;
    const double q =
        std::clamp((persistence - persistence_floor) / (PERSISTENCE_CAP - persistence_floor), 1e-8, PERSISTENCE_CAP);
    const double share =
        std::clamp(persistence == 0.0 ? 0.5 : start.alpha / persistence, 1e-8, PERSISTENCE_CAP);
    const double x1 = garch_detail::logit(q);
    const double x2 = garch_detail::logit(share);
    ORV_REQUIRE(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(x2), "nonfinite GARCH starting transform");
    return Array{x0, x1, x2};
}

Garch11FitResult garch_fitted_result(std::span<const double> squares, double mean, const GarchParameters& p) {
    const double sum = garch_detail::negative_log_likelihood(squares, p, mean);
    ORV_REQUIRE(std::isfinite(sum), "nonfinite GARCH fitted likelihood or forecast");
    ORV_REQUIRE(p.omega > 0.0 && p.alpha >= 0.0 && p.beta >= 0.0 && p.alpha + p.beta < garch_detail::PERSISTENCE_CAP,
                "GARCH fitted parameters violate the stationary constraint");

    const Garch11 model = Garch11::make(p.alpha, p.beta, p.omega / ((1.0 - p.alpha) - p.beta));
    // The forecast path starts from the first squared return, as the filter
    // does, not from the h_0 = s2 start of the cost.
    double h = squares[0];
    for (const double r2 : squares) h = model.beta() * h + (model.omega() + model.alpha() * r2);
    ORV_REQUIRE(std::isfinite(h), "nonfinite GARCH fitted variance forecast");
    return {p.alpha, p.beta, p.omega, -sum, h};
}

Garch11FitResult garch_fit(std::span<const double> returns, std::size_t* passes_used) {
    namespace g = garch_detail;
    const GarchSample sample = garch_fit_sample(returns);
    const std::span<const double> squares = sample.squares;
    const double s2 = sample.mean;
    const GarchStarts starts = garch_starts(squares, s2);
    g::Passes passes(squares, s2);

    // 1. the grid, omega profiled at each point
    const g::Grid grid = g::profile_grid(passes);

    // 2. the decaying variance, then Newton runs sharing one budget
    const g::BoxSearch decay = g::best_decay(passes);
    g::Runs runs(passes);
    std::optional<CoreError> start_errors[2];
    g::search_from_grid_and_starts(runs, grid, decay, starts, s2, start_errors);
    if (!std::isfinite(runs.found().cost))
        ORV_FAIL("GARCH fitting did not converge from either ACF start: {}; {}",
                 start_errors[0] ? start_errors[0]->what() : "no finite likelihood",
                 start_errors[1] ? start_errors[1]->what() : "no finite likelihood");

    // 3. the best point held to the first-order conditions; below the floor,
    // either a maximum or, where the likelihood still rises as omega -> 0,
    // the best point on the floor
    const std::size_t end = passes.count() + g::FINAL_PASSES + (runs.left() ? runs.end() - passes.count() : 0);
    g::BoxSearch found = g::settle(passes, g::SEARCH_BOX, runs.found(), end - g::FLOOR_PASSES);
    if (found.x.u <= g::U_LOWEST + g::NEAR_LOWER[0]) found = g::deeper(passes, found, end - g::FLOOR_PASSES);
    // 4. below the floor, a maximum, the floor standing for the supremum as
    // omega -> 0, no maximum, or where the likelihood settles
    const std::optional<g::BoxPoint> zeros = g::falling_after_zeros(squares);
    bool rising = zeros && passes.cost(*zeros) < found.cost - g::OMEGA_LIMIT_GAIN;
    if (!rising && found.x.u < g::U_FLOOR) {
        const std::optional<g::BoxSearch> point = g::below_the_floor(passes, found, end);
        rising = !point;
        if (point) found = *point;
    }
    // the point returned is held to its first-order conditions, below the
    // search's lowest omega too; where the bound left none for that, none
    // is returned
    bool reached = rising;
    if (!rising) {
        g::BoxEvaluation at{};
        const g::Bounds& box = found.x.u == g::U_FLOOR ? g::FLOOR_BOX : g::DEEP_BOX;
        reached = passes.evaluate(found.x, at) && g::first_order_holds(box, found.x, at);
    }
    if (passes_used) *passes_used = passes.count() + (rising || !reached ? 0 : 2);  // and the result's own two
    ORV_REQUIRE(!rising, "GARCH likelihood has no maximum: it still rises as omega falls below 1e-12 of the mean square");
    ORV_REQUIRE(reached, "GARCH fit did not reach a stationary point within its bound of {} passes over the returns",
                detail::GARCH_MAX_PASSES);
    const GarchParameters relative = g::box_parameters(found.x);
    const GarchParameters fitted{s2 * relative.omega, relative.alpha, relative.beta};
    // omega, which a maximum far below the floor puts far below s2, a normal
    // double in the returns' units (variances scale by 2^(-2 exponent))
    ORV_REQUIRE(std::ldexp(fitted.omega, -2 * sample.exponent) >= std::numeric_limits<double>::min(),
                "GARCH fitted intercept or forecast {} in the returns' units", "underflows");
    Garch11FitResult best = garch_fitted_result(squares, s2, fitted);
    if (sample.exponent == 0) return best;
    best.omega = std::ldexp(best.omega, -2 * sample.exponent);
    best.next_variance = std::ldexp(best.next_variance, -2 * sample.exponent);
    best.log_likelihood += static_cast<double>(sample.exponent) * std::log(2.0);
    ORV_REQUIRE(std::isnormal(best.omega) && std::isfinite(best.next_variance),
                "GARCH fitted intercept or forecast {} in the returns' units",
                sample.exponent > 0 ? "underflows" : "overflows");
    return best;
}

}  // namespace detail

Garch11FitResult Garch11::fit(std::span<const double> returns) { return detail::garch_fit(returns, nullptr); }

}  // namespace orvane::chart
