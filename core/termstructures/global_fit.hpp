// What a global fit's solve and its refusals share: the curves it serves,
// the state one solve fixes, how far a fit misses its quotes in units of
// rate (the ten-point rule of a least-squares fit), and the search that
// follows a refusal, leaving out one quote at a time (GlobalRemovalSearch).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/math/array.hpp"
#include "core/math/interpolations/linear_interpolation.hpp"
#include "core/math/interpolations/log_linear_interpolation.hpp"
#include "core/math/optimization/normal_equations.hpp"
#include "core/termstructures/bootstrap_helper.hpp"
#include "core/termstructures/iterative_bootstrap.hpp"
#include "core/termstructures/yield/rate_helper.hpp"
#include "core/termstructures/yield/yield_bootstrap_traits.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

// The curves a global bootstrap serves: discount factors, interpolated
// linearly or log-linearly, priced by rate helpers.
template <class C>
concept GlobalBootstrapCurve =
    PiecewiseCurve<C> && std::same_as<typename C::traits_type, Discount> &&
    std::same_as<typename C::helper_type, RateHelper> &&
    (std::same_as<typename C::interpolator_type, Linear> || std::same_as<typename C::interpolator_type, LogLinear>);

// What `setup` fixes for the rest of one solve.
struct GlobalBootstrapState {
    // the alive curve helpers (pillar after the reference date), in the curve's order
    std::vector<std::shared_ptr<RateHelper>> helpers;
    // the weight of each alive helper
    std::vector<Real> weights;
    // the solved nodes: node dates minus the reference node
    std::size_t node_count = 0;
    // the starting point is the previous solution
    bool seeded = false;
};

namespace global_bootstrap_detail {
// `refusal` followed by "; furthest off where the solve stopped: {label},
// missing its quote by {error}".
[[nodiscard]] CoreError with_furthest(const CoreError& refusal, std::string_view label, Real error);

// How far a least-squares fit may leave a quote, in units of rate: ten
// percentage points.
inline constexpr Real FAR_MISS = 0.1;
// The parallel move of the zero rates over which a quote's move per unit of
// rate is measured.
inline constexpr Real RATE_STEP = 1e-4;
// A price quote's miss is read in rate through how far the quote moves per
// unit of a parallel move of the zero rates (100 for a futures price, a
// bond's duration times 100); a rate quote's miss is its own.
using bootstrap_helper_detail::PRICE_QUOTE;
// The quasi-Newton steps of each refit of the removal search (fewer
// where the solve itself was given fewer iterations).
inline constexpr std::size_t SEARCH_ITERATIONS = 20;
// The fresh Jacobians each refit may take where its updated one goes stale.
inline constexpr std::size_t SEARCH_REFRESHES = 3;
// The best-ranked helpers the removal search refits.
inline constexpr std::size_t SEARCH_REFITS = 2;
// The quasi-Newton steps without each helper that rank it.
inline constexpr std::size_t SEARCH_STEPS = 2;
// The helpers ranked, of a longer strip, picked by one step without each
// from each start.
inline constexpr std::size_t SEARCH_SHORTLIST = 6;
// Above this many helpers, the steps' normal equations follow by low-rank
// updates of their inverse rather than formed anew each step.
inline constexpr std::size_t SEARCH_INCREMENTAL_FROM = 40;
// The differenced Jacobians' worth of evaluations the refits may spend.
inline constexpr std::size_t SEARCH_REFIT_JACOBIANS = 12;
// The halvings of a quasi-Newton step that cannot be priced.
inline constexpr std::size_t SEARCH_HALVINGS = 2;
// The move of a log discount factor over which the search's linearisation
// differences the weighted quote errors.
inline constexpr Real NODE_STEP = 1e-6;

// Node k+1 := exp(x[k]) for k < node_count.
template <GlobalBootstrapCurve C>
void set_nodes(const C& curve, std::size_t node_count, std::span<const Real> x) {
    auto store = curve.node_store().borrow_mut();
    for (std::size_t k = 0; k < node_count; ++k) store->data[k + 1] = std::exp(x[k]);
    store->rebuild(curve.interpolator(), node_count);
}

// Which helpers a move of one node reaches. Linear and log-linear discount
// factors up to node k's date read only nodes 0..k, so a move of node k+1
// leaves every helper that reads no later date priced, to the bit, as before.
class NodeReach {
public:
    template <GlobalBootstrapCurve C>
    NodeReach(const C& curve, const GlobalBootstrapState& state) {
        const auto store = curve.node_store().borrow();
        node_dates_.assign(store->dates.begin(), store->dates.begin() + static_cast<std::ptrdiff_t>(state.node_count));
        latest_.reserve(state.helpers.size());
        for (const auto& helper : state.helpers)
            latest_.push_back(BootstrapHelperShared<RateHelper>::latest_relevant_date(*helper));
    }
    // Whether a move of node k+1 reaches helper i.
    [[nodiscard]] bool reaches(std::size_t k, std::size_t i) const noexcept { return latest_[i] > node_dates_[k]; }

private:
    std::vector<Date> node_dates_;
    std::vector<Date> latest_;
};

// Sets nodes 1..n of the store to the fresh start (a flat 5% zero curve,
// node after node) and returns their logarithms.
template <GlobalBootstrapCurve C>
Array fresh_start(const C& curve, std::size_t node_count) {
    using Traits = typename C::traits_type;
    Array x0 = Array::with_size(node_count);
    auto store = curve.node_store().borrow_mut();
    for (std::size_t i = 1; i <= node_count; ++i) {
        store->data[i] = Traits::guess(i, store->times, store->data, false);
        x0[i - 1] = std::log(store->data[i]);
    }
    store->rebuild(curve.interpolator(), node_count);
    return x0;
}

// Each helper's miss at the current nodes in units of rate (NaN where it
// cannot be told, zero for a helper of zero weight): a rate quote's error,
// a price quote's (PRICE_QUOTE) divided by how far the quote moves per unit
// of a parallel move of the zero rates, where that exceeds one. Misses
// within FAR_MISS in the quote's own units price nothing again.
template <GlobalBootstrapCurve C>
std::vector<Real> rate_misses(const C& curve, const GlobalBootstrapState& state) {
    using Shared = BootstrapHelperShared<RateHelper>;
    const std::size_t n = state.helpers.size();
    std::vector<Real> errors(n, 0.0);
    bool far = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (state.weights[i] == 0.0) continue;
        errors[i] = Shared::quote_error(*state.helpers[i]);
        far = far || !(std::fabs(errors[i]) <= FAR_MISS);
    }
    std::vector<Real> misses(n);
    for (std::size_t i = 0; i < n; ++i) misses[i] = std::isnan(errors[i]) ? errors[i] : std::fabs(errors[i]);
    if (!far) return misses;
    std::vector<Real> nodes;
    {
        auto store = curve.node_store().borrow_mut();
        nodes = store->data;
        for (std::size_t j = 1; j <= state.node_count; ++j) store->data[j] *= std::exp(-RATE_STEP * store->times[j]);
        store->rebuild(curve.interpolator(), state.node_count);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!(misses[i] > FAR_MISS) || !(std::fabs(Shared::quote_value(*state.helpers[i])) >= PRICE_QUOTE)) continue;
        try {
            const Real per_rate = std::fabs(Shared::quote_error(*state.helpers[i]) - errors[i]) / RATE_STEP;
            if (per_rate > 1.0) misses[i] /= per_rate;
        } catch (const CoreError&) {
            // a quote that cannot be priced off the moved curve keeps its own units
        }
    }
    auto store = curve.node_store().borrow_mut();
    store->data = nodes;
    store->rebuild(curve.interpolator(), state.node_count);
    return misses;
}

