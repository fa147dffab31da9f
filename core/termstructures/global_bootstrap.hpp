// GlobalBootstrap: fits every node of a discount-factor curve at once. The
// unknowns are the logarithms of the node discount factors after the
// reference node, optionally followed by extra variables; the residuals are
// the weighted quote errors of the curve's alive helpers, optionally followed
// by penalty residuals from a caller's callable; Levenberg-Marquardt drives
// them to zero. Unlike the iterative bootstrap it takes several helpers per
// pillar, nodes that no helper defines and helpers that define no node.
//
// The solve is built from four steps that a joint solve over several curves
// reuses: `setup` (nodes, links, starting point), `set_argument` (a trial
// point), `evaluate` (the residuals at the current nodes) and `set_to_valid`
// (the accepted point). The node store is borrowed only between those calls,
// never while a helper, a callable, the variables or the minimiser run (the
// penalty callable runs under a shared borrow, so it may read the curve).
// A curve that joins a multi-curve bootstrap hands its calculation to that
// parent, which drives the same four steps through the contributor
// operations here (the set-up state is kept between them).
//
// A stand-alone solve is refused only on a non-finite quote (before solving),
// on its own failure (a trial curve that cannot be priced, a minimiser that
// does not converge), or on the fit it returns (refuse). The search that
// leaves out one quote at a time (global_fit.hpp) runs after that decision
// and only adds its evidence to the message.
#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/interrupt.hpp"
#include "core/error.hpp"
#include "core/math/array.hpp"
#include "core/math/interpolations/linear_interpolation.hpp"
#include "core/math/interpolations/log_linear_interpolation.hpp"
#include "core/math/optimization/constraint.hpp"
#include "core/math/optimization/cost_function.hpp"
#include "core/math/optimization/end_criteria.hpp"
#include "core/math/optimization/levenberg_marquardt.hpp"
#include "core/math/optimization/problem.hpp"
#include "core/termstructures/additional_bootstrap_variables.hpp"
#include "core/termstructures/global_fit.hpp"
#include "core/patterns/lazy_object.hpp"
#include "core/termstructures/iterative_bootstrap.hpp"
#include "core/termstructures/multi_curve_bootstrap.hpp"
#include "core/termstructures/yield/rate_helper.hpp"
#include "core/termstructures/yield/yield_bootstrap_traits.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

namespace global_bootstrap_detail {
[[noreturn]] void fail_weights(std::size_t weights, std::size_t helpers);
[[noreturn]] void fail_not_enough(std::size_t points, std::size_t required);
// "instrument (maturity: {}, pillar: {}) has an invalid quote", and the like,
// each followed by the helper's name.
[[noreturn]] void fail_invalid_quote(const RateHelper& helper);
[[noreturn]] void fail_invalid_additional_quote(const RateHelper& helper);
[[noreturn]] void fail_nonfinite_quote(const RateHelper& helper, Real quote);
[[noreturn]] void fail_reentered();
// "multi-curve contributor has no state: {operation} ran before setup_cost_function"
[[noreturn]] void fail_no_state(const char* operation);
// "global bootstrap failed to minimize to required accuracy: {type}"
[[nodiscard]] CoreError minimization_error(EndCriteriaType type);
// "global bootstrap misses a quote by more than 10 percentage points: {label}
// misses its quote by {error}"
[[nodiscard]] CoreError far_miss_error(std::string_view label, Real error);
}  // namespace global_bootstrap_detail

class GlobalBootstrap {
public:
    // Extra node dates; dates on or before the reference date are dropped.
    using AdditionalDates = std::function<std::vector<Date>()>;
    // Extra residuals from the node times and values, reference node included.
    using AdditionalPenalties = std::function<std::vector<Real>(std::span<const Real> times,
                                                                std::span<const Real> values)>;

    // No extras; the curve's accuracy and the default stopping rule.
    GlobalBootstrap() = default;

    // Keeps its arguments. An empty `instrument_weights` weighs every helper
    // 1; otherwise it holds one weight per curve helper (checked at the
    // solve). Absent accuracy and end criteria mean the curve's accuracy and
    // EndCriteria(1000, 10, accuracy, accuracy, accuracy). The callables
    // report failure by throwing CoreError.
    [[nodiscard]] static GlobalBootstrap with_fallible_penalties(
        std::vector<std::shared_ptr<RateHelper>> additional_helpers, AdditionalDates additional_dates,
        std::optional<Real> accuracy, std::optional<EndCriteria> end_criteria, std::vector<Real> instrument_weights,
        AdditionalPenalties additional_penalties) {
        GlobalBootstrap b;
        b.accuracy_ = accuracy;
        b.end_criteria_ = std::move(end_criteria);
        b.additional_helpers_ = std::move(additional_helpers);
        b.instrument_weights_ = std::move(instrument_weights);
        b.additional_dates_ = std::move(additional_dates);
        b.additional_penalties_ = std::move(additional_penalties);
        return b;
    }

