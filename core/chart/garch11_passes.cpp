// The likelihood passes: the plain cost of a parameter triple, and the pass
// that gives the cost with its gradient and Hessians in the search's box.
#include "core/chart/garch11_passes.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvane::chart::garch_detail {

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

namespace {

// Whether two values hold the same bits: a recursion whose step from a state
// gives that state's bits again gives them at every zero of the run.
template <class T>
bool same_bits(const T& a, const T& b) noexcept {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The returns [0, n) passed by `stretch(from, to, state)`, but over each
// zero run a probe, one step from the state on sums set to 0 (which then
// hold that step's terms), every PROBE_EVERY returns: where it leaves the
// recursion as it was, `steady(probe, count, state)` adds its terms for each
// of the `count` returns left in the run. (The sums start at +0, and a sum
// from +0 never is -0, so adding a term and adding the probe's sum, which is
// +0 where the term is -0, give the same bits.)
constexpr std::size_t PROBE_EVERY = 32;
template <class State, class Stretch, class Steady>
void over_zero_runs(std::span<const ZeroRun> runs, std::size_t n, State& state, Stretch stretch, Steady steady) {
    std::size_t t = 0;
    for (const ZeroRun& run : runs) {
        stretch(t, run.begin, state);
        t = run.begin;
        while (t < run.end) {
            State probe = state;
            probe.sums = {};
            stretch(t, t + 1, probe);
            if (same_bits(probe.recursion, state.recursion)) {
                steady(probe, run.end - t, state);
                t = run.end;
                break;
            }
            const std::size_t to = std::min(run.end, t + PROBE_EVERY);
            stretch(t, to, state);
            t = to;
        }
    }
    stretch(t, n, state);
}

// Passes::cost: h, and the sum of ln h + r^2 / h.
struct CostState {
    struct {
        double h;
    } recursion;
    struct {
        double sum;
    } sums;
};

// Passes::profile: h and dh/du, the sums, the product of the h, and the
// returns left before it is next set aside (after every `block` returns of
// the series and after the last).
struct ProfileState {
    struct {
        double h, d;
    } recursion;
    struct {
        double sum, g, hh;
    } sums;
    LogSum logs;
    std::size_t left, block;
};

// Passes::evaluate: h, its derivatives in (u, alpha, beta) and in (u, beta),
// (alpha, beta) and (beta, beta); the sums, the product of the h, and the
// returns left before it is next set aside (after every `block` returns).
struct EvaluationState {
    struct {
        double h, du, da, db, sub, sab, sbb;
    } recursion;
    struct {
        double sum, gu, ga, gb, huu, hua, hub, haa, hab, hbb, fuu, fua, fub, faa, fab, fbb;
    } sums;
    LogSum logs;
    std::size_t left, block;
};

// Passes::evaluate over the returns [from, to): the recursion of h and its
// derivatives, and the sums of the cost's terms and derivatives.
void evaluation_stretch(const Parameters& q, const double* squares, double inv_s2, std::size_t from, std::size_t to,
                        EvaluationState& state) {
    auto [h, du, da, db, sub, sab, sbb] = state.recursion;  // d2h/d(u beta), d2h/d(alpha beta), d2h/d(beta beta)
    auto [sum, gu, ga, gb, huu, hua, hub, haa, hab, hbb, fuu, fua, fub, faa, fab, fbb] = state.sums;
    LogSum logs = state.logs;
    std::size_t left = state.left;
    for (std::size_t t = from; t < to; ++t) {
        const double r2 = squares[t] * inv_s2;
        const double inv = 1.0 / h;
        const double ratio = r2 * inv;
        logs.product *= h;
        if (--left == 0) logs.set_aside(), left = state.block;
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
    state.recursion = {h, du, da, db, sub, sab, sbb};
    state.sums = {sum, gu, ga, gb, huu, hua, hub, haa, hab, hbb, fuu, fua, fub, faa, fab, fbb};
    state.logs = logs, state.left = left;
}

// Passes::evaluate over `count` zeros whose step leaves the recursion as it
// was: the probe's terms added once for each, in order.
void evaluation_steady(const EvaluationState& probe, std::size_t count, EvaluationState& state) {
    const double h = state.recursion.h;
    const auto& k = probe.sums;
    auto [sum, gu, ga, gb, huu, hua, hub, haa, hab, hbb, fuu, fua, fub, faa, fab, fbb] = state.sums;
    LogSum logs = state.logs;
    std::size_t left = state.left;
    for (std::size_t i = 0; i < count; ++i) {
        logs.product *= h;
        if (--left == 0) logs.set_aside(), left = state.block;
        sum += k.sum;
        gu += k.gu;
        ga += k.ga;
        gb += k.gb;
        huu += k.huu;
        hua += k.hua;
        hub += k.hub;
        haa += k.haa;
        hab += k.hab;
        hbb += k.hbb;
        fuu += k.fuu;
        fua += k.fua;
        fub += k.fub;
        faa += k.faa;
        fab += k.fab;
        fbb += k.fbb;
    }
    state.sums = {sum, gu, ga, gb, huu, hua, hub, haa, hab, hbb, fuu, fua, fub, faa, fab, fbb};
    state.logs = logs, state.left = left;
}

// The cost of a pass and its derivatives in (u, v, s) from its sums; false
// where the point is unusable.
bool box_derivatives(const BoxPoint& x, const EvaluationState& state, std::size_t n, double log_s2,
                     BoxEvaluation& out) {
    const double h = state.recursion.h;
    const auto [sum, gu, ga, gb, huu, hua, hub, haa, hab, hbb, fuu, fua, fub, faa, fab, fbb] = state.sums;
    LogSum logs = state.logs;
    const double two_n = 2.0 * static_cast<double>(n);
    out.cost = (logs.value() + sum) / two_n + log_s2 / 2.0;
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
                    // a map entry of exactly 0 (beta = 0 on the face) adds
                    // nothing, also where beta's curvature left the doubles
                    if (jac[k][i] == 0.0 || jac[l][j] == 0.0) continue;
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
    // On the face beta = 0 far below the mean square, h_1 ~ omega follows
    // h_0 = s2 and the curvature along the share leaves the doubles (its
    // gradient stays finite): the point still counts, the share then held on
    // its bound by the runs (a model needing that curvature fails). Any other
    // second derivative lost makes the point unusable.
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(out.g[i])) return false;
        for (int j = 0; j < 3; ++j)
            if ((i < 2 && j < 2) && (!std::isfinite(out.h[i][j]) || !std::isfinite(out.fisher[i][j]))) return false;
    }
    return true;
}

}  // namespace

