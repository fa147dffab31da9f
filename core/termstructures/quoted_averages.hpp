// What the quotes of a forced-positive convex-monotone strip ask of its
// sections, whatever a bootstrap's own solve reached: the iterative
// bootstrap's first pass (nodes solved one by one in pillar order from the
// start value, each for its own helper over the first bracket). A helper
// whose node meets its quote nowhere in that bracket is named, as the
// iterative bootstrap names it. A node the floored shapes cannot meet the
// quote with, whose quote the shapes without the floor (they keep every
// average) meet only below zero, and by more than a node at zero misses, is
// a section forced-positive forwards cannot carry.
//
// A helper that reads pillar discount factors only (a deposit, an OIS swap
// paying on pillars) fixes its section's average whatever the shapes; one
// that reads a section's shape inside it (an FRA starting between pillars, a
// swap paying between sparse pillars) does not, and later nodes move that
// shape. The pass's nodes are therefore checked on shapes of other settings
// (those whose helpers then miss are solved again, and the section's own): a
// section is named only where those shapes too put it out of the floor's
// reach, refused as certain where both agree on its average to a thousandth,
// and given a figure where they agree to the accuracy. Where they disagree,
// it is certain still if, with the nodes before it settled again together
// and the next node (which bends it) anywhere from zero to the bracket's top,
// both settings keep it out of the floor's reach. A helper no node meets is
// certain where, whatever the next node, it misses at both ends of the bracket
// on one side, and either its quote is absurd (more than ten percentage points
// off) or no helper up to it reads the shapes.
//
// The pass starts after the nodes the curve as it stands already carries
// (their helpers meet the quotes to the accuracy, inside the bracket), from
// close guesses: the caller's nodes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/math/solvers1d/brent.hpp"
#include "core/math/solvers1d/finite_difference_newton_safe.hpp"
#include "core/termstructures/bootstrap_helper.hpp"
#include "core/types.hpp"