// How far helper i's quote lies from the curve at the current nodes, in
// units of rate: its miss, divided, for a quote that moves more than
// PRICE_QUOTE per unit of a parallel move of the zero rates (a price), by
// that move. The move is measured, not read off the quote's size, so a rate
// typed as 50 stays a rate. The nodes are moved and put back.
template <GlobalBootstrapCurve C>
Real rate_distance(const C& curve, const GlobalBootstrapState& state, std::size_t i) {
    using Shared = BootstrapHelperShared<RateHelper>;
    const RateHelper& helper = *state.helpers[i];
    const Real error = Shared::quote_error(helper);
    std::vector<Real> nodes;
    {
        auto store = curve.node_store().borrow_mut();
        nodes = store->data;
        for (std::size_t j = 1; j <= state.node_count; ++j) store->data[j] *= std::exp(-RATE_STEP * store->times[j]);
        store->rebuild(curve.interpolator(), state.node_count);
    }
    Real per_rate = 0.0;
    try {
        per_rate = std::fabs(Shared::quote_error(helper) - error) / RATE_STEP;
    } catch (const CoreError&) {
        // a quote that cannot be priced off the moved curve keeps its own units
    }
    auto store = curve.node_store().borrow_mut();
    store->data = nodes;
    store->rebuild(curve.interpolator(), state.node_count);
    return per_rate > PRICE_QUOTE ? std::fabs(error) / per_rate : std::fabs(error);
}

// The index of the largest of `misses` (NaN counting as the largest).
inline std::size_t largest(std::span<const Real> misses) {
    std::size_t worst = 0;
    for (std::size_t i = 1; i < misses.size(); ++i)
        if (std::isnan(misses[i]) ? !std::isnan(misses[worst]) : misses[i] > misses[worst]) worst = i;
    return worst;
}

}  // namespace global_bootstrap_detail

