// IterativeBootstrap: builds a curve's nodes one pillar at a time. Each
// alive helper fixes one node: a bracketing root solver finds the node value
// at which the helper's quote error (market quote minus the quote implied by
// the curve) vanishes. When a helper depends on dates past its pillar, or the
// interpolation is global, whole passes repeat until the nodes settle.
//
// One algorithm serves every bootstrapped curve family; a family enters
// through its traits (BootstrapTraits) and the operations its curve offers
// (PiecewiseCurve). The curve marks itself calculated before it calls
// `calculate`, and the node store is never borrowed while a helper prices, so
// helpers read the half-built curve without starting another bootstrap.
//
// The bootstrap keeps no state of its own between runs: what survives a run
// lives in the curve's node store, which also lends the run its working
// buffers so that a recalculation allocates nothing once they have grown.
#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/math/solvers1d/brent.hpp"
#include "core/math/solvers1d/finite_difference_newton_safe.hpp"
#include "core/patterns/cell.hpp"
#include "core/termstructures/bootstrap_helper.hpp"
#include "core/termstructures/bootstrap_traits.hpp"
#include "core/termstructures/curve_data.hpp"
#include "core/termstructures/iterative_bootstrap_options.hpp"
#include "core/termstructures/joint_node_solve.hpp"
#include "core/termstructures/quoted_averages.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

// What a bootstrapped curve offers its bootstrap.
template <class C>
concept PiecewiseCurve = requires(const C& c, Date d) {
    typename C::traits_type;
    typename C::interpolator_type;
    typename C::helper_type;
    typename C::term_structure_type;
    // the date of node 0; a family's preconditions fail here
    { c.initial_date() } -> std::convertible_to<Date>;
    // the value every node starts from
    { c.initial_value() } -> std::convertible_to<Real>;
    { c.time_from_reference(d) } -> std::convertible_to<Real>;
    // the curve as its helpers' curve interface; "curve dropped before bootstrap"
    { c.term_structure_shared() } -> std::convertible_to<std::shared_ptr<typename C::term_structure_type>>;
    { c.helpers() } -> std::convertible_to<std::span<const std::shared_ptr<typename C::helper_type>>>;
    { c.accuracy() } -> std::convertible_to<Real>;
    { c.node_store() } -> std::same_as<Cell<CurveData<typename C::interpolator_type>>&>;
    { c.interpolator() } -> std::convertible_to<const typename C::interpolator_type&>;
};

namespace iterative_bootstrap_detail {

using quoted_averages_detail::guess_inside;
[[noreturn]] void fail_no_helpers();
[[noreturn]] void fail_all_expired();
[[noreturn]] void fail_not_enough(std::size_t alive, std::size_t required);
// "more than one instrument with pillar {}" (the caller adds the two helpers)
[[nodiscard]] CoreError duplicate_pillar_error(Date pillar);
[[noreturn]] void fail_latest_relevant(Date pillar, Date latest_relevant, Date previous);
[[noreturn]] void fail_accuracy();
[[noreturn]] void fail_bracket(Real min, Real max);
[[noreturn]] void fail_nonfinite_root();
[[nodiscard]] CoreError node_error(Date pillar, Date maturity, const CoreError& cause);
[[noreturn]] void fail_fallback();
// "convergence not reached ...", followed by the helper (`label`) furthest
// off its quote on the nodes the passes left, its quote error and its
// tolerance.
[[noreturn]] void fail_convergence(std::size_t passes, Real change, Real accuracy, std::string_view label,
                                   Real error, Real tolerance);
[[nodiscard]] CoreError nonfinite_quote_error();
// A helper whose quote error stays at `low` and `high` across its node's
// bracket; `earlier` names the helper whose pillar its maturity does not
// pass, when there is one.
[[nodiscard]] CoreError unmoved_price(Real low, Real high, Date maturity, std::optional<std::string> earlier);
// Throws `failure` (at its own location) with `cause` appended.
[[noreturn]] void fail_with_cause(const CoreError& failure, const CoreError& cause);
// A convex-monotone section whose shape, floored at zero, cannot keep the
// negative average forward its node asks for (the figure when the quotes fix
// it).
[[nodiscard]] CoreError floored_section(Date end, std::optional<Real> average);
// The same, naming `helper`, whose pillar ends the section.
[[nodiscard]] CoreError floored_section(Date end, std::optional<Real> average, std::string_view helper);
// The section a first pass from the quotes finds out of the floor's reach,
// as a failure's cause.
template <class Store>
[[nodiscard]] std::optional<CoreError> floored_cause(const Store& store,
                                                     const std::optional<quoted_averages_detail::QuotedCause>& cause) {
    if (!cause || cause->section == 0) return std::nullopt;
    return floored_section(store.dates[cause->section], cause->average);
}

// The most helper pricings a run over n nodes makes after its passes reach
// their limit, or after a later pass fails at a node, before a refusal's
// diagnosis: every helper priced on the passes' nodes (three more pricings
// for each beyond the fixed tolerance, to measure what the accuracy
// explains), then up to three joint solves, each followed by the same
// repricing.
[[nodiscard]] constexpr std::size_t past_limit_pricing_bound(std::size_t n) noexcept {
    return 4 * n + 3 * (joint_solve_pricing_bound(n) + 4 * n);
}

// Stable insertion sort of `order` by `keys[order[k]]`: helpers arrive
// nearly sorted, and this needs no buffer.
void sort_by_pillar(std::span<std::size_t> order, std::span<const Date> keys) noexcept;
}  // namespace iterative_bootstrap_detail

