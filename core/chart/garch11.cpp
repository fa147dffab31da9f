#include "core/chart/garch11.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/math/optimization/constraint.hpp"
#include "core/math/optimization/end_criteria.hpp"
#include "core/math/optimization/problem.hpp"
#include "core/math/optimization/simplex.hpp"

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

// The cost sum for the mapped parameters, or +infinity when a variance or
// the sum leaves the positive finite range. One pass, no allocation. The
// first variance is the sample's second moment s2 (a backcast): started at
// the small intercept, the first square would weigh far beyond any other and
// pull the fit away from the data.
double negative_log_likelihood(std::span<const double> squares, const Parameters& p, double s2) noexcept {
    const double two_n = 2.0 * static_cast<double>(squares.size());
    if (!positive_finite(p.omega)) return INF;
    double h = s2;
    double sum = 0.0;
    for (const double r2 : squares) {
        if (!positive_finite(h)) return INF;
        sum += (std::log(h) + r2 / h) / two_n;
        if (!std::isfinite(sum)) return INF;
        h = (p.omega + p.alpha * r2) + p.beta * h;
    }
    if (!positive_finite(h)) return INF;
    return sum;
}

// A gain in likelihood per return below this is rounding or the simplex's
// own noise: a polished point must beat the simplex fit by more to replace it
// (so a fit already at its maximum keeps its digits), and a run out of
// iterations that a fresh simplex cannot improve by more has stalled, not
// failed.
constexpr double IMPROVEMENT = 1e-9;
// The iterations of that fresh simplex.
constexpr std::size_t STALL_CHECK_ITERATIONS = 1000;

// ---- bounded Newton search over the closed stationary range ----
//
// The simplex works on a transform whose edges are flat, so it stalls short
// of maxima on the faces alpha = 0 and beta = 0, at the persistence cap and
// where omega vanishes, and from two starts it may settle in a lower mode.
// A projected Newton method (Bertsekas 1982) over the box
//   w = omega / s2 in [OMEGA_FLOOR, OMEGA_CEILING], P = alpha + beta in
//   [0, P_MAX], share s = alpha / P in [0, 1]
// reaches a maximum on the faces as well as inside, with the exact gradient
// and Hessian of the cost from one recursion pass.

// Below this fraction of the mean square omega no longer moves the
// likelihood by a meaningful amount wherever it has a maximum; where the
// likelihood still rises below it, its supremum needs omega -> 0.
constexpr double OMEGA_FLOOR = 1e-12;
// The likelihood settles fast as omega falls: a point on the floor whose
// likelihood rises by less than this per return a thousandfold lower is
// within 1e-7 of the supremum and stands for it; one that rises by more is
// refused.
constexpr double OMEGA_LIMIT_GAIN = 5e-8;
constexpr double OMEGA_CEILING = 1e3;
// The largest persistence whose alpha + beta stays below the cap.
constexpr double P_MAX = PERSISTENCE_CAP - 0x1p-52;
constexpr std::size_t NEWTON_ITERATIONS = 200;
constexpr std::size_t LINE_SEARCH_STEPS = 40;
// A Newton step predicted to gain less than this (relative to the cost) is
// rounding.
constexpr double NEWTON_GAIN = 1e-13;

struct BoxPoint {
    double w, p, s;
};

Parameters box_parameters(const BoxPoint& x, double s2) noexcept {
    const double alpha = x.p * x.s;
    return {s2 * x.w, alpha, x.p - alpha};
}