// The search that follows a fresh solve refused over its quotes: it leaves
// out one quote at a time and refits the others. It runs after the decision
// and never changes it, and it reports evidence, never a verdict: every
// helper whose removal lets the others fit, among those it refits, is named
// with the miss of the curve they fit on (a curve the decision keeps on the
// other helpers: a square strip repricing them, a least-squares one within
// FAR_MISS of them, while it misses that quote beyond the same bound), the
// furthest off first, followed by the helpers it refitted (it stops at the
// first removal that fits, so others may fit too); where none does, the
// helpers it refitted are listed.
// Without helper k, its own node is held on the flat forward between its
// neighbours (off_the_line), so the strip stays as square as the solve was.
// The refits are quasi-Newton: the weighted quote errors are differenced at
// each start (the refused point and the fresh start, one where they are the
// same), and each Gauss-Newton step's Jacobian is updated by Broyden's rule,
// so a step costs one evaluation; a step that does not halve the worst miss
// of the others has the Jacobian differenced again, up to SEARCH_REFRESHES
// times. On a strip of more than SEARCH_INCREMENTAL_FROM helpers the normal
// equations of the steps follow a helper left out and each Broyden update by
// low-rank updates of their inverse (NormalEquations), so a step costs
// O(nodes^2) beyond its evaluation; a shorter strip forms them anew each
// step. The ranking (ranked) takes, on a strip of more than SEARCH_SHORTLIST
// helpers, one step without each helper from each start and keeps the
// SEARCH_SHORTLIST whose step misses the others least against the miss of
// the helper left out; it takes SEARCH_STEPS
// steps without each of those from each start, keeping the least worst miss
// of the others against the miss of the helper left out; the SEARCH_REFITS
// best-ranked helpers are refitted in that order until one fits (and the
// next-ranked too where the steps that ranked it leave its quote further off,
// in units of rate, than the one that fits), then the other helpers on its
// pillar, each for up to `iterations` steps from its
// better start, then from the other, and judged on the curve it reaches.
// The ranking picks whom to refit, and in which order; the refits decide.
// The search solves the helpers' nodes only (no penalties, extra variables
// as they stand) and spends at most its budget of evaluations (budget): the ranking
// in full and SEARCH_REFIT_JACOBIANS differenced Jacobians' worth of
// refits, a refit begun where the budget is not yet spent, and a few
// pricings to judge each. The nodes are left as trial values.
template <GlobalBootstrapCurve C>
class GlobalRemovalSearch {
public:
    // `end`: the unknowns where the refused solve stopped; `accuracy`: the
    // move of a log discount factor below which a refit has converged.
    GlobalRemovalSearch(const C& curve, const GlobalBootstrapState& state, const Array& end, Real accuracy,
                        std::size_t iterations)
        : curve_(curve), state_(state), end_(end), accuracy_(accuracy),
          iterations_(std::max<std::size_t>(iterations, 3)), budget_(budget(state)),
          incremental_(state.helpers.size() > global_bootstrap_detail::SEARCH_INCREMENTAL_FROM), reach_(curve, state),
          work_(state.helpers.size(), state.node_count) {}

    // The refusal followed by what the refits found
    // (bootstrap_helper_detail::with_removals).
    [[nodiscard]] CoreError explain(const CoreError& refusal) {
        search();
        return evidence(refusal);
    }
    // As explain, followed by the helper furthest off where the solve
    // stopped when no removal lets the others fit (for a refusal that does
    // not name it).
    [[nodiscard]] CoreError explain_with_furthest(const CoreError& refusal) {
        namespace detail = global_bootstrap_detail;
        search();
        const CoreError found = evidence(refusal);
        if (!fits_.empty()) return found;
        try {
            if (end_.size() < state_.node_count) return found;
            set_nodes(end_.data());
            const std::size_t furthest = detail::largest(detail::rate_misses(curve_, state_));
            return detail::with_furthest(found, distinct_label(state_.helpers, furthest),
                                         BootstrapHelperShared<RateHelper>::quote_error(*state_.helpers[furthest]));
        } catch (const CoreError&) {
            return found;
        }
    }

private:
    // What the refit without one helper leaves: that helper's quote error,
    // and how far that lies in units of rate (rate_distance).
    struct Without {
        std::size_t helper;
        Real error;
        Real distance;
    };
    // A start of the steps: the log discount factors, their weighted quote
    // errors and the Jacobian differenced there (row-major), usable once
    // every difference is finite; and the normal equations of every helper's
    // row, where they are not singular (formed), from which those without one
    // helper follow by a low-rank update.
    struct Start {
        Start(std::size_t helpers, std::size_t nodes)
            : x(nodes), errors(helpers), jacobian(helpers * nodes), normal(nodes) {}
        std::vector<Real> x, errors, jacobian;
        NormalEquations normal;
        bool usable = false, formed = false;
    };
    // The work arrays, allocated once per search: the starts, the current
    // point of the steps with its errors and updated Jacobian, a step's end
    // and errors, the normal equations of the steps, the row that holds the
    // node left out on the line (empty where there is none), and a step's
    // gradient and Broyden terms.
    struct Work {
        Work(std::size_t helpers, std::size_t nodes)
            : starts{Start(helpers, nodes), Start(helpers, nodes)}, base(nodes), trial(nodes), residuals(helpers),
              moved(helpers), jacobian(helpers * nodes), normal(nodes), direct(nodes * nodes), rhs(nodes), line(nodes),
              gradient(nodes), broyden(helpers), predicted(helpers, 0.0), start_of(helpers, 0) {
            line.clear();
        }
        std::array<Start, 2> starts;
        std::vector<Real> base, trial, residuals, moved, jacobian;
        NormalEquations normal;
        // the normal equations of a short strip's step, formed anew each step
        std::vector<Real> direct;
        std::vector<Real> rhs, line, gradient, broyden;
        // the node the line row holds
        std::size_t line_node = 0;
        // the quote error of the helper left out where the steps missed the others least, and how far that
        // lies in units of rate on the updated Jacobian (predicted_distance)
        Real own = 0.0, own_distance = 0.0;
        // each ranked helper's own_distance from the steps that ranked it
        std::vector<Real> predicted;
        // the start each helper's refit takes (the one ranked better)
        std::vector<std::size_t> start_of;
    };