    // The same strategy solving `variables` too (an earlier set is dropped).
    [[nodiscard]] GlobalBootstrap with_additional_variables(
        std::unique_ptr<AdditionalBootstrapVariables> variables) && {
        additional_variables_ = std::move(variables);
        return std::move(*this);
    }

    [[nodiscard]] const std::optional<Real>& accuracy() const noexcept { return accuracy_; }
    [[nodiscard]] const std::optional<EndCriteria>& end_criteria() const noexcept { return end_criteria_; }
    [[nodiscard]] std::span<const std::shared_ptr<RateHelper>> additional_helpers() const noexcept {
        return additional_helpers_;
    }
    [[nodiscard]] AdditionalBootstrapVariables* additional_variables() const noexcept {
        return additional_variables_.get();
    }
    // Whether the solve calls back into user code (extra dates or
    // penalties), whose answers may change without notifying anybody.
    [[nodiscard]] bool calls_back() const noexcept {
        return static_cast<bool>(additional_dates_) || static_cast<bool>(additional_penalties_);
    }
    // True while a stand-alone solve of the curve runs.
    [[nodiscard]] bool in_calculation() const noexcept { return in_calculation_; }
    // The joint solve the curve takes part in, if any.
    [[nodiscard]] const std::shared_ptr<MultiCurveBootstrap>& parent_bootstrapper() const noexcept { return parent_; }
    void set_parent_bootstrapper(std::shared_ptr<MultiCurveBootstrap> parent) const noexcept {
        parent_ = std::move(parent);
    }
    // The state of the last set-up of a joint solve (kept after it).
    [[nodiscard]] const std::optional<GlobalBootstrapState>& state() const noexcept { return state_; }

    // Records `owner` as owner of every additional helper (the curve observes
    // them itself).
    template <class Owner>
    void register_helper_owner(const Owner& owner) const {
        for (const auto& helper : additional_helpers_) helper->base().register_curve_owner(owner);
    }

    // The solve run by the curve's lazy calculation: the parent's joint
    // solve when the curve has one, else a stand-alone solve. A stand-alone
    // solve entered again while one runs (an extra variable's quote notifying
    // the curve through one of its helpers) fails instead of recursing. A
    // failed solve puts the extra variables' quotes back.
    template <GlobalBootstrapCurve C>
    void calculate(const C& curve) const;

    // ---- the steps of a joint solve (the curve's contributor operations) ----

    // Marks the curve calculated (without notifying), then sets up and keeps
    // the state; a failed set-up leaves the previous state. The curve gives
    // its lazy state as lazy().
    template <GlobalBootstrapCurve C>
    [[nodiscard]] Array setup_cost_function(const C& curve) const {
        LazyObject::mark_calculated(curve.lazy());
        auto [state, x0] = setup(curve);
        state_ = std::move(state);
        return std::move(x0);
    }
    template <GlobalBootstrapCurve C>
    void set_cost_function_argument(const C& curve, std::span<const Real> x) const {
        set_argument(curve, joint_state("set_cost_function_argument").node_count, x);
    }
    template <GlobalBootstrapCurve C>
    [[nodiscard]] Array evaluate_cost_function(const C& curve) const {
        return evaluate(curve, joint_state("evaluate_cost_function"), penalty_count_);
    }
    template <GlobalBootstrapCurve C>
    void set_to_valid_cost_function(const C& curve, std::span<const Real> x) const {
        set_to_valid(curve, joint_state("set_to_valid").node_count, x);
    }
    void add_cost_function_quote_errors(WorstRepricing<RateHelper>& worst) const {
        add_quote_errors(joint_state("add_quote_errors"), worst);
    }
    template <GlobalBootstrapCurve C>
    void add_cost_function_unexplained_quote_errors(const C& curve, Real accuracy,
                                                    WorstRepricing<RateHelper>& worst) const {
        add_unexplained_quote_errors(curve, joint_state("add_unexplained_quote_errors"), accuracy, worst);
    }
    void append_cost_function_quotes(std::vector<Real>& quotes) const {
        const std::vector<Real> own = quotes_of(joint_state("append_quotes"));
        quotes.insert(quotes.end(), own.begin(), own.end());
    }
    template <GlobalBootstrapCurve C>
    void discard_cost_function_solution(const C& curve) const {
        curve.node_store().borrow_mut()->valid = false;
    }

    // ---- the steps of a solve ----