// Points on the faces and at the omega floor where maxima out of the
// simplex's reach lie: ARCH(1) points (beta = 0), slow drifts of the variance
// (alpha = 0) and suprema as omega -> 0; a lower-persistence mode; the
// persistence cap with alpha = 0, where the variance stays at its start or
// grows slowly (the constant variance of independent returns among them).
constexpr BoxPoint PROBES[] = {
    {0.7, 0.3, 1.0},          {OMEGA_FLOOR, 0.99, 0.0},   {OMEGA_FLOOR, 0.999, 0.0}, {OMEGA_FLOOR, 0.9999, 0.0},
    {0.05, 0.95, 0.05},       {OMEGA_FLOOR, 0.98, 0.02},  {OMEGA_FLOOR, 0.995, 0.01}, {OMEGA_FLOOR, P_MAX, 0.0},
    {1e-3, P_MAX, 0.0},       {1e-2, P_MAX, 0.0},         {1.0, 0.0, 0.0},
};
// More, where the best point found lies on an edge or has a low
// persistence, the marks of a search that settled short: a grid over the
// persistence and the alpha share, omega near and well below its level.
constexpr BoxPoint MORE_PROBES[] = {
    {0.9, 0.1, 1.0},     {0.4, 0.6, 1.0},     {0.005, 0.99, 0.0},  {0.02, 0.99, 0.0},   {0.5, 0.5, 0.5},
    {0.1, 0.9, 0.1},     {0.01, 0.9, 0.1},    {0.1, 0.9, 0.03},    {0.01, 0.9, 0.03},   {0.03, 0.97, 0.1},
    {0.003, 0.97, 0.1},  {0.03, 0.97, 0.03},  {0.003, 0.97, 0.03}, {0.03, 0.97, 0.01},  {0.003, 0.97, 0.01},
    {0.01, 0.99, 0.03},  {0.001, 0.99, 0.03}, {0.01, 0.99, 0.01},  {0.001, 0.99, 0.01}, {0.002, 0.998, 0.005},
};
// Ordinary points inside the range (persistence 0.9 to 0.997, alpha 0.003
// to 0.1, omega at its long-run level) searched from when a fit settled on an
// edge.
constexpr BoxPoint INTERIOR_STARTS[] = {
    {0.05, 0.95, 0.05 / 0.95}, {0.10, 0.90, 0.05 / 0.90}, {0.02, 0.98, 0.05 / 0.98},
    {0.10, 0.90, 0.10 / 0.90}, {0.05, 0.95, 0.10 / 0.95}, {0.02, 0.98, 0.10 / 0.98},
    {0.01, 0.99, 0.01 / 0.99}, {0.003, 0.997, 0.003 / 0.997}, {0.03, 0.97, 0.003 / 0.97},
};
// The alpha shares probed at the persistence and omega of a fit that
// settled short.
constexpr double SHARES[] = {0.0, 0.03, 0.1, 0.3, 0.6, 0.9, 1.0};
// A probe this close in cost per return to the best point found is searched
// from; at most this many are.
constexpr double PROBE_MARGIN = 0.02;
constexpr std::size_t PROBE_RUNS = 5;

BoxPoint to_box(const Parameters& q, double s2) noexcept {
    const double p = q.alpha + q.beta;
    return {std::clamp(q.omega / s2, OMEGA_FLOOR, OMEGA_CEILING), std::clamp(p, 0.0, P_MAX),
            p > 0.0 ? std::clamp(q.alpha / p, 0.0, 1.0) : 0.5};
}

// The cost at a point of the box with its gradient and Hessian there, and
// the expected (Fisher) Hessian, positive semidefinite, for where the exact
// one is not positive definite.
struct BoxEvaluation {
    double cost;
    double g[3];
    double h[3][3];
    double fisher[3][3];
};