    // Refits the best-ranked helpers, best first, until one fits, and the
    // next-ranked too where the steps that ranked it put its quote further off
    // than the one whose removal fits (the report would list it first), then
    // the other helpers on the first one's pillar (either of two quotes on one
    // node lets the others fit); keeps every refit that fits and every helper
    // refitted, in the strip's order.
    void search() {
        const std::vector<std::size_t> order = ranked();
        for (std::size_t r = 0; r < order.size(); ++r) {
            if (!refit(order[r])) break;
            if (fits_.empty()) continue;
            if (r + 1 < order.size() && work_.predicted[order[r + 1]] > std::fabs(fits_.front().distance))
                (void)refit(order[r + 1]);
            break;
        }
        if (!fits_.empty()) {
            for (const std::size_t k : on_the_pillar(fits_.front().helper)) {
                if (std::find(tried_.begin(), tried_.end(), k) != tried_.end()) continue;
                if (!refit(k)) break;
            }
        }
        std::sort(tried_.begin(), tried_.end());
        std::sort(fits_.begin(), fits_.end(), [](const Without& a, const Without& b) { return a.helper < b.helper; });
    }
    // Refits the strip without helper k, where the budget is not spent, and
    // keeps it as tried and what fits; false where the budget is spent.
    bool refit(std::size_t k) {
        if (spent()) return false;
        tried_.push_back(k);
        if (std::optional<Without> fit = fits_without(k)) fits_.push_back(*fit);
        return true;
    }
    // Whether the search has spent its budget of evaluations.
    [[nodiscard]] bool spent() const noexcept { return evaluations_ >= budget_; }

    // The refusal followed by the refits that fit and the helpers refitted
    // (the search refitted no others), or by the helpers refitted.
    [[nodiscard]] CoreError evidence(const CoreError& refusal) const {
        // two helpers of the strip may read the same: their labels tell them apart
        std::vector<std::size_t> named;
        for (const Without& fit : fits_) named.push_back(fit.helper);
        named.insert(named.end(), tried_.begin(), tried_.end());
        const std::vector<std::string> labels = distinct_labels(state_.helpers, named);
        std::vector<bootstrap_helper_detail::Removal> removals;
        for (std::size_t f = 0; f < fits_.size(); ++f)
            removals.push_back({labels[f], fits_[f].error, fits_[f].distance});
        std::string tried;
        for (std::size_t t = fits_.size(); t < labels.size(); ++t) tried += (tried.empty() ? "" : "; ") + labels[t];
        const CoreError found = bootstrap_helper_detail::with_removals(refusal, removals, tried);
        if (fits_.empty()) return found;
        return CoreError(found.message() + "; the search left out only: " + tried, found.file(), found.line());
    }

    // The other helpers of non-zero weight on helper k's pillar.
    [[nodiscard]] std::vector<std::size_t> on_the_pillar(std::size_t k) const {
        using Shared = BootstrapHelperShared<RateHelper>;
        const Date pillar = Shared::pillar_date(*state_.helpers[k]);
        std::vector<std::size_t> same;
        for (std::size_t i = 0; i < state_.helpers.size(); ++i)
            if (i != k && state_.weights[i] != 0.0 && Shared::pillar_date(*state_.helpers[i]) == pillar)
                same.push_back(i);
        return same;
    }

    // The helpers of non-zero weight to refit, best-ranked first (at most
    // SEARCH_REFITS): those whose steps without them from either start miss
    // the other helpers least against how far they leave the helper left out
    // (against_own). Differences the starts.
    std::vector<std::size_t> ranked() {
        std::vector<std::size_t> helpers;
        for (std::size_t k = 0; k < state_.helpers.size(); ++k)
            if (state_.weights[k] != 0.0) helpers.push_back(k);
        // a lone quote leaves no others to refit
        if (helpers.size() < 2) return {};
        const std::size_t nodes = state_.node_count;
        const bool ended = end_.size() >= nodes;
        if (ended) start_at(end_.data().first(nodes), work_.starts[0]);
        const Array fresh = global_bootstrap_detail::fresh_start(curve_, nodes);
        // a solve refused at its first point (a quote of 1e300) ended where the fresh start lies: one start serves
        if (!ended || !std::equal(fresh.begin(), fresh.end(), end_.begin())) start_at(fresh.data(), work_.starts[1]);
        shortlist(helpers);
        std::vector<Real> misses(state_.helpers.size(), std::numeric_limits<Real>::infinity());
        for (std::size_t s = 0; s < work_.starts.size(); ++s) {
            if (!work_.starts[s].usable) continue;
            for (const std::size_t k : helpers) {
                const Real miss =
                    against_own(steps_without(k, work_.starts[s], global_bootstrap_detail::SEARCH_STEPS, 0));
                if (miss < misses[k]) {
                    misses[k] = miss;
                    work_.predicted[k] = work_.own_distance;
                    work_.start_of[k] = s;
                }
            }
        }
        // a helper no step without it could be priced from is not refitted
        std::erase_if(helpers, [&](std::size_t k) { return !(misses[k] < std::numeric_limits<Real>::infinity()); });
        std::stable_sort(helpers.begin(), helpers.end(),
                         [&](std::size_t a, std::size_t b) { return misses[a] < misses[b]; });
        if (helpers.size() > global_bootstrap_detail::SEARCH_REFITS)
            helpers.resize(global_bootstrap_detail::SEARCH_REFITS);
        return helpers;
    }