namespace orvane {

namespace iterative_bootstrap_detail {
[[nodiscard]] CoreError nonfinite_quote_error();
}  // namespace iterative_bootstrap_detail

namespace quoted_averages_detail {

// What a first pass finds.
struct QuotedCause {
    // the first node (1-based, in pillar order; 0 for none) whose helper no
    // node meets in the first bracket, as the iterative bootstrap names it,
    // and the failure there; none where that node is `section`
    std::size_t node = 0;
    std::optional<CoreError> unmet;
    // the first section (its node; 0 for none) out of the floor's reach, and
    // its average where the passes agree on it
    std::size_t section = 0;
    std::optional<Real> average;
    // the passes agree on the section's average to a thousandth of it: its sign does not hang on the shapes
    bool settled = false;
    // no node meets the helper at `node` whatever the next node: it is the cause, as it stands
    bool unmet_settled = false;
};

// The next node's values a section is bent by, rising: from zero to the
// top of a forward node's bracket.
inline constexpr Real BENDS[] = {0.0, 1e-4, 1e-3, 3e-3, 0.01, 0.02, 0.03, 0.05, 0.1, 0.2, 0.5, 1.0};

// A node's guess moved inside its bracket [min, max], as the iterative
// bootstrap moves it.
inline Real guess_inside(Real guess, Real min, Real max) noexcept {
    if (guess >= max) return max + (max - min) / -5.0;
    if (guess <= min || std::isnan(guess)) return min + (max - min) / 5.0;
    return guess;
}

// The first cause among nodes 1 to `count` of `curve`'s node store (its
// grid already set), `helper_at(i)` being node i's helper, solved to
// `accuracy`. `with_unmet`: name a helper no node meets, looking past the
// section up to node `all` (`count` when smaller). `certain`: tell whether
// an unmet helper's quote is absurd; `bent`: whether a section the shapes
// disagree on stays below zero, bent by the next node. The store's nodes and
// interpolation are put back. Nothing for interpolations without a zero
// floor to lift.
template <class C, class HelperAt>
[[nodiscard]] std::optional<QuotedCause> first_cause(const C& curve, std::size_t count, const HelperAt& helper_at,
                                                     Real accuracy, bool with_unmet = true, std::size_t all = 0,
                                                     bool certain = false, bool bent = false) {
    using I = typename C::interpolator_type;
    if constexpr (requires(I s) {
                      s.force_positive = false;
                      s.quadraticity = 0.0;
                      s.monotonicity = 0.0;
                  }) {
        using Traits = typename C::traits_type;
        using Shared = BootstrapHelperShared<typename C::helper_type>;
        // a diagnosis, bounded whatever the options allow a bootstrap's own solve
        constexpr std::size_t max_evaluations = 100;
        // what a node at zero may miss its quote by and the strip still be carried: ten times the repricing bound
        constexpr Real reach = 10.0 * REPRICING_TOLERANCE;
        const I& floored = curve.interpolator();
        I free = floored;
        free.force_positive = false;
        // other settings, far from the curve's own
        I other = floored;
        other.quadraticity = floored.quadraticity > 0.5 ? 0.0 : 1.0;
        other.monotonicity = floored.monotonicity > 0.5 ? 0.0 : 1.0;
        I other_free = other;
        other_free.force_positive = false;

        all = std::max(all, count);
        auto& cell = curve.node_store();
        std::vector<Real> kept;
        std::optional<typename std::remove_cvref_t<decltype(*cell.borrow()->interpolation())>> kept_interpolation;
        {
            const auto store = cell.borrow();
            if (store->data.size() < all + 1 || store->times.size() < all + 1) return std::nullopt;
            kept = store->data;
            if (const auto* built = store->interpolation()) kept_interpolation = *built;
        }
        // the helpers the curve as it stands misses by more than an ordinary strip does: where a quote out of
        // the bracket may lie past a section out of the floor's reach
        constexpr Real far_miss = 0.05;
        std::vector<bool> far(all + 1, true);
        // the nodes before the first helper the curve as it stands misses by more than the accuracy: they
        // carry their quotes, and the first pass starts after them
        std::size_t carried = 0;
        const std::vector<Real> times = cell.borrow()->times;
        if (kept_interpolation) {
            bool missed = false;
            for (std::size_t k = 1; k <= count; ++k) {
                Real e = std::numeric_limits<Real>::quiet_NaN();
                try {
                    e = Shared::quote_error(helper_at(k));
                } catch (const CoreError&) {
                    // unpriced: as far as can be
                }
                far[k] = !(std::fabs(e) <= far_miss);
                // a node out of the bracket does not count as carried: the pass would not have reached it
                const Real v = kept[k];
                missed = missed || !(std::fabs(e) <= accuracy) ||
                         !(v >= Traits::min_value_after(k, times, kept, false) &&
                           v <= Traits::max_value_after(k, times, kept, false));
                if (!missed) carried = k;
            }
            for (std::size_t k = count + 1; k <= all; ++k) {
                try {
                    far[k] = !(std::fabs(Shared::quote_error(helper_at(k))) <= far_miss);
                } catch (const CoreError&) {
                    // unpriced: as far as can be
                }
            }
        }
        std::optional<CoreError> captured;
        // the grid itself refused (an expired helper's time): no helper to name
        bool refused = false;
        // node i at x on nodes 0 to `last` (i when 0) with `scheme`, then its helper's quote error; NaN when
        // either fails
        const auto error = [&](const I& scheme, std::size_t i, Real x, std::size_t last = 0) -> Real {
            try {
                {
                    auto store = cell.borrow_mut();
                    Traits::store_node(store->data, i, x);
                    try {
                        store->rebuild(scheme, last == 0 ? i : last);
                    } catch (const CoreError&) {
                        refused = true;
                        throw;
                    }
                }
                const Real e = Shared::quote_error(helper_at(i));
                if (std::isfinite(e)) return e;
                captured = iterative_bootstrap_detail::nonfinite_quote_error();
            } catch (const CoreError& e) {
                captured = e;
            }
            return std::numeric_limits<Real>::quiet_NaN();
        };
        // node i solved for its helper on `scheme`; the failure when none in the bracket meets it
        // close guesses for the nodes of a pass: the caller's nodes, or the
        // first pass's for the pass on other settings
        const std::vector<Real>* near = nullptr;
        const auto solve = [&](const I& scheme, std::size_t i,
                               std::size_t last = 0) -> std::pair<Real, std::optional<CoreError>> {
            poll_interrupt();
            Real min;
            Real max;
            Real guess;
            {
                const auto store = cell.borrow();
                min = Traits::min_value_after(i, store->times, store->data, false);
                max = Traits::max_value_after(i, store->times, store->data, false);
                guess = guess_inside(Traits::guess(i, store->times, store->data, false), min, max);
            }
            captured.reset();
            try {
                const auto f = [&](Real x) { return error(scheme, i, x, last); };
                // a guess already within the accuracy of the root, by a secant over a small step, is taken
                if (near != nullptr && (*near)[i] > min && (*near)[i] < max) {
                    const Real x0 = (*near)[i];
                    const Real h = 1e-6 * std::fmax(std::fabs(x0), 1e-2);
                    const Real e0 = f(x0);
                    const Real step = e0 / ((f(x0 + h) - e0) / h);
                    if (!captured && std::isfinite(step) && std::fabs(step) <= accuracy) {
                        Traits::store_node(cell.borrow_mut()->data, i, x0 - step);
                        return {x0 - step, std::nullopt};
                    }
                    captured.reset();
                }
                // from a close guess Newton's steps take a few evaluations where a bracketing search takes a dozen
                const Real root = near != nullptr && (*near)[i] > min && (*near)[i] < max
                                      ? FiniteDifferenceNewtonSafe(max_evaluations)
                                            .solve_bracketed(f, accuracy, (*near)[i], min, max)
                                      : Brent(max_evaluations).solve_bracketed(f, accuracy, guess, min, max);
                if (!captured && std::isfinite(root)) {
                    Traits::store_node(cell.borrow_mut()->data, i, root);
                    return {root, std::nullopt};
                }
            } catch (const CoreError& e) {
                if (!captured) captured = e;
            }
            return {0.0, captured ? captured : std::optional<CoreError>(ORV_ERROR("no root"))};
        };
        const auto reset = [&] {
            auto store = cell.borrow_mut();
            std::fill(store->data.begin(), store->data.begin() + static_cast<std::ptrdiff_t>(count + 1),
                      curve.initial_value());
        };
        // The iterative bootstrap's first pass on `shapes` over nodes 1 to
        // `last`, up to the first node no node of the shapes meets the quote
        // of (a root below zero, which the floored shape does not keep, goes
        // on where an average in the bracket meets the quote). Where the floored shapes fail or meet a quote below zero, the
        // shapes without the floor tell whether the quote needs an average
        // below zero and out of the floor's reach (node 0 misses it by more
        // than the strip could still be carried with): the first such section.
        struct Stop {
            std::size_t node = 0;
            std::optional<CoreError> failure;
            std::size_t section = 0;
            Real need = 0.0;
            // the floored root at the section, where there is one
            std::optional<Real> root;
        };
        // Nodes `from` to `last`, the nodes before them as they stand; with
        // `to_section`, the pass ends at the section.
        const auto pass = [&](const I& shapes, const I& unfloored, std::size_t from, std::size_t last, Stop& stop,
                              bool to_section) {
            for (std::size_t i = from; i <= last && stop.node == 0 && !refused; ++i) {
                auto [root, failure] = solve(shapes, i);
                if (refused) return;
                if (!failure && (root >= 0.0 || !shapes.force_positive)) continue;
                if (stop.section == 0 || !failure) {
                    auto [need, unmet] = solve(unfloored, i);
                    // a root the floored shape does not keep, where no average in the bracket meets the quote:
                    // the quote is out of reach (the iterative bootstrap goes on, to fail at a later helper)
                    if (unmet && !failure) {
                        stop.node = i;
                        stop.failure = std::move(unmet);
                        break;
                    }
                    if (stop.section == 0 && !unmet && need < 0.0 && !(std::fabs(error(shapes, i, 0.0)) <= reach)) {
                        stop.section = i;
                        stop.need = need;
                        if (!failure) stop.root = root;
                        if (to_section) return;
                    }
                }
                if (failure) {
                    stop.node = i;
                    stop.failure = std::move(failure);
                } else {
                    Traits::store_node(cell.borrow_mut()->data, i, root);
                }
            }
        };
        // The first node after `section`, among those the curve as it stands
        // misses by far, whose quote no node of the bracket meets even with
        // the nodes from the section on moved with it (the pass, solving
        // those nodes one by one, would stop there or before); 0 for none.
        // Two evaluations a helper, where going on with the pass would take a
        // root search each.
        const auto first_out_of_bracket = [&](const I& shapes, std::size_t section) -> std::size_t {
            for (std::size_t k = section + 1; k <= all; ++k) {
                if (!far[k]) continue;
                Real min;
                Real max;
                {
                    const auto store = cell.borrow();
                    min = Traits::min_value_after(k, store->times, store->data, false);
                    max = Traits::max_value_after(k, store->times, store->data, false);
                }
                const auto moved = [&](Real v) {
                    {
                        auto store = cell.borrow_mut();
                        for (std::size_t j = section + 1; j < k; ++j) Traits::store_node(store->data, j, v);
                    }
                    return error(shapes, k, v);
                };
                const Real low = moved(min);
                const Real high = moved(max);
                if (std::isfinite(low) && std::isfinite(high) && (low > 0.0) == (high > 0.0)) return k;
            }
            return 0;
        };

        // Nodes 1 to `upto` solved again together on `scheme` from the nodes in
        // place (those after them as they stand, the curve ending at node
        // `last`) until every helper up to `upto` meets its quote: a node
        // moves the shapes of its neighbours' sections, so an FRA read at a
        // section's tail and the swap after it settle together. First sweeps
        // of node-by-node solves; where such an FRA keeps them swinging,
        // Newton's steps on all the nodes at once. False where they do not
        // settle.
        // the factors of the last Jacobian a settle computed, and what it was of
        struct Factored {
            const I* scheme = nullptr;
            std::size_t m = 0;
            std::size_t last = 0;
        };
        Factored factored;
        std::vector<Real> prefix_errors;
        std::vector<Real> factors;
        std::vector<std::size_t> pivots;
        // `first`: the first helper whose error may have moved since the nodes were last settled
        const auto settle = [&](const I& scheme, std::size_t upto, std::size_t last, std::size_t first = 1) -> bool {
            constexpr std::size_t max_sweeps = 3;
            // Newton's steps: each costs a curve per node, so only for short strips
            constexpr std::size_t max_newton_nodes = 60;
            constexpr std::size_t max_newton_steps = 12;
            const Real target = 1e-2 * accuracy;
            // a helper reads the sections up to its pillar, and a node
            // moves its neighbours' too: the helpers before the first
            // node a sweep moved (but one) keep their errors
            std::size_t from = first;
            bool settled = false;
            for (std::size_t sweep = 0; sweep <= max_sweeps && !settled; ++sweep) {
                std::size_t moved = 0;
                bool built = false;
                for (std::size_t j = from; j <= upto; ++j) {
                    Real e;
                    try {
                        if (!built) cell.borrow_mut()->rebuild(scheme, last);
                        built = true;
                        e = Shared::quote_error(helper_at(j));
                    } catch (const CoreError&) {
                        return false;
                    }
                    if (std::fabs(e) <= target) continue;
                    if (sweep == max_sweeps) break;
                    if (solve(scheme, j, last).second) return false;
                    built = false;
                    if (moved == 0) moved = j;
                }
                settled = moved == 0 && sweep < max_sweeps;
                from = moved > 1 ? moved - 1 : 1;
            }
            if (!settled) {
                const std::size_t m = upto;
                if (m > max_newton_nodes) return false;
                std::vector<Real> r(m);
                std::vector<Real> trial(m);
                std::vector<Real> step(m);
                std::vector<Real> base(m);
                // every helper's error on the nodes in place; false where one fails
                const auto errors = [&](std::vector<Real>& out) {
                    try {
                        cell.borrow_mut()->rebuild(scheme, last);
                        for (std::size_t j = 1; j <= m; ++j) out[j - 1] = Shared::quote_error(helper_at(j));
                    } catch (const CoreError&) {
                        return false;
                    }
                    return std::all_of(out.begin(), out.end(), [](Real e) { return std::isfinite(e); });
                };
                const auto worst = [](const std::vector<Real>& v) {
                    Real w = 0.0;
                    for (const Real e : v) w = std::fmax(w, std::fabs(e));
                    return w;
                };
                // the Jacobian by differences (helper j reads nodes up to j + 1), factorised with partial
                // pivoting into `factors`; false where it is singular
                const auto factorise = [&]() -> bool {
                    factors.assign(m * m, 0.0);
                    pivots.assign(m, 0);
                    factored = Factored{};
                    for (std::size_t c = 1; c <= m; ++c) {
                        const Real x = cell.borrow()->data[c];
                        const Real h = 1e-6 * std::fmax(std::fabs(x), 1e-2);
                        bool priced = true;
                        try {
                            {
                                auto store = cell.borrow_mut();
                                Traits::store_node(store->data, c, x + h);
                                store->rebuild(scheme, last);
                            }
                            for (std::size_t j = c > 1 ? c - 1 : 1; j <= m; ++j)
                                factors[(j - 1) * m + (c - 1)] = (Shared::quote_error(helper_at(j)) - r[j - 1]) / h;
                        } catch (const CoreError&) {
                            priced = false;
                        }
                        Traits::store_node(cell.borrow_mut()->data, c, x);
                        if (!priced) return false;
                    }
                    for (std::size_t c = 0; c < m; ++c) {
                        std::size_t p = c;
                        for (std::size_t j = c + 1; j < m; ++j)
                            if (std::fabs(factors[j * m + c]) > std::fabs(factors[p * m + c])) p = j;
                        if (!(std::fabs(factors[p * m + c]) > 0.0)) return false;
                        pivots[c] = p;
                        if (p != c)
                            for (std::size_t q = 0; q < m; ++q) std::swap(factors[p * m + q], factors[c * m + q]);
                        for (std::size_t j = c + 1; j < m; ++j) {
                            const Real f = factors[j * m + c] / factors[c * m + c];
                            factors[j * m + c] = f;
                            if (f == 0.0) continue;
                            for (std::size_t q = c + 1; q < m; ++q) factors[j * m + q] -= f * factors[c * m + q];
                        }
                    }
                    factored = Factored{&scheme, m, last};
                    return true;
                };
                if (!errors(r)) return false;
                // Newton's steps; the factors of an earlier Jacobian serve (chord steps: the next node's value
                // moves little between calls) while each step at least halves the worst error
                bool fresh = !(factored.scheme == &scheme && factored.m == m && factored.last == last);
                for (std::size_t k = 0; k < max_newton_steps && worst(r) > target; ++k) {
                    poll_interrupt();
                    if (fresh && !factorise()) return false;
                    for (std::size_t j = 0; j < m; ++j) step[j] = -r[j];
                    for (std::size_t c = 0; c < m; ++c) {
                        std::swap(step[c], step[pivots[c]]);
                        for (std::size_t j = c + 1; j < m; ++j) step[j] -= factors[j * m + c] * step[c];
                    }
                    for (std::size_t c = m; c-- > 0;) {
                        Real v = step[c];
                        for (std::size_t q = c + 1; q < m; ++q) v -= factors[c * m + q] * step[q];
                        step[c] = v / factors[c * m + c];
                    }
                    // the step, halved until the worst error falls
                    {
                        const auto store = cell.borrow();
                        for (std::size_t c = 0; c < m; ++c) base[c] = store->data[c + 1];
                    }
                    bool fell = false;
                    Real t = 1.0;
                    for (int halving = 0; halving < 8 && !fell; ++halving, t *= 0.5) {
                        {
                            auto store = cell.borrow_mut();
                            for (std::size_t c = 0; c < m; ++c)
                                Traits::store_node(store->data, c + 1, base[c] + t * step[c]);
                        }
                        fell = errors(trial) && worst(trial) < worst(r);
                    }
                    if (!fell) {
                        {
                            auto store = cell.borrow_mut();
                            for (std::size_t c = 0; c < m; ++c) Traits::store_node(store->data, c + 1, base[c]);
                        }
                        // a stale Jacobian is computed again at the nodes reached
                        if (fresh || !errors(r)) return false;
                        fresh = true;
                        continue;
                    }
                    fresh = !(worst(trial) <= 0.5 * worst(r));
                    std::swap(r, trial);
                }
                if (worst(r) > target) return false;
            }
            return true;
        };

        QuotedCause found;
        Stop first;
        near = &kept;
        reset();
        {
            auto store = cell.borrow_mut();
            std::copy_n(kept.begin(), carried + 1, store->data.begin());
        }
        pass(floored, free, carried + 1, count, first, true);
        near = nullptr;
        if (first.section != 0 && first.node == 0 && first.root && with_unmet) {
            // a helper past the section that the iterative bootstrap's pass would stop at
            std::vector<Real> nodes;
            {
                const auto store = cell.borrow();
                nodes.assign(store->data.begin(), store->data.end());
            }
            if (const std::size_t k = first_out_of_bracket(floored, first.section); k != 0) {
                {
                    auto store = cell.borrow_mut();
                    std::copy(nodes.begin(), nodes.end(), store->data.begin());
                    Traits::store_node(store->data, first.section, *first.root);
                }
                pass(floored, free, first.section + 1, k, first, false);
            }
        }
        if (first.node != 0 && first.node != first.section && with_unmet) {
            found.node = first.node;
            found.unmet = std::move(first.failure);
        }
        if (found.node != 0 && certain) {
            // The node's helper misses its quote at both ends of the bracket,
            // on the same side, with the next node anywhere from zero to the
            // bracket's top (it bends the node's section), the nodes before it
            // as the pass left them; and either by more than ten percentage
            // points (the quote is absurd: the nodes before it, solved again,
            // would move it far less) or with no helper up to it moved by
            // shapes of other settings (they read what the quotes fix, which
            // the pass met): no curve meets it. (Otherwise a curve grown
            // window by window carries shapes a first pass does not: it may
            // meet a quote that such a pass misses by less.)
            constexpr Real absurd_miss = 0.1;
            const std::size_t i = found.node;
            // the last node has no next one to bend it
            const std::size_t last = i < all ? i + 1 : i;
            const std::size_t bends = i < all ? std::size(BENDS) : 1;
            bool held = true;
            {
                const std::vector<Real> passed = cell.borrow()->data;
                Real ends[2];
                {
                    const auto store = cell.borrow();
                    ends[0] = Traits::min_value_after(i, store->times, store->data, false);
                    ends[1] = Traits::max_value_after(i, store->times, store->data, false);
                }
                // whether the helper misses so at every point; `settled`: with the nodes before it solved again
                // for their helpers at each end (the next node moves no section before the node)
                const auto misses_everywhere = [&](bool settled) {
                    std::optional<bool> side;
                    // the shapes move no helper's error up to the node by a hundredth of its miss: the quotes fix
                    // what those helpers read, and a miss of any size is certain
                    bool fixed = true;
                    bool absurd = true;
                    for (const Real end : ends) {
                        {
                            auto store = cell.borrow_mut();
                            std::copy(passed.begin(), passed.end(), store->data.begin());
                            Traits::store_node(store->data, i, end);
                        }
                        for (std::size_t b = 0; b < bends; ++b) {
                            Real e = std::numeric_limits<Real>::quiet_NaN();
                            try {
                                if (last > i) Traits::store_node(cell.borrow_mut()->data, last, BENDS[b]);
                                if (!settled || i == 1 || b > 0 || settle(floored, i - 1, last)) {
                                    cell.borrow_mut()->rebuild(floored, last);
                                    e = Shared::quote_error(helper_at(i));
                                    // on shapes that keep every average (the floor does not where a node is below
                                    // zero); the helpers before the node read no section the next node moves
                                    if (fixed) {
                                        const std::size_t from = b == 0 ? 1 : i;
                                        prefix_errors.resize(i);
                                        cell.borrow_mut()->rebuild(free, last);
                                        for (std::size_t j = from; j <= i; ++j)
                                            prefix_errors[j - 1] = Shared::quote_error(helper_at(j));
                                        cell.borrow_mut()->rebuild(other_free, last);
                                        for (std::size_t j = from; j <= i && fixed; ++j)
                                            fixed = std::fabs(Shared::quote_error(helper_at(j)) -
                                                              prefix_errors[j - 1]) <= 1e-2 * std::fabs(e);
                                    }
                                }
                            } catch (const CoreError&) {
                                // unpriced: not known to miss
                            }
                            absurd = absurd && std::fabs(e) > absurd_miss;
                            if (!(std::isfinite(e) && (absurd || fixed) && (!side || *side == (e > 0.0))))
                                return false;
                            side = e > 0.0;
                        }
                    }
                    return true;
                };
                // first from the nodes the pass left, which costs no solve: a helper that then misses less is no cause
                held = misses_everywhere(false) && misses_everywhere(true);
                auto store = cell.borrow_mut();
                std::copy(passed.begin(), passed.end(), store->data.begin());
            }
            found.unmet_settled = held && !refused;
        }
        if (first.section != 0) {
            // The same nodes on the shapes of other settings, over the nodes up
            // to the section: a node whose helper then misses its quote is
            // solved again there (the first section's is, where its helper
            // starts inside it), and so is the section's own. The section is
            // named where those shapes too put it out of the floor's reach; its
            // figure where they agree on it. (A pass of its own on those shapes
            // would solve every node again.)
            const std::size_t section = first.section;
            const std::vector<Real> first_nodes = cell.borrow()->data;
            near = &first_nodes;
            // The section's average on `unfloored` (the floor's reach judged on
            // `shapes`), the nodes up to it settled again from the first
            // pass's (or, `warm`, from those in place), with the next node at
            // `next` where given; none where they do not settle or the floor
            // reaches the section.
            const auto need_on = [&](const I& shapes, const I& unfloored, std::optional<Real> next,
                                     bool warm = false) -> std::optional<Real> {
                const std::size_t last = next ? section + 1 : section;
                {
                    auto store = cell.borrow_mut();
                    if (!warm) {
                        std::copy(first_nodes.begin(), first_nodes.end(), store->data.begin());
                        Traits::store_node(store->data, section, first.need);
                    }
                    if (next) Traits::store_node(store->data, last, *next);
                }
                // the next node moves the sections from the section on only: warm, the helpers before it keep
                // their errors
                if (!settle(unfloored, section, last, warm ? section : 1)) return std::nullopt;
                const Real need = cell.borrow()->data[section];
                if (!(need < 0.0) || std::fabs(error(shapes, section, 0.0, last)) <= reach) return std::nullopt;
                return need;
            };
            Traits::store_node(cell.borrow_mut()->data, section, first.need);
            bool held = true;
            bool built = false;
            for (std::size_t j = 1; j < section && held; ++j) {
                Real e;
                try {
                    if (!built) cell.borrow_mut()->rebuild(other_free, section);
                    built = true;
                    e = Shared::quote_error(helper_at(j));
                } catch (const CoreError&) {
                    held = false;
                    break;
                }
                if (std::fabs(e) <= 1e-2 * accuracy) continue;
                held = !solve(other_free, j, section).second;
                built = false;
            }
            const auto [need, unmet] = held ? solve(other_free, section, section)
                                            : std::pair<Real, std::optional<CoreError>>{0.0, std::nullopt};
            if (held && !unmet && need < 0.0 && !(std::fabs(error(other, section, 0.0, section)) <= reach)) {
                found.section = section;
                const Real apart = std::fabs(first.need - need);
                if (apart <= 10.0 * accuracy + 1e-12 * std::fabs(first.need)) found.average = first.need;
                found.settled = found.average || apart <= 1e-3 * std::fabs(first.need);
                // Shapes that disagree: the section's helper reads inside it, and the
                // next node bends it there (the section's end forward averages its
                // own and the next section's). Certain still where, with the next
                // node anywhere from zero to the bracket's top, both settings keep
                // the section out of the floor's reach.
                if (bent && !found.settled && section < count) {
                    // rising, each solve from the nodes of the one before
                    const std::pair<const I*, const I*> settings[] = {{&floored, &free}, {&other, &other_free}};
                    bool below = true;
                    for (const auto& [shapes, unfloored] : settings) {
                        bool warm = false;
                        for (const Real next : BENDS) {
                            below = below && need_on(*shapes, *unfloored, next, warm).has_value();
                            warm = true;
                        }
                    }
                    found.settled = below;
                }
            }
            near = nullptr;
        }
        {
            auto store = cell.borrow_mut();
            std::copy(kept.begin(), kept.end(), store->data.begin());
            if (kept_interpolation) store->install(std::move(*kept_interpolation));
        }
        if (refused || (found.node == 0 && found.section == 0)) return std::nullopt;
        return found;
    } else {
        return std::nullopt;
    }
}

}  // namespace quoted_averages_detail
}  // namespace orvane