    // Places the nodes (from the alive pillars and the extra dates), links
    // the helpers to the curve, and returns the state with the starting
    // point: the previous solution when the node count is unchanged since a
    // successful solve, otherwise a flat 5% zero curve. A refusal links
    // every helper, the additional ones too (link_after_refusal).
    template <GlobalBootstrapCurve C>
    [[nodiscard]] std::pair<GlobalBootstrapState, Array> setup(const C& curve) const;
    // setup without the links made on a refusal.
    template <GlobalBootstrapCurve C>
    [[nodiscard]] std::pair<GlobalBootstrapState, Array> place_nodes(const C& curve) const;
    // Links the curve's helpers and the additional ones to the curve, after
    // a refusal before the set-up linked them all.
    template <GlobalBootstrapCurve C>
    void link_after_refusal(const C& curve) const;
    // Node k+1 := exp(x[k]) for k < node_count, then the extra variables
    // from the rest of x.
    template <GlobalBootstrapCurve C>
    void set_argument(const C& curve, std::size_t node_count, std::span<const Real> x) const {
        global_bootstrap_detail::set_nodes(curve, node_count, x);
        apply_variables(node_count, x);
    }
    // The residuals at the current nodes: weighted quote errors, then the
    // penalties, whose number goes to `penalty_count` once the callable
    // has answered.
    template <GlobalBootstrapCurve C>
    [[nodiscard]] Array evaluate(const C& curve, const GlobalBootstrapState& state,
                                 std::size_t& penalty_count) const;
    // As set_argument, marking the nodes a valid solution.
    template <GlobalBootstrapCurve C>
    void set_to_valid(const C& curve, std::size_t node_count, std::span<const Real> x) const {
        set_argument(curve, node_count, x);
        curve.node_store().borrow_mut()->valid = true;
    }

private:
    template <GlobalBootstrapCurve C>
    friend class GlobalCost;

    // The state of the joint solve's set-up, for `operation`.
    [[nodiscard]] const GlobalBootstrapState& joint_state(const char* operation) const {
        if (!state_) global_bootstrap_detail::fail_no_state(operation);
        return *state_;
    }

    // What an accepted minimisation leaves: its point, the root mean square
    // of its residuals and their number, and whether it is a least-squares
    // fit (more residuals than unknowns).
    struct Fit {
        Array point;
        Real cost;
        std::size_t residuals;
        bool least_squares;
        // the cost function's evaluations
        std::size_t evaluations;
    };
    // A solve that failed: its error; whether the quotes are at stake (a
    // refused fit, the minimiser's failure, a helper that could not be
    // priced), not a callable's or the extra variables' failure; the state it
    // solved; the point where the minimiser stopped; and whether the error
    // already names the helper furthest off there (a refused fit's does).
    struct Refusal {
        CoreError error;
        bool about_quotes;
        GlobalBootstrapState state;
        Array end;
        bool names_furthest;
        // the penalty residuals of the solve's last priced point
        std::size_t penalties;
    };

    // One stand-alone solve. A refusal of a fresh solve that is about the
    // quotes is followed by what leaving out one quote at a time finds
    // (GlobalRemovalSearch); the search never changes the decision.
    template <GlobalBootstrapCurve C>
    void solve(const C& curve) const;
    // The solve proper: set-up, minimisation, the nodes. A least-squares
    // read whose quotes jumped since the last fit starts from the fresh start;
    // a solve from the previous solution that fails, that runs past the
    // evaluations of the last fresh solve, or that ends a least-squares fit
    // costlier than one of its checkpoints, is run again from the fresh start.
    // Throws the Refusal of the last fresh solve.
    template <GlobalBootstrapCurve C>
    void read(const C& curve) const;
    // The solve from the fresh start: the extra variables' quotes put back,
    // the nodes no longer a solution, set-up and minimisation.
    template <GlobalBootstrapCurve C>
    Fit fresh_fit(const C& curve) const;
    // The minimisation from x0, the decision on its point (refuse) and the
    // accepted nodes; throws a Refusal. `seeded_unknowns`, for a solve from
    // the previous solution, bounds its iterations
    // (SeedCheckpoints::seeded_criteria).
    template <GlobalBootstrapCurve C>
    Fit solve_from(const C& curve, const GlobalBootstrapState& state, Array x0,
                   std::optional<std::size_t> seeded_unknowns) const;
    // The decision on an accepted fit, the only place a fit is refused: a
    // square fit must reprice its helpers (a stationary point that is no root
    // is refused, naming the helper furthest off); a least-squares fit keeps
    // its misses unless one exceeds FAR_MISS in units of rate (far_miss).
    template <GlobalBootstrapCurve C>
    std::optional<CoreError> refuse(const C& curve, const GlobalBootstrapState& state, const Fit& fit,
                                    Real accuracy) const;
    // The refusal of a least-squares fit at the current nodes that misses a
    // quote by more than FAR_MISS of rate, naming the helper it misses most.
    // The cost bounds every weighted miss: an ordinary fit prices nothing.
    template <GlobalBootstrapCurve C>
    static std::optional<CoreError> far_miss(const C& curve, const GlobalBootstrapState& state, const Fit& fit);
    // The quote of every helper of `state`, in order.
    static std::vector<Real> quotes_of(const GlobalBootstrapState& state);
    // Whether every residual is finite and their squares' sum is not.
    static bool squares_overflow(const Array& residuals) {
        Real sum = 0.0;
        for (const Real r : residuals) {
            if (!std::isfinite(r)) return false;
            sum += r * r;
        }
        return !std::isfinite(sum);
    }
    // Whether `fit` costs more than one of `checkpoints` costs at the current
    // quotes (a checkpoint that cannot be priced counts for nothing). Leaves
    // the nodes at the last checkpoint priced.
    template <GlobalBootstrapCurve C>
    bool worse_than_checkpoints(const C& curve, const GlobalBootstrapState& state, const Fit& fit,
                                const std::vector<std::span<const Real>>& checkpoints) const;