    // What ranks a helper: the others' worst miss after the steps without it
    // (steps_without), against the miss of the helper left out there (a
    // wrong quote's removal leaves the others close and itself far), the
    // largest finite value where that miss is zero.
    [[nodiscard]] Real against_own(Real others) const {
        if (!(others < std::numeric_limits<Real>::infinity())) return others;
        return work_.own > 0.0 ? others / work_.own : std::numeric_limits<Real>::max();
    }

    // The evaluations the search may spend: its ranking in full (both starts
    // differenced; SEARCH_STEPS steps without each helper from each start,
    // or on a strip of more than SEARCH_SHORTLIST helpers one without each
    // and SEARCH_STEPS without each of the shortlist; every step halved),
    // then SEARCH_REFIT_JACOBIANS differenced Jacobians' worth for the refits.
    static std::size_t budget(const GlobalBootstrapState& state) {
        namespace detail = global_bootstrap_detail;
        const std::size_t jacobian = state.node_count + 1, halved = detail::SEARCH_HALVINGS + 1;
        const std::size_t helpers = state.helpers.size();
        const std::size_t steps = helpers > detail::SEARCH_SHORTLIST
                                      ? helpers + detail::SEARCH_SHORTLIST * detail::SEARCH_STEPS
                                      : helpers * detail::SEARCH_STEPS;
        return 2 * jacobian + 2 * steps * halved + detail::SEARCH_REFIT_JACOBIANS * jacobian;
    }

    // Keeps, of more than SEARCH_SHORTLIST helpers, the SEARCH_SHORTLIST
    // whose first step without them, from either start, misses the others
    // least against the miss of the helper left out (those it cannot price
    // last, in the strip's order): one step each instead of the ranking's
    // SEARCH_STEPS.
    void shortlist(std::vector<std::size_t>& helpers) {
        namespace detail = global_bootstrap_detail;
        if (helpers.size() <= detail::SEARCH_SHORTLIST) return;
        constexpr Real none = std::numeric_limits<Real>::infinity();
        std::vector<Real> misses(state_.helpers.size(), none);
        for (const Start& start : work_.starts) {
            if (!start.usable) continue;
            // A step that cannot be priced is halved only where too few others can be: most such steps chase a
            // quote of 1e300, and halving them would cost two evaluations each for nothing.
            for (const std::size_t k : helpers)
                misses[k] = std::fmin(misses[k], against_own(steps_without(k, start, 1, 0, 0)));
            const auto priced = std::count_if(helpers.begin(), helpers.end(),
                                              [&](std::size_t k) { return misses[k] < none; });
            if (static_cast<std::size_t>(priced) >= detail::SEARCH_SHORTLIST) continue;
            for (const std::size_t k : helpers)
                if (!(misses[k] < none)) misses[k] = steps_without(k, start, 1, 0, detail::SEARCH_HALVINGS);
        }
        std::stable_sort(helpers.begin(), helpers.end(),
                         [&](std::size_t a, std::size_t b) { return misses[a] < misses[b]; });
        helpers.resize(detail::SEARCH_SHORTLIST);
    }

    // The refit of the strip without helper k, where it gives a curve the
    // decision keeps on the others and that misses k beyond the same bound.
    std::optional<Without> fits_without(std::size_t k) {
        // from the start ranked better, then from the other
        for (const std::size_t s : {work_.start_of[k], 1 - work_.start_of[k]}) {
            if (!work_.starts[s].usable) continue;
            (void)steps_without(k, work_.starts[s], iterations_, global_bootstrap_detail::SEARCH_REFRESHES);
            if (std::optional<Without> fit = judged(k)) return fit;
        }
        return std::nullopt;
    }

    // What the refit without helper k leaves at base, where the decision
    // keeps it on the others and it misses k beyond the same bound.
    std::optional<Without> judged(std::size_t k) const {
        namespace detail = global_bootstrap_detail;
        try {
            set_nodes(work_.base);
            std::vector<Real> misses = least_squares() ? detail::rate_misses(curve_, state_) : quote_misses();
            const Real bound = least_squares() ? detail::FAR_MISS : REPRICING_TOLERANCE;
            const Real own = misses[k];
            misses[k] = 0.0;
            if (!(own > bound) || !(misses[detail::largest(misses)] <= bound)) return std::nullopt;
            const Real distance = detail::rate_distance(curve_, state_, k);
            return Without{k, BootstrapHelperShared<RateHelper>::quote_error(*state_.helpers[k]), distance};
        } catch (const CoreError&) {
            // a strip that cannot be priced without k does not fit
            return std::nullopt;
        }
    }