Passes::Passes(std::span<const double> squares, double s2, bool steady_zeros)
    : squares_(squares), s2_(s2), inv_s2_(1.0 / s2), log_s2_(std::log(s2)) {
    if (!steady_zeros) return;
    // +0 alone (the squares hold no -0): every return of a run gives the same bits
    const auto zero = [&](std::size_t t) { return std::bit_cast<std::uint64_t>(squares[t]) == 0; };
    for (std::size_t t = 0; t < squares.size();) {
        if (!zero(t)) {
            ++t;
            continue;
        }
        const std::size_t begin = t;
        while (t < squares.size() && zero(t)) ++t;
        if (t - begin >= MIN_ZERO_RUN) zero_runs_.push_back({begin, t});
    }
}

double Passes::cost(const BoxPoint& x) {
    start();
    const Parameters q = box_parameters(x);
    CostState state{{1.0}, {0.0}};
    const auto stretch = [&](std::size_t from, std::size_t to, CostState& s) {
        double h = s.recursion.h, sum = s.sums.sum;
        for (std::size_t t = from; t < to; ++t) {
            const double r2 = squares_[t] * inv_s2_;
            sum += std::log(h) + r2 / h;
            h = (q.omega + q.alpha * r2) + q.beta * h;
        }
        s.recursion.h = h, s.sums.sum = sum;
    };
    const auto steady = [](const CostState& probe, std::size_t count, CostState& s) {
        double sum = s.sums.sum;
        for (std::size_t i = 0; i < count; ++i) sum += probe.sums.sum;
        s.sums.sum = sum;
    };
    over_zero_runs(zero_runs_, squares_.size(), state, stretch, steady);
    const double h = state.recursion.h;
    const double cost = state.sums.sum / (2.0 * static_cast<double>(squares_.size())) + log_s2_ / 2.0;
    return std::isfinite(cost) && positive_finite(h) ? cost : INF;
}

bool Passes::profile(const BoxPoint& x, ProfileEvaluation& out) {
    start();
    const Parameters q = box_parameters(x);
    const std::size_t n = squares_.size(), block = log_block(q.omega);
    ProfileState state{{1.0, 0.0}, {0.0, 0.0, 0.0}, LogSum{}, block, block};
    const auto stretch = [&](std::size_t from, std::size_t to, ProfileState& s) {
        double h = s.recursion.h, d = s.recursion.d;
        double sum = s.sums.sum, g = s.sums.g, hh = s.sums.hh;
        LogSum logs = s.logs;
        std::size_t left = s.left;
        const double* squares = squares_.data();
        const double inv_s2 = inv_s2_;
        for (std::size_t t = from; t < to;) {
            const std::size_t stop = std::min(to, t + left);
            left -= stop - t;
            for (; t < stop; ++t) {
                const double r2 = squares[t] * inv_s2;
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
            if (left == 0) logs.set_aside(), left = s.block;
        }
        s.recursion = {h, d}, s.sums = {sum, g, hh};
        s.logs = logs, s.left = left;
    };
    const auto steady = [](const ProfileState& probe, std::size_t count, ProfileState& s) {
        const double h = s.recursion.h;
        double sum = s.sums.sum, g = s.sums.g, hh = s.sums.hh;
        LogSum logs = s.logs;
        std::size_t left = s.left;
        while (count > 0) {
            const std::size_t step = std::min(count, left);
            for (std::size_t i = 0; i < step; ++i) {
                logs.product *= h;
                sum += probe.sums.sum;
                g += probe.sums.g;
                hh += probe.sums.hh;
            }
            count -= step, left -= step;
            if (left == 0) logs.set_aside(), left = s.block;
        }
        s.sums = {sum, g, hh};
        s.logs = logs, s.left = left;
    };
    over_zero_runs(zero_runs_, n, state, stretch, steady);
    if (state.left != block) state.logs.set_aside();
    const double two_n = 2.0 * static_cast<double>(n);
    out.cost = (state.logs.value() + state.sums.sum) / two_n + log_s2_ / 2.0;
    out.slope = state.sums.g / two_n;
    out.curvature = state.sums.hh / two_n;
    return std::isfinite(out.cost) && positive_finite(state.recursion.h) && std::isfinite(out.slope) &&
           std::isfinite(out.curvature);
}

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
    const std::size_t n = squares_.size(), block = log_block(q.omega);
    EvaluationState state{{1.0, 0, 0, 0, 0, 0, 0}, {}, LogSum{}, block, block};
    const double* squares = squares_.data();
    const double inv_s2 = inv_s2_;
    const auto stretch = [&](std::size_t from, std::size_t to, EvaluationState& s) {
        evaluation_stretch(q, squares, inv_s2, from, to, s);
    };
    over_zero_runs(zero_runs_, n, state, stretch, evaluation_steady);
    return box_derivatives(x, state, n, log_s2_, out);
}

}  // namespace orvane::chart::garch_detail