class IterativeBootstrap {
public:
    // The default options, not validated (they pass).
    IterativeBootstrap() = default;
    // Validates `options` and keeps them unchanged; throws the validation error.
    [[nodiscard]] static IterativeBootstrap with_options(IterativeBootstrapOptions options) {
        options.validate();
        return IterativeBootstrap(std::move(options));
    }

    [[nodiscard]] const IterativeBootstrapOptions& options() const noexcept { return options_; }

    // Fills the curve's node store: solved nodes, their interpolation, the
    // maximum date and `valid`. Throws the first failure.
    template <PiecewiseCurve C>
    void calculate(const C& curve) const;

    // Nothing: the curve records itself as its helpers' owner when it is built.
    template <class Owner>
    void register_helper_owner(const Owner& /*owner*/) const noexcept {}

private:
    explicit IterativeBootstrap(IterativeBootstrapOptions options) : options_(std::move(options)) {}

    // What the steps of one run hand each other.
    template <PiecewiseCurve C>
    struct Run;

    // One run; false asks for a restart from the start values.
    template <PiecewiseCurve C>
    bool run(const C& curve, BootstrapScratch& scratch) const;

    // The steps of a run, in the order it takes them.
    // Helpers in pillar order, the alive ones, and the node grid; throws the set-up errors.
    template <PiecewiseCurve C>
    static void build_grid(Run<C>& r);
    // Installs the grid in the node store; keeps its values when they are a complete solution.
    template <PiecewiseCurve C>
    static void reset_store(Run<C>& r);
    // Reads every alive helper's quote, then points the helper at the curve.
    template <PiecewiseCurve C>
    static void link_helpers(const Run<C>& r);
    // The solver accuracy of the run: the options' or the curve's; throws when unusable.
    template <PiecewiseCurve C>
    Real solver_accuracy(const C& curve) const;
    // Keeps the node values after the first pass where passes repeat: a
    // start for a joint solve should they not settle.
    template <PiecewiseCurve C>
    static void keep_first_pass(const Run<C>& r);
    // Keeps the node values before a pass that convergence will compare with.
    template <PiecewiseCurve C>
    static void keep_previous(const Run<C>& r);
    // Fixes node i; false asks for a restart.
    template <PiecewiseCurve C>
    bool solve_node(const Run<C>& r, std::size_t i) const;
    // How a pass ends the passes: not yet, settled, or with a restart.
    enum class PassEnd { next, settled, restart };
    // Whether the passes end after this one; at the pass limit, what
    // settle_at_limit decides.
    template <PiecewiseCurve C>
    PassEnd converged(const Run<C>& r, std::size_t pass) const;
    // Passes at their limit without settling: the nodes in place where every
    // helper reprices on them, else a joint solve's where every helper
    // reprices on those; else a restart for a run seeded from an earlier
    // solution, and otherwise the convergence failure naming the helper
    // furthest off.
    template <PiecewiseCurve C>
    PassEnd settle_at_limit(const Run<C>& r, std::size_t pass, Real change) const;
    // After a node failure in a pass that started from a complete solution
    // (a pass after the first): whether a joint solve from that solution's
    // nodes reprices every helper, leaving its nodes in place.
    template <PiecewiseCurve C>
    bool settle_failed_pass(const Run<C>& r) const;
    // Every helper priced on the nodes in place: the one furthest off, and
    // the one furthest off beyond what the accuracy explains (none when all
    // reprice); a helper that cannot be priced counts as the furthest.
    template <PiecewiseCurve C>
    struct Repricing {
        WorstRepricing<typename C::helper_type> furthest;
        WorstRepricing<typename C::helper_type> unexplained;
        // the nodes keep every section's average (a shape floored at zero may not)
        bool keeps_averages = true;
        [[nodiscard]] bool holds() const noexcept { return !unexplained.misses() && keeps_averages; }
    };
    template <PiecewiseCurve C>
    static Repricing<C> reprice_all(const Run<C>& r);
    // Joint solves from `nodes` (every node value), from the first pass's
    // nodes, then from the start values, until one's nodes reprice every
    // helper: true, with them in place. Otherwise leaves the last tried.
    template <PiecewiseCurve C>
    static bool solve_from_starts(const Run<C>& r, std::span<const Real> nodes);
    // Nodes from `start`, a joint solve from them, and whether its nodes reprice every helper.
    template <PiecewiseCurve C>
    static bool solve_jointly(const Run<C>& r, std::span<const Real> start);
    // Writes `nodes` (every node value) and rebuilds the interpolation over them.
    template <PiecewiseCurve C>
    static void put_nodes(const Run<C>& r, std::span<const Real> nodes);
    // Whether every helper reprices its quote on the solved nodes, within
    // what the accuracy explains; false asks for a restart, and a run without
    // one to ask for throws the worst miss.
    template <PiecewiseCurve C>
    bool reprices(Run<C>& r) const;
    // The helper furthest past the fixed tolerance beyond what the accuracy
    // explains, from the errors in r.ws.errors (none when all reprice).
    template <PiecewiseCurve C>
    static WorstRepricing<typename C::helper_type> unexplained_misses(const Run<C>& r);
    // The quote error the accuracy explains for the helper of node i, on the
    // solved nodes (accuracy_tolerance); leaves the nodes as it found them.
    template <PiecewiseCurve C>
    static Real explained_tolerance(const Run<C>& r, std::size_t i);