    // Up to `count` Gauss-Newton steps from `start` of the weighted quote
    // errors without helper k's (its own node held on the line), each from
    // the end of the last. Returns the least, over the steps, of the worst
    // quote error of the others (infinity where no step can be priced), and
    // leaves base at the last end reached. A step that cannot be priced is
    // halved, up to SEARCH_HALVINGS times. The steps end where one cannot be
    // priced, moves no log discount factor by more than the accuracy, leaves
    // a square strip's others repricing, or gains nothing on a Jacobian just
    // differenced (no root is near).
    Real steps_without(std::size_t k, const Start& start, std::size_t count, std::size_t refreshes,
                       std::size_t halvings = global_bootstrap_detail::SEARCH_HALVINGS) {
        poll_interrupt();
        Work& w = work_;
        std::copy(start.x.begin(), start.x.end(), w.base.begin());
        std::copy(start.errors.begin(), start.errors.end(), w.residuals.begin());
        std::copy(start.jacobian.begin(), start.jacobian.end(), w.jacobian.begin());
        Real least = std::numeric_limits<Real>::infinity();
        w.own = w.own_distance = 0.0;
        if (!normal_without(k, start)) return least;
        // a square strip's refit is done once the others reprice
        const Real done = least_squares() ? 0.0 : 0.5 * REPRICING_TOLERANCE;
        bool fresh = false;
        for (std::size_t step = 0; step < count && !spent(); ++step) {
            if (!gauss_newton_step(k) || !priced_step(halvings)) break;
            Real worst = 0.0;
            for (std::size_t i = 0; i < state_.helpers.size(); ++i)
                if (i != k && state_.weights[i] != 0.0) worst = std::fmax(worst, std::fabs(w.moved[i] / state_.weights[i]));
            Real length = 0.0;
            for (const Real d : w.rhs) length = std::fmax(length, std::fabs(d));
            broyden_update(k);
            const bool gained = worst < least, halved = worst < 0.5 * least;
            if (gained) {
                w.own = std::fabs(w.moved[k] / state_.weights[k]);
                w.own_distance = predicted_distance(k, w.own);
            }
            least = std::fmin(least, worst);
            if (!(length > accuracy_) || worst <= done || (fresh && !gained)) break;
            // a step that does not halve the worst miss finds the updated Jacobian stale: difference it again
            fresh = !halved && refreshes > 0 && evaluations_ + state_.node_count + 1 <= budget_;
            if (fresh) {
                --refreshes;
                if (!differences_at(w.base, w.residuals, w.jacobian) ||
                    (incremental_ && !w.normal.form(w.jacobian, k, w.line)))
                    break;
            }
        }
        return least;
    }

    // How far a miss of `own` on helper k's quote lies in units of rate, as
    // rate_distance measures it, read off the updated Jacobian: the move of
    // k's quote per unit of a parallel move of the zero rates is its row's
    // sum over the nodes of the derivative times the node's time.
    [[nodiscard]] Real predicted_distance(std::size_t k, Real own) const {
        const std::size_t nodes = state_.node_count;
        const auto store = curve_.node_store().borrow();
        Real per_rate = 0.0;
        for (std::size_t j = 0; j < nodes; ++j) per_rate += work_.jacobian[k * nodes + j] * store->times[j + 1];
        per_rate = std::fabs(per_rate / state_.weights[k]);
        return per_rate > global_bootstrap_detail::PRICE_QUOTE ? own / per_rate : own;
    }

    // Whether the step in rhs from base, halved up to `halvings` times, can
    // be priced: trial its end, moved its weighted errors.
    bool priced_step(std::size_t halvings) {
        for (std::size_t halving = 0;; ++halving) {
            if (weighted_errors(work_.trial, work_.moved)) return true;
            if (halving == halvings) return false;
            for (std::size_t j = 0; j < work_.rhs.size(); ++j) {
                work_.rhs[j] *= 0.5;
                work_.trial[j] = work_.base[j] + work_.rhs[j];
            }
        }
    }

    // Broyden's update of the Jacobian along the last step s (in rhs), then
    // its end made the current point. Each row i moves by c_i s', so the
    // normal equations without helper k move by p s' + s p' + a s s', with
    // p the sum of row i times c_i and a the sum of c_i^2 over i other than k.
    void broyden_update(std::size_t k) {
        Work& w = work_;
        const std::size_t nodes = w.base.size();
        Real length = 0.0;
        for (std::size_t j = 0; j < nodes; ++j) length += w.rhs[j] * w.rhs[j];
        if (length > 0.0) {
            std::fill(w.gradient.begin(), w.gradient.end(), 0.0);
            Real squares = 0.0;
            for (std::size_t i = 0; i < w.residuals.size(); ++i) {
                Real predicted = 0.0;
                for (std::size_t j = 0; j < nodes; ++j) predicted += w.jacobian[i * nodes + j] * w.rhs[j];
                const Real c = (w.moved[i] - w.residuals[i] - predicted) / length;
                w.broyden[i] = c;
                if (i == k || c == 0.0) continue;
                squares += c * c;
                for (std::size_t j = 0; j < nodes; ++j) w.gradient[j] += c * w.jacobian[i * nodes + j];
            }
            for (std::size_t i = 0; i < w.residuals.size(); ++i)
                for (std::size_t j = 0; j < nodes; ++j) w.jacobian[i * nodes + j] += w.broyden[i] * w.rhs[j];
            if (incremental_) w.normal.update(w.gradient, w.rhs, 0.0, 1.0, squares);
        }
        std::copy(w.trial.begin(), w.trial.end(), w.base.begin());
        std::copy(w.moved.begin(), w.moved.end(), w.residuals.begin());
    }