    // The extra variables from x past the nodes.
    void apply_variables(std::size_t node_count, std::span<const Real> x) const {
        if (additional_variables_) additional_variables_->update(x.subspan(node_count));
    }
    // The penalties at the current nodes (the caller's callable); polls for
    // an interrupt first.
    template <GlobalBootstrapCurve C>
    [[nodiscard]] std::vector<Real> penalties_at(const C& curve) const;
    // The weighted quote errors of `state`'s helpers, then `penalties`.
    static Array residuals(const GlobalBootstrapState& state, std::span<const Real> penalties);
    // Adds the quote error of every helper of `state` whose weight is not
    // zero (a zero weight takes the helper out of the fit).
    static void add_quote_errors(const GlobalBootstrapState& state, WorstRepricing<RateHelper>& worst) {
        for (std::size_t i = 0; i < state.helpers.size(); ++i)
            if (state.weights[i] != 0.0)
                worst.add(*state.helpers[i], BootstrapHelperShared<RateHelper>::quote_error(*state.helpers[i]));
    }
    // Adds every helper of non-zero weight that misses its quote by more than
    // the accuracy explains (accuracy_tolerance, measured on the node at the
    // helper's pillar in the unknowns' unit, the log discount factor), with
    // that tolerance. Prices the helpers again: only for a solve that missed.
    template <GlobalBootstrapCurve C>
    static void add_unexplained_quote_errors(const C& curve, const GlobalBootstrapState& state, Real accuracy,
                                             WorstRepricing<RateHelper>& worst);

    std::optional<Real> accuracy_;
    std::optional<EndCriteria> end_criteria_;
    std::vector<std::shared_ptr<RateHelper>> additional_helpers_;
    std::vector<Real> instrument_weights_;
    AdditionalDates additional_dates_;
    AdditionalPenalties additional_penalties_;
    std::unique_ptr<AdditionalBootstrapVariables> additional_variables_;
    mutable std::shared_ptr<MultiCurveBootstrap> parent_;
    mutable std::optional<GlobalBootstrapState> state_;
    mutable std::size_t penalty_count_ = 0;
    mutable bool in_calculation_ = false;
    // the earlier solutions (unknowns, extras included) a seeded
    // least-squares stand-alone solve is checked against
    mutable SeedCheckpoints checkpoints_;
};

// The cost of one stand-alone solve. It never fails: the first error met by
// any evaluation is kept and that evaluation answers NaN residuals (one per
// alive helper plus the penalty count of the last successful evaluation);
// the solve reports the kept error once the minimiser returns.
template <GlobalBootstrapCurve C>
class GlobalCost final : public CostFunction {
public:
    GlobalCost(const GlobalBootstrap& bootstrap, const C& curve, const GlobalBootstrapState& state)
        : bootstrap_(bootstrap), curve_(curve), state_(state), reach_(curve, state) {}

    [[nodiscard]] Array values(const Array& x) const override {
        ++evaluations_;
        // whether a failure at this stage prices a helper (the nodes, the quote errors), or not (the extras)
        bool pricing = true;
        try {
            global_bootstrap_detail::set_nodes(curve_, state_.node_count, x.data());
            pricing = false;
            bootstrap_.apply_variables(state_.node_count, x.data());
            const std::vector<Real> penalties = bootstrap_.penalties_at(curve_);
            pricing = true;
            penalty_count_ = penalties.size();
            return priced(x, penalties);
        } catch (const CoreError& e) {
            priced_.clear();
            return failed(e, pricing);
        }
    }

    [[nodiscard]] const std::optional<CoreError>& failure() const noexcept { return failure_; }
    // Whether the kept failure came from the trial nodes (a curve the
    // interpolation refuses, a helper that cannot be priced), not from the
    // extra variables or the penalty callable.
    [[nodiscard]] bool failure_prices_a_helper() const noexcept { return failure_prices_a_helper_; }
    [[nodiscard]] std::size_t penalty_count() const noexcept { return penalty_count_; }
    [[nodiscard]] std::size_t evaluations() const noexcept { return evaluations_; }

private:
    // The residuals at `x`, the nodes set. A point that moves one node from
    // the last point priced in full (a column of the minimiser's differenced
    // Jacobian) prices again only the helpers the move reaches (NodeReach).
    Array priced(const Array& x, std::span<const Real> penalties) const {
        const std::size_t alive = state_.helpers.size();
        const std::optional<std::size_t> moved = one_node_moved(x);
        if (!moved) {
            Array residuals = GlobalBootstrap::residuals(state_, penalties);
            priced_.assign(x.begin(), x.end());
            priced_errors_.assign(residuals.begin(), residuals.begin() + static_cast<std::ptrdiff_t>(alive));
            return residuals;
        }
        Array residuals = Array::with_size(alive + penalties.size());
        for (std::size_t i = 0; i < alive; ++i) {
            residuals[i] = reach_.reaches(*moved, i) ? state_.weights[i] * Shared::quote_error(*state_.helpers[i])
                                                     : priced_errors_[i];
        }
        std::copy(penalties.begin(), penalties.end(), residuals.begin() + static_cast<std::ptrdiff_t>(alive));
        return residuals;
    }
    // The one node coordinate (k, for node k+1) in which `x` differs from
    // the last point priced in full; none where there is no such point, or
    // any other coordinate differs.
    std::optional<std::size_t> one_node_moved(const Array& x) const {
        if (priced_.size() != x.size()) return std::nullopt;
        std::optional<std::size_t> moved;
        for (std::size_t k = 0; k < x.size(); ++k) {
            if (x[k] == priced_[k]) continue;
            if (moved || k >= state_.node_count) return std::nullopt;
            moved = k;
        }
        return moved;
    }