// One pass over the squares: the cost exactly as negative_log_likelihood
// sums it, and its derivatives with respect to (omega, alpha, beta). From
// h_{t+1} = (omega + alpha r_t^2) + beta h_t and h_0 = s2, dh/d(omega, alpha,
// beta) follows 1 + beta d, r^2 + beta d, h + beta d, and only the beta rows
// of the second derivatives are nonzero. The term l = ln h + r^2/h has
// dl = (1 - r^2/h)/h dh and d2l = (1 - r^2/h)/h d2h + (2 r^2/h - 1)/h^2 dh dh'.
// False where the cost is +infinity.
bool natural_evaluation(std::span<const double> squares, const Parameters& q, double s2, double& cost, double g[3],
                        double hess[3][3], double fisher[3][3]) {
    poll_interrupt();
    const double two_n = 2.0 * static_cast<double>(squares.size());
    if (!positive_finite(q.omega)) return false;
    double sum = 0.0;
    double gw = 0, ga = 0, gb = 0;
    double hww = 0, hwa = 0, hwb = 0, haa = 0, hab = 0, hbb = 0;
    double fww = 0, fwa = 0, fwb = 0, faa = 0, fab = 0, fbb = 0;
    double h = s2;
    double dw = 0, da = 0, db = 0;     // dh/d(omega, alpha, beta)
    double swb = 0, sab = 0, sbb = 0;  // d2h/d(omega beta), d2h/d(alpha beta), d2h/d(beta beta)
    for (const double r2 : squares) {
        if (!positive_finite(h)) return false;
        const double ratio = r2 / h;
        sum += (std::log(h) + ratio) / two_n;
        const double inv = 1.0 / h;
        const double a = (1.0 - ratio) * inv;
        const double inv2 = inv * inv;
        const double b = (2.0 * ratio - 1.0) * inv2;
        gw += a * dw;
        ga += a * da;
        gb += a * db;
        const double ww = dw * dw, wa = dw * da, wb = dw * db, aa = da * da, ab = da * db, bb = db * db;
        hww += b * ww;
        hwa += b * wa;
        hwb += b * wb + a * swb;
        haa += b * aa;
        hab += b * ab + a * sab;
        hbb += b * bb + a * sbb;
        fww += inv2 * ww;
        fwa += inv2 * wa;
        fwb += inv2 * wb;
        faa += inv2 * aa;
        fab += inv2 * ab;
        fbb += inv2 * bb;
        swb = dw + q.beta * swb;
        sab = da + q.beta * sab;
        sbb = 2.0 * db + q.beta * sbb;
        dw = 1.0 + q.beta * dw;
        da = r2 + q.beta * da;
        db = h + q.beta * db;
        h = (q.omega + q.alpha * r2) + q.beta * h;
    }
    if (!positive_finite(h) || !std::isfinite(sum)) return false;
    cost = sum;
    g[0] = gw / two_n, g[1] = ga / two_n, g[2] = gb / two_n;
    const double hv[6] = {hww, hwa, hwb, haa, hab, hbb}, fv[6] = {fww, fwa, fwb, faa, fab, fbb};
    constexpr int INDEX[3][3] = {{0, 1, 2}, {1, 3, 4}, {2, 4, 5}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            hess[i][j] = hv[INDEX[i][j]] / two_n;
            fisher[i][j] = fv[INDEX[i][j]] / two_n;
        }
    return true;
}

// The chain rule to (w, P, s): omega = s2 w, alpha = P s, beta = P - P s.
bool box_evaluation(std::span<const double> squares, const BoxPoint& x, double s2, BoxEvaluation& out) {
    double g[3], hn[3][3], fn[3][3];
    if (!natural_evaluation(squares, box_parameters(x, s2), s2, out.cost, g, hn, fn)) return false;
    // jac[k][i] = d(omega, alpha, beta)_k / d(w, P, s)_i
    const double jac[3][3] = {{s2, 0.0, 0.0}, {0.0, x.s, x.p}, {0.0, 1.0 - x.s, -x.p}};
    for (int i = 0; i < 3; ++i) {
        out.g[i] = 0.0;
        for (int k = 0; k < 3; ++k) out.g[i] += jac[k][i] * g[k];
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double hij = 0.0, fij = 0.0;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) {
                    hij += jac[k][i] * hn[k][l] * jac[l][j];
                    fij += jac[k][i] * fn[k][l] * jac[l][j];
                }
            out.h[i][j] = hij;
            out.fisher[i][j] = fij;
        }
    // the map's own second derivatives: d2 alpha/dP ds = 1, d2 beta/dP ds = -1
    out.h[1][2] += g[1] - g[2];
    out.h[2][1] += g[1] - g[2];
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(out.g[i])) return false;
        for (int j = 0; j < 3; ++j)
            if (!std::isfinite(out.h[i][j]) || !std::isfinite(out.fisher[i][j])) return false;
    }
    return true;
}