    // The start at x: the weighted quote errors there and their Jacobian.
    void start_at(std::span<const Real> x, Start& start) {
        std::copy(x.begin(), x.end(), start.x.begin());
        start.usable = differences_at(start.x, start.errors, start.jacobian);
        start.formed = incremental_ && start.usable && start.normal.form(start.jacobian, std::nullopt, {});
    }

    // The weighted quote errors at x and their forward differences over
    // NODE_STEP in each node (row-major); false where any is not finite.
    bool differences_at(std::span<const Real> x, std::span<Real> errors, std::span<Real> jacobian) {
        const std::size_t nodes = state_.node_count;
        std::copy(x.begin(), x.end(), work_.trial.begin());
        if (!weighted_errors(work_.trial, errors)) return false;
        for (std::size_t j = 0; j < nodes; ++j) {
            poll_interrupt();
            work_.trial[j] = x[j] + global_bootstrap_detail::NODE_STEP;
            if (!moved_errors(j, errors, work_.moved)) return false;
            work_.trial[j] = x[j];
            for (std::size_t i = 0; i < state_.helpers.size(); ++i)
                jacobian[i * nodes + j] = (work_.moved[i] - errors[i]) / global_bootstrap_detail::NODE_STEP;
        }
        return true;
    }

    // The weighted quote errors at the nodes x; false where one is not
    // finite or cannot be priced.
    bool weighted_errors(std::span<const Real> x, std::span<Real> errors) const {
        ++evaluations_;
        try {
            set_nodes(x);
            for (std::size_t i = 0; i < errors.size(); ++i) {
                errors[i] = weighted_error(i);
                if (!std::isfinite(errors[i])) return false;
            }
            return true;
        } catch (const CoreError&) {
            return false;
        }
    }
    // The same at work_.trial, which moves node j+1 from the point of
    // `base`: a helper the move does not reach keeps its error there.
    bool moved_errors(std::size_t j, std::span<const Real> base, std::span<Real> errors) const {
        ++evaluations_;
        try {
            set_nodes(work_.trial);
            for (std::size_t i = 0; i < errors.size(); ++i) {
                errors[i] = reach_.reaches(j, i) ? weighted_error(i) : base[i];
                if (!std::isfinite(errors[i])) return false;
            }
            return true;
        } catch (const CoreError&) {
            return false;
        }
    }
    [[nodiscard]] Real weighted_error(std::size_t i) const {
        return state_.weights[i] == 0.0
                   ? 0.0
                   : state_.weights[i] * BootstrapHelperShared<RateHelper>::quote_error(*state_.helpers[i]);
    }

    // The normal equations of the steps without helper k from `start`, and
    // the row that holds k's own node on the line (none where another helper
    // reads its pillar): the start's, less k's row, plus the line's (O(nodes^2)),
    // or formed anew where the start's are singular. False where they are.
    bool normal_without(std::size_t k, const Start& start) {
        Work& w = work_;
        const std::size_t nodes = state_.node_count;
        w.line.clear();
        if (const std::optional<std::size_t> node = own_node(k)) {
            // the row is linear in the log discount factors: its gradient is its value at each unit vector
            w.line_node = *node;
            w.line.resize(nodes);
            std::fill(w.trial.begin(), w.trial.end(), 0.0);
            for (std::size_t j = 0; j < nodes; ++j) {
                w.trial[j] = 1.0;
                w.line[j] = off_the_line(w.trial, *node);
                w.trial[j] = 0.0;
            }
        }
        if (!incremental_) return true;
        if (!start.formed) return w.normal.form(w.jacobian, k, w.line);
        w.normal = start.normal;
        const std::span<const Real> row = std::span<const Real>(start.jacobian).subspan(k * nodes, nodes);
        w.normal.update(row, w.line, -1.0, 0.0, 1.0);
        return true;
    }

    // trial := base + the Gauss-Newton step of the weighted errors without
    // helper k's, with the row that holds k's own node on the line in its
    // place (normal_without, kept up to date by broyden_update); false where
    // the normal equations are singular.
    bool gauss_newton_step(std::size_t k) {
        Work& w = work_;
        const std::size_t nodes = state_.node_count;
        std::fill(w.gradient.begin(), w.gradient.end(), 0.0);
        for (std::size_t i = 0; i < state_.helpers.size(); ++i) {
            const Real r = w.residuals[i];
            if (i == k || r == 0.0) continue;
            for (std::size_t j = 0; j < nodes; ++j) w.gradient[j] += w.jacobian[i * nodes + j] * r;
        }
        if (!w.line.empty()) {
            const Real r = off_the_line(w.base, w.line_node);
            for (std::size_t j = 0; j < nodes; ++j) w.gradient[j] += w.line[j] * r;
        }
        if (!incremental_) return direct_step(k);
        if (!w.normal.solve(w.gradient, w.rhs)) return false;
        for (std::size_t j = 0; j < nodes; ++j) w.trial[j] = w.base[j] + w.rhs[j];
        return true;
    }

    // The step of gauss_newton_step with its normal equations formed and
    // solved by Cholesky (a ridge of 1e-12 of the largest diagonal term), as
    // a short strip takes it.
    bool direct_step(std::size_t k) {
        Work& w = work_;
        const std::size_t nodes = state_.node_count;
        std::fill(w.direct.begin(), w.direct.end(), 0.0);
        std::fill(w.rhs.begin(), w.rhs.end(), 0.0);
        for (std::size_t i = 0; i < state_.helpers.size(); ++i)
            if (i != k) add_row(std::span<const Real>(w.jacobian).subspan(i * nodes, nodes), w.residuals[i]);
        if (!w.line.empty()) add_row(w.line, off_the_line(w.base, w.line_node));
        if (!cholesky_solve(w.direct, w.rhs)) return false;
        for (std::size_t j = 0; j < nodes; ++j) w.trial[j] = w.base[j] + w.rhs[j];
        return true;
    }