    // The parts of a node solve.
    // The first bracket of node i: the options' ends, else the traits' bounds.
    template <PiecewiseCurve C>
    std::pair<Real, Real> first_bracket(const Run<C>& r, std::size_t i) const;
    // One solver attempt on [min, max]: stores the root as node i and returns
    // nothing, or returns the failure.
    template <PiecewiseCurve C>
    std::optional<CoreError> attempt(const Run<C>& r, std::size_t i, std::size_t last,
                                     const typename C::helper_type& helper, Real min, Real max) const;
    // Throws `failure` with the floored section that explains it as its
    // cause, when the quotes put one out of the floor's reach.
    template <PiecewiseCurve C>
    [[noreturn]] void fail_explained(const Run<C>& r, const CoreError& failure) const;
    // After node i's attempts failed in a pass with valid data: one more
    // attempt on the first pass's bracket joined to the last one. The passes'
    // bracket spans the nodes so far, and misses a root near zero or beyond
    // them; true when that attempt solved the node.
    template <PiecewiseCurve C>
    bool solved_on_first_bracket(const Run<C>& r, std::size_t i, std::size_t last,
                                 const typename C::helper_type& helper, Real min, Real max) const;
    // The evidence, for a node whose attempts failed, that its helper's
    // price does not move with the node: the quote error at both ends of
    // the last bracket; nothing when it moves or cannot be priced there.
    template <PiecewiseCurve C>
    static std::optional<CoreError> unmoved_price(const Run<C>& r, std::size_t i, std::size_t last, Real min,
                                                  Real max);
    // Widens a bracket for the next attempt; false when it stays the same
    // (unit factors), so the next attempt would repeat this one exactly.
    [[nodiscard]] bool widen(Real& min, Real& max) const noexcept;

    // After node i's attempts failed, without passes: whether its helper
    // reprices within the bound at the family's guess (a helper whose quote
    // the node does not move, its period already fixed, has no root to
    // bracket); if so the guess is the node, final as every root is. A
    // refusal becomes a build only where the node reprices its helper; a
    // build keeps its nodes to the bit.
    template <PiecewiseCurve C>
    static bool meets_quote_at_guess(const Run<C>& r, std::size_t i, std::size_t last,
                                     const typename C::helper_type& helper);

    // Writes x as node i and rebuilds the interpolation over nodes 0 to last.
    template <PiecewiseCurve C>
    static void set_node(const C& curve, std::size_t i, std::size_t last, Real x);

    // Writes x as node i, rebuilds over nodes 0 to last, then (with the store
    // released) returns the helper's quote error.
    template <PiecewiseCurve C>
    static Real node_error(const C& curve, std::size_t i, std::size_t last, const typename C::helper_type& helper,
                           Real x);

    // The scan for the smallest |quote error| over steps+1 points of [min, max].
    template <PiecewiseCurve C>
    static Real fallback(const C& curve, std::size_t i, std::size_t last, const typename C::helper_type& helper,
                         Real min, Real max, std::uint64_t steps);

    IterativeBootstrapOptions options_;
};

// ---- implementation ------------------------------------------------------------------

template <PiecewiseCurve C>
void IterativeBootstrap::calculate(const C& curve) const {
    auto& cell = curve.node_store();
    // Borrow the working buffers for the run and hand them back on every exit.
    BootstrapScratch scratch;
    std::swap(scratch, cell.borrow_mut()->scratch);
    struct Return {
        Cell<CurveData<typename C::interpolator_type>>& cell;
        BootstrapScratch& scratch;
        ~Return() {
            if (auto store = cell.try_borrow_mut()) std::swap((*store)->scratch, scratch);
        }
    } give_back{cell, scratch};
    // A restart clears `valid` first, so it cannot ask for another.
    while (!run(curve, scratch)) {
    }
}

template <PiecewiseCurve C>
struct IterativeBootstrap::Run {
    using helper_type = typename C::helper_type;