// Solves m d = -g over the free coordinates by Cholesky, d = 0 elsewhere;
// false unless m is positive definite there.
bool newton_direction(const double m[3][3], const double g[3], const bool free[3], double d[3]) {
    int index[3];
    int k = 0;
    for (int i = 0; i < 3; ++i)
        if (free[i]) index[k++] = i;
    double l[3][3] = {};
    for (int i = 0; i < k; ++i)
        for (int j = 0; j <= i; ++j) {
            double sum = m[index[i]][index[j]];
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
        double sum = -g[index[i]];
        for (int t = 0; t < i; ++t) sum -= l[i][t] * y[t];
        y[i] = sum / l[i][i];
    }
    d[0] = d[1] = d[2] = 0.0;
    for (int i = k; i-- > 0;) {
        double sum = y[i];
        for (int t = i + 1; t < k; ++t) sum -= l[t][i] * d[index[t]];
        d[index[i]] = sum / l[i][i];
    }
    return true;
}

struct BoxSearch {
    BoxPoint x;
    double cost;
};

bool settled_short(const BoxPoint& x) noexcept {
    return x.w <= OMEGA_FLOOR * (1.0 + 1e-9) || x.p < 0.9 || x.p > 1.0 - 1e-6 || x.s < 1e-6 || x.s > 1.0 - 1e-6;
}

// Whether two points lie in one basin: a search this close to a maximum
// already found would only find it again.
bool same_basin(const BoxPoint& a, const BoxPoint& b) noexcept {
    return std::fabs(a.w - b.w) <= 1e-2 * std::max(a.w, b.w) && std::fabs(a.p - b.p) <= 1e-3 &&
           std::fabs(a.s - b.s) <= 1e-2;
}

// Projected Newton from x: coordinates on a bound whose gradient pushes
// outwards stay there; the others take the Newton step of the exact Hessian,
// or of the Fisher one where that is not positive definite (with a small
// ridge where neither is), along the projected path with Armijo
// backtracking. Stops once the predicted gain is rounding, or, when
// `known` is given, on entering the basin of that better point.
BoxSearch newton_search(std::span<const double> squares, double s2, BoxPoint x, const BoxSearch* known) {
    const double lower[3] = {OMEGA_FLOOR, 0.0, 0.0};
    const double upper[3] = {OMEGA_CEILING, P_MAX, 1.0};
    BoxEvaluation at{}, trial{};
    if (!box_evaluation(squares, x, s2, at)) return {x, INF};
    bool full_step = false;  // whether the last step was the model's own: then the model is trusted
    for (std::size_t iteration = 0; iteration < NEWTON_ITERATIONS; ++iteration) {
        const double v[3] = {x.w, x.p, x.s};
        bool free[3];
        for (int i = 0; i < 3; ++i) {
            const double room = 1e-12 * (upper[i] - lower[i]);
            const double near_floor = i == 0 ? lower[0] * (1.0 + 1e-9) : lower[i] + room;
            free[i] = !((v[i] <= near_floor && at.g[i] > 0.0) || (v[i] >= upper[i] - room && at.g[i] < 0.0));
        }
        double d[3];
        if (!newton_direction(at.h, at.g, free, d) && !newton_direction(at.fisher, at.g, free, d)) {
            double ridged[3][3];
            double scale = 0.0;
            for (int i = 0; i < 3; ++i) scale = std::max(scale, std::fabs(at.fisher[i][i]));
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    ridged[i][j] = at.fisher[i][j] + (i == j ? 1e-8 * scale + 1e-300 : 0.0);
            if (!newton_direction(ridged, at.g, free, d)) break;
        }
        const double predicted = -(at.g[0] * d[0] + at.g[1] * d[1] + at.g[2] * d[2]);
        if (!(predicted > NEWTON_GAIN * std::max(1.0, std::fabs(at.cost)))) break;
        // a run whose model, twice over, cannot reach the better point found
        // is heading for a lower maximum, or for that point itself
        if (known && full_step && at.cost - predicted > known->cost) break;
        bool moved = false;
        double step = 1.0;
        for (std::size_t k = 0; k < LINE_SEARCH_STEPS; ++k, step *= 0.5) {
            double t[3];
            double slope = 0.0;
            for (int i = 0; i < 3; ++i) {
                t[i] = std::clamp(v[i] + step * d[i], lower[i], upper[i]);
                slope += at.g[i] * (t[i] - v[i]);
            }
            if (!(slope < 0.0)) break;
            const BoxPoint next{t[0], t[1], t[2]};
            if (!box_evaluation(squares, next, s2, trial)) continue;
            if (trial.cost <= at.cost + 1e-4 * slope) {
                moved = trial.cost < at.cost;
                full_step = k == 0;
                x = next;
                at = trial;
                break;
            }
        }
        if (!moved) break;
        if (known && known->cost < at.cost && same_basin(x, known->x)) break;
    }
    return {x, at.cost};
}