    // Adds the row g with residual r to the normal equations of the step
    // (normal += g g', rhs -= g r).
    void add_row(std::span<const Real> g, Real r) {
        const std::size_t nodes = g.size();
        for (std::size_t a = 0; a < nodes; ++a) {
            if (g[a] == 0.0) continue;
            for (std::size_t b = 0; b < nodes; ++b) work_.direct[a * nodes + b] += g[a] * g[b];
            work_.rhs[a] -= g[a] * r;
        }
    }

    // Solves m y = rhs in place of rhs (m symmetric, row-major, overwritten
    // by its Cholesky factor after a ridge of 1e-12 of its largest diagonal
    // term); false where a pivot is not positive.
    static bool cholesky_solve(std::span<Real> m, std::span<Real> rhs) {
        const std::size_t n = rhs.size();
        Real largest = 0.0;
        for (std::size_t a = 0; a < n; ++a) largest = std::fmax(largest, m[a * n + a]);
        if (!(largest > 0.0) || !std::isfinite(largest)) return false;
        for (std::size_t a = 0; a < n; ++a) m[a * n + a] += 1e-12 * largest;
        if (!factor_cholesky_lower(m, n)) return false;
        for (std::size_t a = 0; a < n; ++a) {
            Real sum = rhs[a];
            for (std::size_t c = 0; c < a; ++c) sum -= m[a * n + c] * rhs[c];
            rhs[a] = sum / m[a * n + a];
        }
        for (std::size_t a = n; a-- > 0;) {
            Real sum = rhs[a];
            for (std::size_t c = a + 1; c < n; ++c) sum -= m[c * n + a] * rhs[c];
            rhs[a] = sum / m[a * n + a];
        }
        return true;
    }

    // Whether the refused strip has more helpers of non-zero weight than nodes.
    [[nodiscard]] bool least_squares() const noexcept {
        std::size_t weighted = 0;
        for (const Real w : state_.weights) weighted += w != 0.0 ? 1 : 0;
        return weighted > state_.node_count;
    }

    [[nodiscard]] std::vector<Real> quote_misses() const {
        std::vector<Real> misses(state_.helpers.size(), 0.0);
        for (std::size_t i = 0; i < misses.size(); ++i)
            if (state_.weights[i] != 0.0)
                misses[i] = std::fabs(BootstrapHelperShared<RateHelper>::quote_error(*state_.helpers[i]));
        return misses;
    }

    void set_nodes(std::span<const Real> x) const { global_bootstrap_detail::set_nodes(curve_, state_.node_count, x); }

    // The node of helper k when no other helper of non-zero weight reads its
    // pillar (its value is then left to the line).
    [[nodiscard]] std::optional<std::size_t> own_node(std::size_t k) const {
        using Shared = BootstrapHelperShared<RateHelper>;
        const Date pillar = Shared::pillar_date(*state_.helpers[k]);
        for (std::size_t i = 0; i < state_.helpers.size(); ++i)
            if (i != k && state_.weights[i] != 0.0 && Shared::pillar_date(*state_.helpers[i]) == pillar)
                return std::nullopt;
        const auto store = curve_.node_store().borrow();
        return static_cast<std::size_t>(std::lower_bound(store->dates.begin(), store->dates.end(), pillar) -
                                        store->dates.begin());
    }

    // How far node j of the log discount factors x (node 0, log 1 = 0, left
    // out of x) sits off the flat forward between its neighbours (the flat
    // zero rate beyond the last node).
    [[nodiscard]] Real off_the_line(std::span<const Real> x, std::size_t j) const {
        const auto store = curve_.node_store().borrow();
        const std::span<const Real> t = store->times;
        const auto log_df = [&](std::size_t i) { return i == 0 ? 0.0 : x[i - 1]; };
        if (j + 1 >= t.size()) return log_df(j) - log_df(j - 1) * (j == 1 ? t[j] / t[1] : t[j] / t[j - 1]);
        const Real w = (t[j] - t[j - 1]) / (t[j + 1] - t[j - 1]);
        return log_df(j) - (log_df(j - 1) + w * (log_df(j + 1) - log_df(j - 1)));
    }

    const C& curve_;
    const GlobalBootstrapState& state_;
    const Array& end_;
    Real accuracy_;
    std::size_t iterations_;
    // the most evaluations the search spends (budget)
    std::size_t budget_;
    // whether the steps' normal equations follow by low-rank updates (a long
    // strip), or are formed anew each step (direct_step)
    bool incremental_;
    // the evaluations of the weighted quote errors so far (a moved node's counts one)
    mutable std::size_t evaluations_ = 0;
    global_bootstrap_detail::NodeReach reach_;
    Work work_;
    // the refits that fit and the helpers refitted, in the strip's order
    std::vector<Without> fits_;
    std::vector<std::size_t> tried_;
};

}  // namespace orvane