    const C& curve;
    BootstrapScratch& ws;
    std::span<const std::shared_ptr<helper_type>> helpers;
    // helpers at or before the curve's first date take no node
    std::size_t first_alive = 0;
    std::size_t alive = 0;
    // the latest date any helper needs
    Date latest{};
    // passes repeat until the nodes settle
    bool loop_required = false;
    // the store held a complete solution: a failure restarts from the start values
    bool previous_valid = false;
    // the nodes hold a complete solution the solver may start from
    bool valid_data = false;
    Real accuracy = 0.0;
    // the helper furthest from its quote on the nodes solved so far; without
    // passes a helper's error at its root is final (later nodes do not reach
    // it), so the solves record it and no helper is priced again
    mutable WorstRepricing<helper_type> worst{};

    // The helper of node `node` (1 to alive) and its pillar.
    [[nodiscard]] const helper_type& helper(std::size_t node) const {
        return *helpers[ws.order[first_alive + node - 1]];
    }
    [[nodiscard]] Date pillar(std::size_t node) const { return ws.pillars[ws.order[first_alive + node - 1]]; }
};

template <PiecewiseCurve C>
bool IterativeBootstrap::run(const C& curve, BootstrapScratch& ws) const {
    static_assert(BootstrapTraits<typename C::traits_type>);
    Run<C> r{curve, ws, curve.helpers()};
    try {
        build_grid(r);
        reset_store(r);
        link_helpers(r);
    } catch (const CoreError&) {
        link_after_refusal(curve.helpers(), curve);
        throw;
    }
    r.accuracy = solver_accuracy(curve);
    for (std::size_t pass = 0;; ++pass) {
        keep_previous(r);
        try {
            for (std::size_t i = 1; i <= r.alive; ++i)
                if (!solve_node(r, i)) return false;
        } catch (const CoreError&) {
            if (!settle_failed_pass(r)) throw;
            break;
        }
        if (pass == 0) keep_first_pass(r);
        const PassEnd end = converged(r, pass);
        if (end == PassEnd::restart) return false;
        if (end == PassEnd::settled) break;
        r.valid_data = true;
    }
    // the fallback's nodes are approximate by request
    if (!options_.dont_throw) {
        if (!reprices(r)) return false;
    }
    curve.node_store().borrow_mut()->valid = true;
    return true;
}

template <PiecewiseCurve C>
bool IterativeBootstrap::reprices(Run<C>& r) const {
    using Shared = BootstrapHelperShared<typename C::helper_type>;
    if (r.loop_required) {
        // later nodes moved after each solve: price every helper on the final nodes
        r.worst = {};
        for (std::size_t j = 1; j <= r.alive; ++j) {
            r.ws.errors[j] = Shared::quote_error(r.helper(j));
            r.worst.add(r.helper(j), r.ws.errors[j]);
        }
    }
    if (!r.worst.misses()) return true;
    const WorstRepricing<typename C::helper_type> unexplained = unexplained_misses(r);
    if (!unexplained.misses()) return true;
    // a run seeded from an earlier solution gets one fresh start first
    if (r.previous_valid) return false;
    try {
        unexplained.fail("iterative");
    } catch (const CoreError& e) {
        fail_explained(r, e);
    }
}

template <PiecewiseCurve C>
WorstRepricing<typename C::helper_type> IterativeBootstrap::unexplained_misses(const Run<C>& r) {
    // A coarser accuracy than the default leaves larger misses, by as much as
    // the helper's quote moves per accuracy step of its node: a helper quoted
    // as a price moves a hundred times more than one quoted as a rate. Only
    // the helpers past the fixed tolerance are measured.
    WorstRepricing<typename C::helper_type> unexplained;
    for (std::size_t j = 1; j <= r.alive; ++j) {
        const Real error = r.ws.errors[j];
        if (std::fabs(error) <= REPRICING_TOLERANCE) continue;
        unexplained.add(r.helper(j), error, std::isnan(error) ? REPRICING_TOLERANCE : explained_tolerance(r, j));
    }
    return unexplained;
}

template <PiecewiseCurve C>
Real IterativeBootstrap::explained_tolerance(const Run<C>& r, std::size_t i) {
    const auto& helper = r.helper(i);
    Real x;
    {
        const auto store = r.curve.node_store().borrow();
        x = store->data[i];
    }
    const auto error_at = [&](Real move) { return node_error(r.curve, i, r.alive, helper, x + move); };
    Real at;
    try {
        at = error_at(0.0);
    } catch (const CoreError&) {
        at = std::numeric_limits<Real>::quiet_NaN();
    }
    const Real tolerance = orvane::explained_tolerance(r.accuracy, at, error_at);
    set_node(r.curve, i, r.alive, x);
    return tolerance;
}