// Past these the transform has flattened the cost to rounding: omega below
// 1e-13 of the mean square, the persistence or the alpha share within 1e-11
// of an end of its range. A simplex there drifts along the edge, ties
// counting as progress, until its iterations run out; the bounded search
// finds the maximum on that edge instead.
constexpr double X0_EDGE = -30.0;
constexpr double X12_EDGE = 25.0;

struct EdgeReached {};

// The fit's cost, stopping the simplex with EdgeReached once a trial point
// lies past an edge, and keeping the best point met.
class EdgeGuardedCost final : public CostFunction {
public:
    explicit EdgeGuardedCost(const GarchFitCost& cost) : cost_(cost), best_{0.0, 0.0, 0.0} {}

    [[nodiscard]] Array values(const Array& x) const override { return Array{value(x)}; }
    [[nodiscard]] Real value(const Array& x) const override {
        if (x[0] < X0_EDGE || std::fabs(x[1]) > X12_EDGE || std::fabs(x[2]) > X12_EDGE) throw EdgeReached{};
        const Real f = cost_.value(x);
        if (f < best_value_) {
            best_value_ = f;
            for (std::size_t i = 0; i < 3; ++i) best_[i] = x[i];
        }
        return f;
    }
    [[nodiscard]] const Array& best() const noexcept { return best_; }
    [[nodiscard]] Real best_value() const noexcept { return best_value_; }

private:
    const GarchFitCost& cost_;
    mutable Array best_;
    mutable Real best_value_ = INF;
};

double logit(double q) noexcept { return std::log(q / (1.0 - q)); }