    Array failed(const CoreError& e, bool pricing) const {
        if (!failure_) {
            failure_ = e;
            failure_prices_a_helper_ = pricing;
        }
        return Array::filled(state_.helpers.size() + penalty_count_, std::numeric_limits<Real>::quiet_NaN());
    }

    using Shared = BootstrapHelperShared<RateHelper>;

    const GlobalBootstrap& bootstrap_;
    const C& curve_;
    const GlobalBootstrapState& state_;
    global_bootstrap_detail::NodeReach reach_;
    // the last point priced in full, and its weighted quote errors
    mutable std::vector<Real> priced_;
    mutable std::vector<Real> priced_errors_;
    mutable std::size_t penalty_count_ = 0;
    mutable std::size_t evaluations_ = 0;
    mutable std::optional<CoreError> failure_;
    mutable bool failure_prices_a_helper_ = false;
};

// ---- implementation ------------------------------------------------------------------

template <GlobalBootstrapCurve C>
std::pair<GlobalBootstrapState, Array> GlobalBootstrap::setup(const C& curve) const {
    try {
        return place_nodes(curve);
    } catch (const CoreError&) {
        link_after_refusal(curve);
        throw;
    }
}

template <GlobalBootstrapCurve C>
void GlobalBootstrap::link_after_refusal(const C& curve) const {
    orvane::link_after_refusal(curve.helpers(), curve);
    orvane::link_after_refusal(std::span<const std::shared_ptr<RateHelper>>(additional_helpers_), curve);
}

template <GlobalBootstrapCurve C>
std::pair<GlobalBootstrapState, Array> GlobalBootstrap::place_nodes(const C& curve) const {
    namespace detail = global_bootstrap_detail;
    using Shared = BootstrapHelperShared<RateHelper>;

    const std::span<const std::shared_ptr<RateHelper>> helpers = curve.helpers();
    if (!instrument_weights_.empty() && instrument_weights_.size() != helpers.size())
        detail::fail_weights(instrument_weights_.size(), helpers.size());

    const Date reference = curve.initial_date();

    GlobalBootstrapState state;
    state.helpers.reserve(helpers.size());
    state.weights.reserve(helpers.size());
    std::vector<Date> dates{reference};
    dates.reserve(helpers.size() + 1);
    for (std::size_t k = 0; k < helpers.size(); ++k) {
        const Date pillar = Shared::pillar_date(*helpers[k]);
        if (pillar <= reference) continue;
        state.helpers.push_back(helpers[k]);
        state.weights.push_back(instrument_weights_.empty() ? 1.0 : instrument_weights_[k]);
        dates.push_back(pillar);
    }
    std::vector<const RateHelper*> additional;
    for (const auto& helper : additional_helpers_)
        if (Shared::pillar_date(*helper) > reference) additional.push_back(helper.get());

    if (additional_dates_) {
        for (const Date d : additional_dates_())
            if (d > reference) dates.push_back(d);
    }
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    constexpr std::size_t required = 2;
    if (dates.size() < required) detail::fail_not_enough(dates.size(), required);

    std::vector<Real> times;
    times.reserve(dates.size());
    for (const Date d : dates) times.push_back(curve.time_from_reference(d));

    Date latest = dates.back();
    for (const auto& helper : state.helpers) latest = std::max(latest, Shared::latest_relevant_date(*helper));
    for (const RateHelper* helper : additional) latest = std::max(latest, Shared::latest_relevant_date(*helper));

    const std::size_t node_count = dates.size() - 1;
    bool valid_data;
    {
        auto store = curve.node_store().borrow_mut();
        valid_data = store->valid && store->data.size() == dates.size();
        store->set_pillars(dates, times);
        if (!valid_data) store->reset_data(dates.size(), 1.0);
        // only an accepted point makes the nodes a solution again: a solve
        // that fails midway must not seed the next one with its trial nodes
        store->valid = false;
        store->max_date = latest;
        store->reserve_interpolation(curve.interpolator());
    }

    const auto shared = curve.term_structure_shared();
    for (const auto& helper : state.helpers) {
        Real quote;
        try {
            quote = Shared::quote_value(*helper);
        } catch (const CoreError&) {
            detail::fail_invalid_quote(*helper);
        }
        // no fit reprices it, and every residual of the solve would be NaN
        if (!std::isfinite(quote))
            detail::fail_nonfinite_quote(*helper, quote);
        Shared::set_term_structure(*helper, shared);
    }
    for (const RateHelper* helper : additional) {
        try {
            (void)Shared::quote_value(*helper);
        } catch (const CoreError&) {
            detail::fail_invalid_additional_quote(*helper);
        }
        Shared::set_term_structure(*helper, shared);
    }

    std::vector<Real> extra;
    if (additional_variables_) extra = additional_variables_->initialize(valid_data);

    Array x0 = Array::with_size(node_count + extra.size());
    if (valid_data) {
        auto store = curve.node_store().borrow_mut();
        for (std::size_t k = 0; k < node_count; ++k) x0[k] = std::log(store->data[k + 1]);
        store->rebuild(curve.interpolator(), node_count);
    } else {
        const Array fresh = detail::fresh_start(curve, node_count);
        std::copy(fresh.begin(), fresh.end(), x0.begin());
    }
    std::copy(extra.begin(), extra.end(), x0.begin() + static_cast<std::ptrdiff_t>(node_count));
    state.node_count = node_count;
    state.seeded = valid_data;
    return {std::move(state), std::move(x0)};
}