template <PiecewiseCurve C>
void IterativeBootstrap::build_grid(Run<C>& r) {
    namespace detail = iterative_bootstrap_detail;
    using I = typename C::interpolator_type;
    using Shared = BootstrapHelperShared<typename C::helper_type>;
    BootstrapScratch& ws = r.ws;
    const std::size_t n = r.helpers.size();
    if (n == 0) detail::fail_no_helpers();

    // Helpers in pillar order (on positions: the curve's list keeps its order).
    ws.pillars.resize(n);
    ws.order.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        ws.pillars[k] = Shared::pillar_date(*r.helpers[k]);
        ws.order[k] = k;
    }
    detail::sort_by_pillar(ws.order, ws.pillars);
    const Date initial = r.curve.initial_date();
    if (ws.pillars[ws.order[n - 1]] <= initial) detail::fail_all_expired();
    while (ws.pillars[ws.order[r.first_alive]] <= initial) ++r.first_alive;
    r.alive = n - r.first_alive;
    constexpr std::size_t required = BootstrapInterpolation<I>::required_points;
    if (r.alive + 1 < required) detail::fail_not_enough(r.alive, required - 1);

    // Node grid.
    ws.dates.clear();
    ws.times.clear();
    ws.dates.push_back(initial);
    ws.times.push_back(r.curve.time_from_reference(initial));
    r.latest = initial;
    r.loop_required = BootstrapInterpolation<I>::global;
    ws.errors.assign(r.alive + 1, std::numeric_limits<Real>::quiet_NaN());
    for (std::size_t j = 1; j <= r.alive; ++j) {
        const Date pillar = r.pillar(j);
        const Date relevant = Shared::latest_relevant_date(r.helper(j));
        if (pillar == ws.dates.back())
            throw with_helper_labels(detail::duplicate_pillar_error(pillar), r.helper(j - 1), r.helper(j));
        // A helper may end where an earlier one reads (an overnight future's
        // forecast past its maturity): its own node sits on that date, and the
        // passes then reprice both.
        if (relevant < r.latest || (relevant == r.latest && pillar != relevant))
            detail::fail_latest_relevant(pillar, relevant, r.latest);
        ws.dates.push_back(pillar);
        ws.times.push_back(r.curve.time_from_reference(pillar));
        r.latest = std::max(relevant, pillar);
        if (pillar < relevant) r.loop_required = true;
    }
}

template <PiecewiseCurve C>
void IterativeBootstrap::reset_store(Run<C>& r) {
    const Real start = r.curve.initial_value();
    auto store = r.curve.node_store().borrow_mut();
    r.previous_valid = store->valid && store->data.size() == r.alive + 1;
    store->set_pillars(r.ws.dates, r.ws.times);
    if (!r.previous_valid) store->reset_data(r.alive + 1, start);
    store->max_date = r.latest;
    store->valid = false;
    store->reserve_interpolation(r.curve.interpolator());
    r.valid_data = r.previous_valid;
}

template <PiecewiseCurve C>
void IterativeBootstrap::link_helpers(const Run<C>& r) {
    using Shared = BootstrapHelperShared<typename C::helper_type>;
    const auto shared = r.curve.term_structure_shared();
    for (std::size_t j = 1; j <= r.alive; ++j) {
        const auto& helper = r.helper(j);
        (void)Shared::quote_value(helper);  // an unusable quote fails here, before any node is solved
        Shared::set_term_structure(helper, shared);
    }
}

template <PiecewiseCurve C>
Real IterativeBootstrap::solver_accuracy(const C& curve) const {
    const Real accuracy = options_.accuracy ? *options_.accuracy : curve.accuracy();
    if (!(std::isfinite(accuracy) && accuracy > 0.0)) iterative_bootstrap_detail::fail_accuracy();
    return accuracy;
}

template <PiecewiseCurve C>
void IterativeBootstrap::keep_previous(const Run<C>& r) {
    if (!(r.loop_required && r.valid_data)) return;
    const auto store = r.curve.node_store().borrow();
    r.ws.previous.assign(store->data.begin(), store->data.end());
}

template <PiecewiseCurve C>
void IterativeBootstrap::keep_first_pass(const Run<C>& r) {
    if (!r.loop_required) return;
    const auto store = r.curve.node_store().borrow();
    r.ws.first_pass.assign(store->data.begin(), store->data.end());
}