std::size_t floor_sqrt(std::size_t n) noexcept {
    auto r = static_cast<std::size_t>(std::sqrt(static_cast<double>(n)));
    while (r * r > n) --r;
    while ((r + 1) * (r + 1) <= n) ++r;
    return r;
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
    // a pass over 100,000 returns takes a fraction of a millisecond, a fit
    // thousands of passes: Ctrl-C is looked for at each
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
        const double r2 = returns[i] * returns[i];
        ORV_REQUIRE(std::isfinite(r2), "GARCH return square overflow at index {}", i);
        sample.squares[i] = r2;
        sum += r2;
        largest = std::max(largest, std::fabs(returns[i]));
    }
    sample.mean = sum / static_cast<double>(n);
    ORV_REQUIRE(largest > 0.0, "Data series is constant or has nonfinite variance");
    if (!(sample.mean >= garch_detail::SAFE_MEAN_SQUARE_LOW && sample.mean <= garch_detail::SAFE_MEAN_SQUARE_HIGH)) {
        // Far from 1 the squares' squares (the autocovariances) underflow or
        // overflow, and the mean itself may: the fit runs on the returns
        // times a power of two that brings the largest to [1, 2), exactly
        // scaled, and its variances are scaled back at the end.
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

    std::vector<double> centered(n);
    for (std::size_t t = 0; t < n; ++t) centered[t] = squares[t] - mean;
    std::vector<double> acov(max_lag + 1);
    bool finite = true;
    for (std::size_t k = 0; k <= max_lag; ++k) {
        double sum = 0.0;
        for (std::size_t t = 0; t + k < n; ++t) sum += centered[t + k] * centered[t];
        acov[k] = sum / static_cast<double>(n - k);
        finite = finite && std::isfinite(acov[k]);
    }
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

Garch11FitResult garch_fit_from_start(std::span<const double> squares, double mean, double persistence_floor,
                                      const GarchStart& start) {
    const GarchFitCost plain(squares, mean, persistence_floor);
    const garch_detail::EdgeGuardedCost cost(plain);
    const NoConstraint constraint;
    Problem problem(cost, constraint, garch_start_parameters(start, mean, persistence_floor));
    const EndCriteria end_criteria(10000, 500, 1e-8, 1e-8, 1e-8);
    Simplex simplex(0.1);
    EndCriteriaType end{};
    Array x;
    try {
        end = simplex.minimize(problem, end_criteria);
        x = problem.current_value();
        if (end == EndCriteriaType::MaxIterations) {
            // Where alpha, beta or the persistence reaches an edge of its
            // range (or omega becomes negligible) the cost stops changing
            // along that coordinate, ties count as progress and the simplex
            // drifts along it until the iterations run out, its value long
            // settled. A fresh simplex from the end point that gains nothing
            // tells such a stall from a failure. A stall against the
            // underflow of omega is no maximum: the likelihood still rises
            // past what a double holds.
            const Real reached = problem.function_value();
            Problem check(cost, constraint, x);
            const EndCriteria check_criteria(garch_detail::STALL_CHECK_ITERATIONS, 500, 1e-8, 1e-8, 1e-8);
            const bool settled = simplex.minimize(check, check_criteria) != EndCriteriaType::MaxIterations ||
                                 reached - check.function_value() <= garch_detail::IMPROVEMENT;
            x = check.current_value();
            if (settled && std::isnormal(garch_detail::map_parameters(x, mean, persistence_floor).omega))
                end = EndCriteriaType::StationaryFunctionValue;
        }
    } catch (const garch_detail::EdgeReached&) {
        // the bounded search takes over from the best point met
        ORV_REQUIRE(std::isfinite(cost.best_value()), "GARCH optimizer did not converge: {}",
                    EndCriteriaType::MaxIterations);
        return garch_fitted_result(squares, mean, garch_detail::map_parameters(cost.best(), mean, persistence_floor));
    }
    ORV_REQUIRE(end != EndCriteriaType::MaxIterations, "GARCH optimizer did not converge: {}", end);

    return garch_fitted_result(squares, mean, garch_detail::map_parameters(x, mean, persistence_floor));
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
    for (const double r2 : squares) {
        h = model.beta() * h + (model.omega() + model.alpha() * r2);
        ORV_REQUIRE(std::isfinite(h), "nonfinite GARCH fitted variance forecast");
    }
    return {p.alpha, p.beta, p.omega, -sum, h};
}

}  // namespace detail