template <GlobalBootstrapCurve C>
std::vector<Real> GlobalBootstrap::penalties_at(const C& curve) const {
    poll_interrupt();  // a long minimisation can be stopped between evaluations
    if (!additional_penalties_) return {};
    const auto store = curve.node_store().borrow();
    return additional_penalties_(store->times, store->data);
}

inline Array GlobalBootstrap::residuals(const GlobalBootstrapState& state, std::span<const Real> penalties) {
    using Shared = BootstrapHelperShared<RateHelper>;
    const std::size_t alive = state.helpers.size();
    Array residuals = Array::with_size(alive + penalties.size());
    for (std::size_t i = 0; i < alive; ++i) residuals[i] = state.weights[i] * Shared::quote_error(*state.helpers[i]);
    std::copy(penalties.begin(), penalties.end(), residuals.begin() + static_cast<std::ptrdiff_t>(alive));
    return residuals;
}

template <GlobalBootstrapCurve C>
Array GlobalBootstrap::evaluate(const C& curve, const GlobalBootstrapState& state,
                                std::size_t& penalty_count) const {
    const std::vector<Real> penalties = penalties_at(curve);
    penalty_count = penalties.size();
    return residuals(state, penalties);
}

template <GlobalBootstrapCurve C>
void GlobalBootstrap::calculate(const C& curve) const {
    namespace detail = global_bootstrap_detail;
    if (parent_) {
        // a copy: the joint solve may replace the parent
        const std::shared_ptr<MultiCurveBootstrap> parent = parent_;
        parent->run();
        return;
    }
    // The flag stays set for a re-entered call: the outer solve clears it.
    if (in_calculation_) detail::fail_reentered();
    in_calculation_ = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{in_calculation_};

    try {
        solve(curve);
    } catch (...) {
        // the quotes the solver moved read as before the query
        if (additional_variables_) additional_variables_->restore();
        throw;
    }
}

template <GlobalBootstrapCurve C>
void GlobalBootstrap::solve(const C& curve) const {
    try {
        read(curve);
    } catch (const Refusal& refusal) {
        // The search refits the helpers' nodes alone: extra variables would stand still, and it could not tell
        // whether what the penalties price (helpers of their own, a smoothness) fits.
        if (!refusal.about_quotes || additional_variables_ || refusal.penalties > 0) throw refusal.error;
        const Real accuracy = accuracy_ ? *accuracy_ : curve.accuracy();
        const std::size_t iterations =
            std::min(global_bootstrap_detail::SEARCH_ITERATIONS, end_criteria_ ? end_criteria_->max_iterations()
                                                                               : global_bootstrap_detail::SEARCH_ITERATIONS);
        GlobalRemovalSearch<C> search(curve, refusal.state, refusal.end, accuracy, iterations);
        throw refusal.names_furthest ? search.explain(refusal.error) : search.explain_with_furthest(refusal.error);
    }
}