template <PiecewiseCurve C>
bool IterativeBootstrap::solve_node(const Run<C>& r, std::size_t i) const {
    using Shared = BootstrapHelperShared<typename C::helper_type>;
    const auto& helper = r.helper(i);
    auto [min, max] = first_bracket(r, i);
    const std::size_t last = r.valid_data ? r.alive : i;

    // A local interpolation keeps the curve before node i - 1 while node i
    // moves; the helper hears of it for the duration of the solve.
    struct NodeSolve {
        const typename C::helper_type* helper = nullptr;
        ~NodeSolve() {
            if (helper) Shared::end_node_solve(*helper);
        }
    } node_solve;
    if constexpr (!BootstrapInterpolation<typename C::interpolator_type>::global) {
        if (i >= 2) {
            Shared::begin_node_solve(helper, r.ws.times[i - 1]);
            node_solve.helper = &helper;
        }
    }

    const std::uint64_t attempts = std::max<std::uint64_t>(options_.max_attempts, 1);
    std::optional<CoreError> failure;
    for (std::uint64_t k = 0; k < attempts; ++k) {
        poll_interrupt();
        if (!(std::isfinite(min) && std::isfinite(max) && min < max && std::isfinite(max - min))) {
            if (r.previous_valid) return false;
            if (solved_on_first_bracket(r, i, last, helper, min, max)) return true;
            iterative_bootstrap_detail::fail_bracket(min, max);
        }
        failure = attempt(r, i, last, helper, min, max);
        if (!failure) return true;
        if (r.previous_valid) return false;
        // a retry on the same bracket would end in the same failure
        if (k + 1 < attempts && !widen(min, max)) break;
    }
    if (!options_.dont_throw) {
        if (solved_on_first_bracket(r, i, last, helper, min, max)) return true;
        if (!r.loop_required && meets_quote_at_guess(r, i, last, helper)) return true;
        CoreError refusal = with_helper_name(
            iterative_bootstrap_detail::node_error(Shared::pillar_date(helper), Shared::maturity_date(helper), *failure),
            helper);
        if (const auto unmoved = unmoved_price(r, i, last, min, max))
            refusal = CoreError(fmt("{}; {}", refusal.message(), unmoved->message()), refusal.file(), refusal.line());
        // the node's own section holds the last value tried: the sections before it explain
        fail_explained(r, refusal);
    }
    set_node(r.curve, i, last, fallback(r.curve, i, last, helper, min, max, options_.dont_throw_steps));
    return true;
}

template <PiecewiseCurve C>
IterativeBootstrap::PassEnd IterativeBootstrap::converged(const Run<C>& r, std::size_t pass) const {
    using Traits = typename C::traits_type;
    if (!r.loop_required) return PassEnd::settled;
    Real change = 0.0;
    if (r.valid_data) {
        const auto store = r.curve.node_store().borrow();
        for (std::size_t k = 1; k <= r.alive; ++k)
            change = std::fmax(change, std::fabs(store->data[k] - r.ws.previous[k]));
        if (change <= r.accuracy) return PassEnd::settled;
    }
    if (pass == Traits::pass_limit - 1) {
        if (options_.dont_throw) return PassEnd::settled;
        return settle_at_limit(r, pass, change);
    }
    return PassEnd::next;
}

template <PiecewiseCurve C>
IterativeBootstrap::PassEnd IterativeBootstrap::settle_at_limit(const Run<C>& r, std::size_t pass,
                                                                Real change) const {
    // Passes that stall at rounding leave nodes that reprice: they stand.
    const Repricing<C> passes_end = reprice_all(r);
    if (passes_end.holds()) return PassEnd::settled;
    // Passes that do not contract leave the equations unsolved, not
    // unsolvable: Newton's method on all of them at once may solve them.
    {
        const auto store = r.curve.node_store().borrow();
        r.ws.previous.assign(store->data.begin(), store->data.end());
    }
    if (solve_from_starts(r, r.ws.previous)) return PassEnd::settled;
    // a run seeded from an earlier solution gets one fresh start first
    if (r.previous_valid) return PassEnd::restart;
    // the refusal, its named helper and its cause read the nodes the passes left
    put_nodes(r, r.ws.previous);
    const auto& worst = passes_end.unexplained.misses() ? passes_end.unexplained : passes_end.furthest;
    try {
        iterative_bootstrap_detail::fail_convergence(pass, change, r.accuracy, helper_label(*worst.helper()),
                                                     worst.error(), worst.tolerance());
    } catch (const CoreError& e) {
        fail_explained(r, e);
    }
}

template <PiecewiseCurve C>
bool IterativeBootstrap::settle_failed_pass(const Run<C>& r) const {
    // Passes that swing instead of settling can carry a node out of the
    // bracket its helper is met in; the nodes the pass started from are a
    // complete solution of the earlier pass. A seeded run restarts before
    // this, and with dont_throw the fallback stands for the failed node.
    if (!r.loop_required || !r.valid_data || r.previous_valid || options_.dont_throw) return false;
    return solve_from_starts(r, r.ws.previous);
}

template <PiecewiseCurve C>
bool IterativeBootstrap::solve_from_starts(const Run<C>& r, std::span<const Real> nodes) {
    // The starts are guesses of where a solution lies; only the repricing decides.
    if (solve_jointly(r, nodes)) return true;
    const std::span<const Real> first_pass = r.ws.first_pass;
    if (first_pass.size() == nodes.size() && !std::equal(nodes.begin(), nodes.end(), first_pass.begin()) &&
        solve_jointly(r, first_pass))
        return true;
    r.ws.start.assign(nodes.size(), r.curve.initial_value());
    return solve_jointly(r, r.ws.start);
}

template <PiecewiseCurve C>
bool IterativeBootstrap::solve_jointly(const Run<C>& r, std::span<const Real> start) {
    try {
        put_nodes(r, start);
    } catch (const CoreError&) {
        return false;  // a start the interpolation refuses proposes nothing
    }
    const auto helper_at = [&r](std::size_t j) -> const auto& { return r.helper(j); };
    JointNodeSolve<C, decltype(helper_at)>(r.curve, r.alive, helper_at, r.accuracy).run();
    return reprice_all(r).holds();
}