Garch11FitResult Garch11::fit(std::span<const double> returns) {
    namespace g = garch_detail;
    const detail::GarchSample sample = detail::garch_fit_sample(returns);
    const std::span<const double> squares = sample.squares;
    const double s2 = sample.mean;
    const detail::GarchStarts starts = detail::garch_starts(squares, s2);
    // Both moment-based starts always run; the better likelihood wins, the
    // first on a tie.
    std::optional<Garch11FitResult> first, second;
    std::optional<CoreError> first_error, second_error;
    try {
        first = detail::garch_fit_from_start(squares, s2, starts.persistence_floor, starts.first);
    } catch (const CoreError& e) {
        first_error = e;
    }
    try {
        second = detail::garch_fit_from_start(squares, s2, starts.persistence_floor, starts.second);
    } catch (const CoreError& e) {
        second_error = e;
    }
    std::optional<Garch11FitResult> best = first;
    if (second && (!best || second->log_likelihood > best->log_likelihood)) best = second;

    // The simplex fit is polished, and the faces alpha = 0 and beta = 0 are
    // searched, by the bounded Newton method: a lower mode, a maximum on a
    // face or a supremum at omega -> 0 is found there.
    g::BoxSearch found{{}, g::INF};
    const auto search = [&](const g::BoxPoint& x, bool to_the_end = false) {
        const g::BoxSearch candidate =
            g::newton_search(squares, s2, x, std::isfinite(found.cost) && !to_the_end ? &found : nullptr);
        if (candidate.cost < found.cost) found = candidate;
    };
    for (const std::optional<Garch11FitResult>& run : {first, second})
        if (run) search(g::to_box({run->omega, run->alpha, run->beta}, s2));
    // Probes on the faces and at the omega floor, one pass each: the search
    // runs from those that come near the best point found, the nearest
    // first.
    std::array<g::BoxSearch, std::size(g::PROBES) + std::size(g::MORE_PROBES) + std::size(g::SHARES) + 1> probes{};
    std::size_t count = 0;
    const auto probe = [&](const g::BoxPoint& x) {
        poll_interrupt();
        probes[count++] = {x, g::negative_log_likelihood(squares, g::box_parameters(x, s2), s2)};
    };
    if (std::isfinite(found.cost)) probe({g::OMEGA_FLOOR, found.x.p, found.x.s});
    for (const g::BoxPoint& x : g::PROBES) probe(x);
    if (!std::isfinite(found.cost) || g::settled_short(found.x)) {
        for (const g::BoxPoint& x : g::MORE_PROBES) probe(x);
        // the alpha share may have a second mode at the same (high)
        // persistence
        if (std::isfinite(found.cost) && found.x.p >= 0.5)
            for (const double share : g::SHARES) probe({found.x.w, found.x.p, share});
    }
    // A fit that settled on an edge may have left an interior mode unseen
    // (near independent returns the likelihood is nearly flat, with shallow
    // modes): the search also runs from a few ordinary points inside the
    // range, each to its own end, however it compares on the way.
    if (std::isfinite(found.cost) && g::settled_short(found.x))
        for (const g::BoxPoint& x : g::INTERIOR_STARTS) search(x, true);
    std::sort(probes.begin(), probes.begin() + count,
              [](const g::BoxSearch& a, const g::BoxSearch& b) { return a.cost < b.cost; });
    for (std::size_t i = 0, runs = 0; i < count && runs < g::PROBE_RUNS; ++i) {
        if (!(probes[i].cost < found.cost + g::PROBE_MARGIN) && std::isfinite(found.cost)) break;
        if (std::isfinite(found.cost) && g::same_basin(probes[i].x, found.x)) continue;
        search(probes[i].x);
        ++runs;
    }
    if (std::isfinite(found.cost)) {
        const bool improves = !best || -found.cost > best->log_likelihood + g::IMPROVEMENT;
        // On the omega floor the likelihood may still rise as omega falls:
        // then no point is its maximum.
        if (found.x.w == g::OMEGA_FLOOR) {
            const g::BoxPoint below{g::OMEGA_FLOOR * 1e-3, found.x.p, found.x.s};
            const double cost_below = g::negative_log_likelihood(squares, g::box_parameters(below, s2), s2);
            const double incumbent = best ? -best->log_likelihood : g::INF;
            if (cost_below < std::min(found.cost, incumbent) - g::OMEGA_LIMIT_GAIN) {
                if (!best)
                    ORV_FAIL("GARCH fitting did not converge from either ACF start: {}; {}", first_error->what(),
                             second_error->what());
                ORV_FAIL("GARCH likelihood has no maximum: it still rises as omega falls below 1e-12 of the mean "
                         "square");
            }
        }
        if (improves) {
            try {
                best = detail::garch_fitted_result(squares, s2, g::box_parameters(found.x, s2));
            } catch (const CoreError&) {
                if (!best) throw;
            }
        }
    }
    if (!best)
        ORV_FAIL("GARCH fitting did not converge from either ACF start: {}; {}", first_error->what(),
                 second_error->what());
    if (sample.exponent == 0) return *best;
    // back to the returns' units: variances scale by 2^(-2 exponent)
    Garch11FitResult out = *best;
    out.omega = std::ldexp(best->omega, -2 * sample.exponent);
    out.next_variance = std::ldexp(best->next_variance, -2 * sample.exponent);
    out.log_likelihood = best->log_likelihood + static_cast<double>(sample.exponent) * std::log(2.0);
    ORV_REQUIRE(std::isnormal(out.omega) && std::isfinite(out.next_variance),
                "GARCH fitted intercept or forecast {} in the returns' units", sample.exponent > 0 ? "underflows" : "overflows");
    return out;
}

}  // namespace orvane::chart