template <GlobalBootstrapCurve C>
void GlobalBootstrap::read(const C& curve) const {
    auto [state, x0] = setup(curve);
    std::vector<Real> quotes = quotes_of(state);
    // A quote that jumped since the last least-squares fit (a typo or its
    // correction) leaves nodes from which the minimiser can stop on a far
    // plateau, or wander there for long: the read starts where a new curve
    // starts, so it fits as a new curve does and costs as much.
    if (!state.seeded || checkpoints_.jumped(quotes)) {
        const Fit fit = state.seeded ? fresh_fit(curve) : solve_from(curve, state, std::move(x0), std::nullopt);
        checkpoints_.accept(fit.point.data(), fit.cost, std::move(quotes), fit.least_squares, fit.evaluations);
        return;
    }
    std::optional<Fit> fit;
    std::optional<std::size_t> fresh_evaluations;
    const std::size_t unknowns = x0.size();
    try {
        // a seeded least-squares solve that runs longer than a fresh one is
        // given up for the fresh start
        fit = solve_from(curve, state, std::move(x0), unknowns);
    } catch (const Refusal&) {
        // The previous nodes can lead the minimiser astray (into a stationary
        // point that is no root, or through non-finite trial curves after a
        // wild quote): start again from the point a new curve starts from.
    }
    if (!fit) {
        fit = fresh_fit(curve);
        fresh_evaluations = fit->evaluations;
    } else if (fit->least_squares) {
        // A least-squares fit has no root to check: from the nodes of a
        // mistyped quote the minimiser can stop at a stationary point far from
        // the fit a new curve reaches once the quote is corrected. The cost of
        // an earlier solution at today's quotes bounds the best fit's: a fit
        // costlier than a checkpoint (by more than rounding) is solved again
        // from the fresh start, and the better fit of the two is kept. An
        // ordinary re-read prices the checkpoints only, one evaluation each.
        // The probe moves the nodes: a solve stopped there must not seed the
        // next.
        const std::vector<std::span<const Real>> checkpoints = checkpoints_.of_size(fit->point.size());
        if (!checkpoints.empty()) {
            curve.node_store().borrow_mut()->valid = false;
            const bool worse = worse_than_checkpoints(curve, state, *fit, checkpoints);
            set_to_valid(curve, state.node_count, fit->point.data());
            if (worse) {
                std::optional<Fit> other;
                try {
                    other = fresh_fit(curve);
                } catch (const Refusal&) {
                    // the fit from the previous nodes stands
                }
                if (other) fresh_evaluations = other->evaluations;
                if (other && other->cost <= fit->cost)
                    fit = std::move(other);
                else
                    set_to_valid(curve, state.node_count, fit->point.data());
            }
        }
    }
    checkpoints_.accept(fit->point.data(), fit->cost, std::move(quotes), fit->least_squares, fresh_evaluations);
}

template <GlobalBootstrapCurve C>
GlobalBootstrap::Fit GlobalBootstrap::fresh_fit(const C& curve) const {
    if (additional_variables_) additional_variables_->restore();
    curve.node_store().borrow_mut()->valid = false;
    auto [state, x0] = setup(curve);
    return solve_from(curve, state, std::move(x0), std::nullopt);
}

inline std::vector<Real> GlobalBootstrap::quotes_of(const GlobalBootstrapState& state) {
    using Shared = BootstrapHelperShared<RateHelper>;
    std::vector<Real> quotes;
    quotes.reserve(state.helpers.size());
    for (const auto& helper : state.helpers) quotes.push_back(Shared::quote_value(*helper));
    return quotes;
}

template <GlobalBootstrapCurve C>
bool GlobalBootstrap::worse_than_checkpoints(const C& curve, const GlobalBootstrapState& state, const Fit& fit,
                                             const std::vector<std::span<const Real>>& checkpoints) const {
    const Real accuracy = accuracy_ ? *accuracy_ : curve.accuracy();
    for (const std::span<const Real> point : checkpoints) {
        const GlobalCost<C> probe(*this, curve, state);
        const Array residuals = probe.values(Array(std::vector<Real>(point.begin(), point.end())));
        if (!probe.failure() && SeedCheckpoints::costlier(fit.cost, fit.residuals, residuals, accuracy)) return true;
    }
    return false;
}

template <GlobalBootstrapCurve C>
GlobalBootstrap::Fit GlobalBootstrap::solve_from(const C& curve, const GlobalBootstrapState& state, Array x0,
                                                 std::optional<std::size_t> seeded_unknowns) const {
    const Real accuracy = accuracy_ ? *accuracy_ : curve.accuracy();
    LevenbergMarquardt method(accuracy, accuracy, accuracy, false);
    EndCriteria criteria = end_criteria_ ? *end_criteria_ : EndCriteria(1000, 10, accuracy, accuracy, accuracy);
    if (seeded_unknowns) criteria = checkpoints_.seeded_criteria(criteria, *seeded_unknowns);

    const GlobalCost<C> cost(*this, curve, state);
    const StopAtFailure<GlobalCost<C>> stopping(cost);
    const NoConstraint constraint;
    Problem problem(stopping, constraint, std::move(x0));
    const auto refused = [&](const CoreError& error, bool about_quotes, bool names_furthest) {
        // the next solve starts afresh, not from the refused nodes
        curve.node_store().borrow_mut()->valid = false;
        return Refusal{error, about_quotes, state, problem.current_value(), names_furthest, cost.penalty_count()};
    };
    EndCriteriaType type;
    try {
        type = method.minimize(problem, criteria);
    } catch (const CoreError& e) {
        // what went wrong inside an evaluation explains the minimiser's complaint
        if (cost.failure()) throw refused(*cost.failure(), cost.failure_prices_a_helper(), false);
        // Residuals too large to square (a quote of 1e300) leave a final cost that is not finite: that is the
        // quotes' doing, as a merely wrong quote's refusal is. The minimiser's own complaints (too few helpers for
        // the nodes) are no quote's.
        throw refused(e, squares_overflow(cost.values(problem.current_value())), false);
    }
    if (!is_stationary(type)) throw refused(global_bootstrap_detail::minimization_error(type), true, false);
    set_to_valid(curve, state.node_count, problem.current_value().data());
    const std::size_t residuals = state.helpers.size() + cost.penalty_count();
    Fit fit{problem.current_value(), problem.function_value(), residuals,
            residuals != problem.current_value().size(), cost.evaluations()};
    if (std::optional<CoreError> refusal = refuse(curve, state, fit, accuracy)) throw refused(*refusal, true, true);
    return fit;
}