template <PiecewiseCurve C>
void IterativeBootstrap::put_nodes(const Run<C>& r, std::span<const Real> nodes) {
    auto store = r.curve.node_store().borrow_mut();
    std::copy(nodes.begin(), nodes.end(), store->data.begin());
    store->rebuild(r.curve.interpolator(), r.alive);
}

template <PiecewiseCurve C>
IterativeBootstrap::Repricing<C> IterativeBootstrap::reprice_all(const Run<C>& r) {
    using Shared = BootstrapHelperShared<typename C::helper_type>;
    Repricing<C> result;
    for (std::size_t j = 1; j <= r.alive; ++j) {
        Real error;
        try {
            error = Shared::quote_error(r.helper(j));
        } catch (const CoreError&) {
            error = std::numeric_limits<Real>::quiet_NaN();
        }
        r.ws.errors[j] = error;
        result.furthest.add(r.helper(j), error);
    }
    result.unexplained = unexplained_misses(r);
    result.keeps_averages = r.curve.node_store().borrow()->keeps_section_averages();
    return result;
}

template <PiecewiseCurve C>
std::pair<Real, Real> IterativeBootstrap::first_bracket(const Run<C>& r, std::size_t i) const {
    using Traits = typename C::traits_type;
    const auto store = r.curve.node_store().borrow();
    const Real min =
        options_.min_value ? *options_.min_value : Traits::min_value_after(i, store->times, store->data, r.valid_data);
    const Real max =
        options_.max_value ? *options_.max_value : Traits::max_value_after(i, store->times, store->data, r.valid_data);
    return {min, max};
}

template <PiecewiseCurve C>
std::optional<CoreError> IterativeBootstrap::attempt(const Run<C>& r, std::size_t i, std::size_t last,
                                                     const typename C::helper_type& helper, Real min,
                                                     Real max) const {
    using Traits = typename C::traits_type;
    Real guess;
    {
        const auto store = r.curve.node_store().borrow();
        guess = Traits::guess(i, store->times, store->data, r.valid_data);
    }
    guess = iterative_bootstrap_detail::guess_inside(guess, min, max);

    // The latest failure of an evaluation, reported instead of the solver's
    // complaint about the NaN it was handed.
    std::optional<CoreError> captured;
    // the last evaluation: Brent ends on the root, the Newton step within
    // the accuracy of it, so its error stands for the root's
    Real last_error = std::numeric_limits<Real>::quiet_NaN();
    auto objective = [&](Real x) -> Real {
        Real error;
        try {
            error = node_error(r.curve, i, last, helper, x);
        } catch (const CoreError& e) {
            captured = e;
            return std::numeric_limits<Real>::quiet_NaN();
        }
        if (!std::isfinite(error)) {
            captured = iterative_bootstrap_detail::nonfinite_quote_error();
            return std::numeric_limits<Real>::quiet_NaN();
        }
        last_error = error;
        return error;
    };
    const auto max_evaluations = static_cast<std::size_t>(options_.max_evaluations);
    Real root = 0.0;
    try {
        if (r.valid_data)
            root = FiniteDifferenceNewtonSafe(max_evaluations).solve_bracketed(objective, r.accuracy, guess, min, max);
        else
            root = Brent(max_evaluations).solve_bracketed(objective, r.accuracy, guess, min, max);
    } catch (const CoreError& e) {
        if (!captured) captured = e;
    }
    if (captured) return captured;
    if (!std::isfinite(root)) iterative_bootstrap_detail::fail_nonfinite_root();
    // A helper whose quote its node does not move (a period already fixed) is
    // met at the bracket's end, where the solver looks first: a pass keeps
    // the node where the previous one left it instead, or the passes walk it
    // to the bracket's end.
    if (r.valid_data && (root == min || root == max) && guess != root) {
        const Real at_root = last_error;
        if (objective(guess) == 0.0 && !captured) root = guess;
        else last_error = at_root;
        captured.reset();
    }
    set_node(r.curve, i, last, root);
    if (!r.loop_required) {
        r.ws.errors[i] = last_error;
        r.worst.add(helper, last_error);
    }
    return std::nullopt;
}

template <PiecewiseCurve C>
void IterativeBootstrap::fail_explained(const Run<C>& r, const CoreError& failure) const {
    const auto found = quoted_averages_detail::first_cause(
        r.curve, r.alive, [&r](std::size_t i) -> const auto& { return r.helper(i); }, r.accuracy);
    std::optional<CoreError> cause;
    {
        const auto store = r.curve.node_store().borrow();
        cause = iterative_bootstrap_detail::floored_cause(*store, found);
    }
    if (cause) iterative_bootstrap_detail::fail_with_cause(failure, *cause);
    throw failure;
}

