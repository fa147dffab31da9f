// The search of the GARCH(1,1) fit: the Newton machinery (the model step
// over the free coordinates, the projected line search, the tests of the
// first-order conditions), omega's profile and the grid, the runs and their
// shared budget, and the final step below the search's lowest omega and on
// the floor. The account of the whole: docs/garch-fit.md.
#include "core/chart/garch11_search.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

#include "core/error.hpp"
#include "core/math/optimization/end_criteria.hpp"

namespace orvane::chart::garch_detail {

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
            if (!free[j] && move[j] != 0.0) rhs -= m[index[i]][j] * move[j];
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
    // the share's curvature can leave the doubles on the face beta = 0 far
    // below s2: the share stays where it is while the others step
    for (int i = 0; i < 3; ++i)
        if (free[i] && !std::isfinite(m[i][i])) free[i] = false, held_at[i] = v[i];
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

// How far the point returned is from a stationary point of the closed range:
// the largest derivative of the cost in ln(omega / s2), the logit of P and,
// inside the range, the logit of the share (on a face, along the share), or
// pointing into the range on a bound, and which. The logits make the test
// scale-free near the bounds, where a converged search stops short of them
// by rounding; far below the floor the share's derivative is the difference
// of two sums 1e5 times larger, some 1e-7 at a maximum. The search itself
// aims at STATIONARY_SLOPE. A derivative that is not a number counts as
// infinite.
FirstOrderGap first_order_gap(const Bounds& box, const BoxPoint& x, const BoxEvaluation& at) noexcept {
    const double ga = at.natural[1], gb = at.natural[2];
    FirstOrderGap gap{-INF, FirstOrderGap::Along::Omega};
    const auto add = [&](double g, bool on_lower, bool on_upper, FirstOrderGap::Along along) {
        const double into = on_lower ? -g : on_upper ? g : std::fabs(g);
        if (!(into <= gap.slope)) gap = {std::isnan(into) ? INF : into, along};
    };
    add(at.natural[0], x.u <= box.lower[0], x.u >= box.upper[0], FirstOrderGap::Along::Omega);
    // at P = 0 the share is no coordinate: neither alpha nor beta may lower the cost
    if (x.v >= 0.0) {
        add(std::min(ga, gb), true, false, FirstOrderGap::Along::AlphaOrBeta);
        return gap;
    }
    const Parameters q = box_parameters(x);
    const double p = q.alpha + q.beta;
    const double gp = (x.s <= 0.5 ? x.s * ga + (1.0 - x.s) * gb : (1.0 - x.r) * ga + x.r * gb);
    add(p * std::exp(x.v) * gp, false, x.v <= box.lower[1], FirstOrderGap::Along::Persistence);
    const double gs = p * (ga - gb);
    if (q.alpha == 0.0) add(gs, true, false, FirstOrderGap::Along::ShareOnFace);
    else if (q.beta == 0.0) add(gs, false, true, FirstOrderGap::Along::ShareOnFace);
    else add(gs * (x.s * x.r), false, false, FirstOrderGap::Along::Share);
    return gap;
}

bool first_order_holds(const Bounds& box, const BoxPoint& x, const BoxEvaluation& at) noexcept {
    return first_order_gap(box, x, at).slope <= FIRST_ORDER_SLOPE;
}

const char* along_name(FirstOrderGap::Along along) noexcept {
    switch (along) {
        case FirstOrderGap::Along::Omega: return "ln omega";
        case FirstOrderGap::Along::AlphaOrBeta: return "alpha or beta";
        case FirstOrderGap::Along::Persistence: return "the logit of alpha + beta";
        case FirstOrderGap::Along::Share: return "the logit of the alpha share";
        case FirstOrderGap::Along::ShareOnFace: return "the alpha share";
    }
    return "";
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

void Runs::extra(const BoxPoint& x, std::size_t budget) {
    const BoxSearch* known = std::isfinite(found_.cost) ? &found_ : nullptr;
    const BoxSearch result = newton_search(passes_, SEARCH_BOX, x, budget, known);
    if (result.cost < found_.cost - OMEGA_RISE * std::max(1.0, std::fabs(found_.cost))) found_ = result;
}

void Runs::go_on() {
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

BoxSearch Runs::step(const BoxPoint& x) {
    const std::size_t budget = std::min(RUN_PASSES, end_ - std::min(end_, passes_.count()));
    const BoxSearch* known = std::isfinite(found_.cost) ? &found_ : nullptr;
    const BoxSearch result = newton_search(passes_, SEARCH_BOX, x, budget, known);
    if (result.cost < found_.cost || (result.cost == found_.cost && result.converged)) found_ = result;
    if (!result.converged && std::isfinite(result.cost)) keep(result);
    return result;
}

void Runs::keep(const BoxSearch& result) noexcept {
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
    const double v = std::log1p(-RIDGE_FACE_PERSISTENCE);
    runs.extra({v, v, 0.0}, RIDGE_PASSES);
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

// Far below s2 on the face beta = 0, the derivative along the share carries
// a quiet return's residual 1 - r_t^2 / h_t times h_{t-1} / h_t, 1e12 and
// more after busy returns: a search that stopped with its derivative in ln
// omega within its own tolerance fails the test along the share (its slope
// there up to 1e9 where the maximum's is -0.005 to -5: 2 to 5 busy returns,
// then 2 returns 1e-10 to 1e-5 their size). Newton steps in ln omega take
// it to the root's rounding, where the residual, and the share's slope with
// it, are the maximum's; where that rounding alone still tips the slope
// (one unit in the last place of ln omega moves it by 1 where the ratio is
// 1e15), the points 1, 2, 4, ... units above the root, where the residual
// grows positive and the slope falls.
std::optional<BoxSearch> polish_omega(Passes& passes, const Bounds& box, const BoxSearch& found, std::size_t end) {
    if (!(found.x.u > box.lower[0] && found.x.u < box.upper[0])) return std::nullopt;
    BoxPoint x = found.x;
    ProfileEvaluation profile{};
    for (std::size_t k = 0; k < POLISH_NEWTON_PASSES && passes.count() + 1 < end; ++k) {
        if (!passes.profile(x, profile) || !(profile.curvature > 0.0)) break;
        const double u = std::clamp(x.u - profile.slope / profile.curvature, box.lower[0], box.upper[0]);
        if (u == x.u) break;
        x.u = u;
    }
    const double root = x.u, unit = std::nextafter(root, INF) - root;
    double units = root == found.x.u ? 1.0 : 0.0;  // the point found was tested already
    BoxEvaluation at{};
    for (std::size_t k = 0; k < POLISH_UNIT_PASSES && passes.count() < end; ++k, units = std::max(1.0, 2.0 * units)) {
        x.u = std::min(root + units * unit, box.upper[0]);
        if (!passes.evaluate(x, at)) break;
        if (!first_order_holds(box, x, at)) continue;
        if (above(at.cost, found.cost)) break;
        return BoxSearch{x, at.cost, true};
    }
    return std::nullopt;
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
    // the scan's best point may lie below a higher maximum off its line: the
    // run from it is tried even where the point itself is no better, and
    // then wins only by more than rounding
    if (scanned.x.u > U_DEEPEST + NEAR_LOWER[0]) {
        const bool scan_better = scanned.cost < best.cost;
        const BoxSearch run = newton_search(passes, DEEP_BOX, scanned.x, left() / 2, nullptr, false, true);
        const BoxSearch& lower = run.cost < scanned.cost ? run : scanned;
        if (scan_better || above(best.cost, lower.cost)) other = best, best = lower;
    }
    best = settle(passes, DEEP_BOX, best, end);
    if (!best.converged && std::isfinite(other.cost) && passes.count() + 2 <= end &&
        !holds_at(passes, DEEP_BOX, best.x) && holds_at(passes, DEEP_BOX, other.x))
        return {other.x, other.cost, true};
    return best;
}

// A run from `start` far below the lowest omega (at most DEEP_RUN_PASSES),
// held to its first-order conditions: its end replaces `found` where it lies
// higher by more than rounding and the conditions hold there, within `end`.
BoxSearch run_on_from(Passes& passes, const BoxSearch& found, const BoxPoint& start, std::size_t end) {
    const std::size_t budget = std::min(DEEP_RUN_PASSES, end - passes.count());
    BoxSearch run = newton_search(passes, DEEP_BOX, start, budget, nullptr, false, true);
    if (!above(found.cost, run.cost)) return found;
    run = settle(passes, DEEP_BOX, run, end);
    return passes.count() < end && holds_at(passes, DEEP_BOX, run.x) ? BoxSearch{run.x, run.cost, true} : found;
}

// A maximum below the floor but above the search's lowest omega: where the
// scale grows, a higher one can lie further down along omega, past a valley
// the runs did not cross. A scan down from it, alpha and beta held, and a run
// from the scan's best point; the run's end where it lies higher by more
// than rounding and its first-order conditions hold, else the point itself.
BoxSearch further_down(Passes& passes, const BoxSearch& found, std::size_t end) {
    const BoxSearch scanned = deep_scan(passes, found.x, end - std::min(end, DEEP_RUN_PASSES));
    if (!(scanned.x.u > U_DEEPEST + NEAR_LOWER[0]) || passes.count() >= end) return found;
    return run_on_from(passes, found, scanned.x, end);
}

// A maximum far below the search's lowest omega with alpha and beta both
// above 0: where the scale grows the likelihood along the share is rugged
// there, its maxima a few 1e-3 apart and some narrower than 1e-3 (a tent of
// 1.2^t rising and falling over 3,000 returns: two 0.0034 apart, 2.2e-4 per
// return apart). A scan of the share around it with the derivative along
// the share, omega and the persistence held: between two scan points where
// the derivative turns from falling to rising lies a maximum, which a secant
// step on the derivative estimates. A run from the best point met where that
// lies higher by more than rounding; the run's end where it does too and
// its first-order conditions hold, else the point.
BoxSearch across_the_share(Passes& passes, const BoxSearch& found, std::size_t end) {
    if (!(found.x.u < U_LOWEST && found.x.s > 0.0 && found.x.r > 0.0)) return found;
    BoxSearch best = found;
    BoxEvaluation at{};
    // the scan, from the lowest share up, each point's share and slope
    double shares[SHARE_SCAN_POINTS + 1], slopes[SHARE_SCAN_POINTS + 1];
    std::size_t met = 0;
    const double half = SHARE_SCAN_STEP * static_cast<double>(SHARE_SCAN_POINTS / 2);
    for (std::size_t k = 0; k <= SHARE_SCAN_POINTS && passes.count() < end; ++k) {
        BoxPoint x = found.x;
        move_share(x, SHARE_SCAN_STEP * static_cast<double>(k) - half);
        if (x.s <= 0.0 || x.r <= 0.0 || !passes.evaluate(x, at)) continue;
        if (at.cost < best.cost) best = {x, at.cost, false};
        shares[met] = share_move(found.x, x), slopes[met++] = at.g[2];
    }
    for (std::size_t k = 1; k < met && passes.count() < end; ++k) {
        if (!(slopes[k - 1] < 0.0 && slopes[k] > 0.0)) continue;
        const double w = slopes[k - 1] / (slopes[k - 1] - slopes[k]);
        BoxPoint x = found.x;
        move_share(x, shares[k - 1] + w * (shares[k] - shares[k - 1]));
        if (x.s <= 0.0 || x.r <= 0.0) continue;
        const double cost = passes.cost(x);
        if (cost < best.cost) best = {x, cost, false};
    }
    if (!above(found.cost, best.cost) || passes.count() >= end) return found;
    return run_on_from(passes, found, best.x, end);
}

// A point far below the search's lowest omega lies where the runs from the
// grid's rows led, on or near the cap where the scale grows; where it decays
// and then stays flat, a higher maximum can lie at that omega far inside
// (decaying 0.8 a return for 200 returns, then flat: P 0.65, share 0.09
// against 0.61 on the cap, 0.07 per return higher), which the grid above the
// lowest omega could not show. The cost at a coarse grid at that omega, and
// a run from its best point where that lies higher by more than rounding;
// the run's end where it does too and passes the first-order test.
BoxSearch across_the_rows(Passes& passes, const BoxSearch& found, std::size_t end) {
    if (!(found.x.u < U_LOWEST)) return found;
    BoxSearch best = found;
    for (const double p : DEEP_ROW_PERSISTENCES)
        for (const double share : DEEP_ROW_SHARES) {
            if (passes.count() >= end) break;
            const BoxPoint x{found.x.u, std::log1p(-p), share};
            const double cost = passes.cost(x);
            if (cost < best.cost) best = {x, cost, false};
        }
    if (!above(found.cost, best.cost) || passes.count() >= end) return found;
    return run_on_from(passes, found, best.x, end);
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
    if (found.x.u > U_DEEPEST + NEAR_LOWER[0] && above(lowest, found.cost)) {
        // a maximum along omega at its alpha and beta; at other shares the
        // likelihood may still rise down to the deepest omega, past it: a run
        // from the best of the grid's shares there
        BoxSearch start{{U_DEEPEST, found.x.v, found.x.s, found.x.r}, lowest, false};
        for (const double share : GRID_SHARES) {
            if (passes.count() >= end) break;
            const BoxPoint x{U_DEEPEST, found.x.v, share};
            const double cost = passes.cost(x);
            if (cost < start.cost) start = {x, cost, false};
        }
        const std::size_t budget = std::min(DEEP_RUN_PASSES, end - std::min(end, passes.count()));
        const BoxSearch deep = newton_search(passes, DEEP_BOX, start.x, budget, nullptr, false, true);
        if (!(deep.cost < found.cost - OMEGA_LIMIT_GAIN)) return found;
        if (deep.x.u <= U_DEEPEST + NEAR_LOWER[0]) return std::nullopt;
        return passes.count() < end && holds_at(passes, DEEP_BOX, deep.x) ? deep : found;
    }
    const double highest = std::min(found.cost, lowest);
    const BoxSearch floor = best_on_the_floor(passes, found, end);
    if (floor.x.u > U_FLOOR) return floor;
    const BoxPoint lower{floor.x.u + std::log(1e-3), floor.x.v, floor.x.s, floor.x.r};
    if (!(highest < floor.cost - OMEGA_LIMIT_GAIN) && !(passes.cost(lower) < floor.cost - OMEGA_LIMIT_GAIN))
        return floor;
    return std::nullopt;
}

}  // namespace orvane::chart::garch_detail