template <GlobalBootstrapCurve C>
std::optional<CoreError> GlobalBootstrap::refuse(const C& curve, const GlobalBootstrapState& state, const Fit& fit,
                                                 Real accuracy) const {
    if (fit.least_squares) return far_miss(curve, state, fit);
    WorstRepricing<RateHelper> worst;
    add_quote_errors(state, worst);
    if (!worst.misses()) return std::nullopt;
    // a coarser accuracy than the default may explain the misses
    WorstRepricing<RateHelper> unexplained;
    add_unexplained_quote_errors(curve, state, accuracy, unexplained);
    if (!unexplained.misses()) return std::nullopt;
    try {
        // named as the removal report that follows names it
        const auto named = std::find_if(state.helpers.begin(), state.helpers.end(),
                                        [&](const auto& helper) { return helper.get() == unexplained.helper(); });
        const auto k = static_cast<std::size_t>(named - state.helpers.begin());
        unexplained.fail("global", distinct_label(state.helpers, k));
    } catch (const CoreError& e) {
        return e;
    }
}

template <GlobalBootstrapCurve C>
std::optional<CoreError> GlobalBootstrap::far_miss(const C& curve, const GlobalBootstrapState& state,
                                                   const Fit& fit) {
    namespace detail = global_bootstrap_detail;
    using Shared = BootstrapHelperShared<RateHelper>;
    Real lightest = std::numeric_limits<Real>::infinity();
    for (const Real w : state.weights)
        if (w != 0.0) lightest = std::fmin(lightest, std::fabs(w));
    if (fit.cost * std::sqrt(static_cast<Real>(fit.residuals)) <= detail::FAR_MISS * lightest) return std::nullopt;
    const std::vector<Real> misses = detail::rate_misses(curve, state);
    // among the helpers missed by more than FAR_MISS of rate, the one missed most in its own units
    std::vector<Real> far(misses.size(), 0.0);
    for (std::size_t i = 0; i < misses.size(); ++i)
        if (!(misses[i] <= detail::FAR_MISS)) far[i] = std::fabs(Shared::quote_error(*state.helpers[i]));
    const std::size_t worst = detail::largest(far);
    if (!(misses[worst] > detail::FAR_MISS) && !std::isnan(misses[worst])) return std::nullopt;
    return detail::far_miss_error(distinct_label(state.helpers, worst), Shared::quote_error(*state.helpers[worst]));
}

template <GlobalBootstrapCurve C>
void GlobalBootstrap::add_unexplained_quote_errors(const C& curve, const GlobalBootstrapState& state, Real accuracy,
                                                   WorstRepricing<RateHelper>& worst) {
    using Shared = BootstrapHelperShared<RateHelper>;
    for (std::size_t i = 0; i < state.helpers.size(); ++i) {
        if (state.weights[i] == 0.0) continue;
        const RateHelper& helper = *state.helpers[i];
        const Real error = Shared::quote_error(helper);
        if (std::fabs(error) <= REPRICING_TOLERANCE) continue;
        if (std::isnan(error)) {
            worst.add(helper, error, REPRICING_TOLERANCE);
            continue;
        }
        std::size_t node;
        Real value;
        {
            const auto store = curve.node_store().borrow();
            const auto at = std::lower_bound(store->dates.begin(), store->dates.end(), Shared::pillar_date(helper));
            node = static_cast<std::size_t>(at - store->dates.begin());
            value = store->data[node];
        }
        // the move is in log discount factor; a node the interpolation
        // refuses explains nothing
        const auto error_at = [&](Real log_move) -> Real {
            {
                auto store = curve.node_store().borrow_mut();
                store->data[node] = value * std::exp(log_move);
                store->rebuild(curve.interpolator(), state.node_count);
            }
            return Shared::quote_error(helper);
        };
        const Real tolerance = explained_tolerance(accuracy, error, error_at);
        {
            auto store = curve.node_store().borrow_mut();
            store->data[node] = value;
            store->rebuild(curve.interpolator(), state.node_count);
        }
        worst.add(helper, error, tolerance);
    }
}

}  // namespace orvane