template <PiecewiseCurve C>
bool IterativeBootstrap::solved_on_first_bracket(const Run<C>& r, std::size_t i, std::size_t last,
                                                 const typename C::helper_type& helper, Real min, Real max) const {
    using Traits = typename C::traits_type;
    // bounds the caller fixed, and the fallback's approximate nodes, stay as asked; a convex-monotone pass that
    // fails is explained by the section the quotes put out of the floor's reach
    if constexpr (std::is_same_v<typename C::interpolator_type, ConvexMonotone>) return false;
    if (!r.valid_data || options_.dont_throw || options_.min_value || options_.max_value) return false;
    Real low, high;
    {
        const auto store = r.curve.node_store().borrow();
        low = Traits::min_value_after(i, store->times, store->data, false);
        high = Traits::max_value_after(i, store->times, store->data, false);
    }
    if (std::isfinite(min)) low = std::fmin(low, min);
    if (std::isfinite(max)) high = std::fmax(high, max);
    if (!(std::isfinite(low) && std::isfinite(high) && low < high && std::isfinite(high - low))) return false;
    if (low == min && high == max) return false;  // the bracket that just failed
    poll_interrupt();
    return !attempt(r, i, last, helper, low, high);
}

template <PiecewiseCurve C>
std::optional<CoreError> IterativeBootstrap::unmoved_price(const Run<C>& r, std::size_t i, std::size_t last, Real min,
                                                           Real max) {
    using Shared = BootstrapHelperShared<typename C::helper_type>;
    const auto& helper = r.helper(i);
    if (!(std::isfinite(min) && std::isfinite(max) && min < max)) return std::nullopt;
    Real kept;
    {
        const auto store = r.curve.node_store().borrow();
        kept = store->data[i];
    }
    Real low, high;
    try {
        low = node_error(r.curve, i, last, helper, min);
        high = node_error(r.curve, i, last, helper, max);
    } catch (const CoreError&) {
        set_node(r.curve, i, last, kept);
        return std::nullopt;
    }
    set_node(r.curve, i, last, kept);
    // a price that moves at all across the bracket moves by far more than its rounding
    constexpr Real ROUNDING = 1e-12;
    if (!(std::isfinite(low) && std::isfinite(high)) ||
        std::fabs(high - low) > ROUNDING * std::fmax(std::fabs(low), std::fabs(high)))
        return std::nullopt;
    const Date maturity = Shared::maturity_date(helper);
    std::optional<std::string> earlier;
    for (std::size_t j = 1; j < i; ++j) {
        if (r.pillar(j) >= maturity) {
            earlier = helper_label(r.helper(j));
            break;
        }
    }
    return iterative_bootstrap_detail::unmoved_price(low, high, maturity, std::move(earlier));
}

inline bool IterativeBootstrap::widen(Real& min, Real& max) const noexcept {
    const Real wider_min = min >= 0.0 ? min / options_.min_factor : min * options_.min_factor;
    const Real wider_max = max > 0.0 ? max * options_.max_factor : max / options_.max_factor;
    const bool changed = wider_min != min || wider_max != max;
    min = wider_min;
    max = wider_max;
    return changed;
}

template <PiecewiseCurve C>
bool IterativeBootstrap::meets_quote_at_guess(const Run<C>& r, std::size_t i, std::size_t last,
                                              const typename C::helper_type& helper) {
    using Traits = typename C::traits_type;
    Real guess;
    {
        const auto store = r.curve.node_store().borrow();
        guess = Traits::guess(i, store->times, store->data, r.valid_data);
    }
    Real error;
    try {
        error = node_error(r.curve, i, last, helper, guess);
    } catch (const CoreError&) {
        return false;
    }
    if (!(std::fabs(error) <= REPRICING_TOLERANCE)) return false;
    r.ws.errors[i] = error;
    r.worst.add(helper, error);
    return true;
}

template <PiecewiseCurve C>
void IterativeBootstrap::set_node(const C& curve, std::size_t i, std::size_t last, Real x) {
    auto store = curve.node_store().borrow_mut();
    C::traits_type::store_node(store->data, i, x);
    store->rebuild(curve.interpolator(), last);
}

template <PiecewiseCurve C>
Real IterativeBootstrap::node_error(const C& curve, std::size_t i, std::size_t last,
                                    const typename C::helper_type& helper, Real x) {
    set_node(curve, i, last, x);
    return BootstrapHelperShared<typename C::helper_type>::quote_error(helper);
}

template <PiecewiseCurve C>
Real IterativeBootstrap::fallback(const C& curve, std::size_t i, std::size_t last,
                                  const typename C::helper_type& helper, Real min, Real max, std::uint64_t steps) {
    Real best = min;
    Real error = std::fabs(node_error(curve, i, last, helper, min));
    if (!std::isfinite(error)) iterative_bootstrap_detail::fail_fallback();
    Real x = min;
    for (std::uint64_t k = 1; k <= steps; ++k) {
        // accumulated, not min + k * step: the points scanned (and so the node taken) depend on it
        x = x + (max - min) / static_cast<Real>(steps);
        const Real e = std::fabs(node_error(curve, i, last, helper, x));
        if (e < error) {
            best = x;
            error = e;
        }
        if (!std::isfinite(e)) iterative_bootstrap_detail::fail_fallback();
    }
    return best;
}

}  // namespace orvane
