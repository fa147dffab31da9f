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
#include "core/patterns/lazy_object.hpp"
#include "core/termstructures/iterative_bootstrap.hpp"
#include "core/termstructures/multi_curve_bootstrap.hpp"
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
[[noreturn]] void fail_weights(std::size_t weights, std::size_t helpers);
[[noreturn]] void fail_not_enough(std::size_t points, std::size_t required);
[[noreturn]] void fail_invalid_quote(Date maturity, Date pillar);
[[noreturn]] void fail_invalid_additional_quote(Date maturity);
[[noreturn]] void fail_nonfinite_quote(Date maturity, Date pillar, Real quote);
[[noreturn]] void fail_reentered();
// "multi-curve contributor has no state: {operation} ran before setup_cost_function"
[[noreturn]] void fail_no_state(const char* operation);
// "global bootstrap failed to minimize to required accuracy: {type}"
[[nodiscard]] CoreError minimization_error(EndCriteriaType type);
// "global bootstrap misses a quote by more than 10 percentage points: the
// helper with maturity ... and pillar ... misses its quote by ..."
[[nodiscard]] CoreError far_miss_error(Date maturity, Date pillar, Real error);
// The refusal followed by the helper whose quote the search found wrong,
// with the miss of the curve the other helpers fit.
[[nodiscard]] CoreError with_wrong_quote(const CoreError& refusal, Date maturity, Date pillar, Real error);
// The refusal followed by "no single wrong quote explains it".
[[nodiscard]] CoreError with_no_wrong_quote(const CoreError& refusal);
// As above, followed by the helper furthest off where the solve ended.
[[nodiscard]] CoreError with_no_wrong_quote(const CoreError& refusal, Date maturity, Date pillar, Real error);

// How far a least-squares fit may leave a quote, in units of rate: ten
// percentage points.
inline constexpr Real FAR_MISS = 0.1;
// The parallel move of the zero rates over which a quote's move per unit of
// rate is measured.
inline constexpr Real RATE_STEP = 1e-4;
// A quote of at least this size is a price (futures and bonds quote about
// 100), whose miss is read in rate through how far the quote moves per unit
// of a parallel move of the zero rates (100 for a futures price, a bond's
// duration times 100); a rate quote's miss is its own.
inline constexpr Real PRICE_QUOTE = 10.0;
// The iterations of each refit of the wrong-quote search (fewer where the
// solve itself was given fewer).
inline constexpr std::size_t SEARCH_ITERATIONS = 10;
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
    [[nodiscard]] std::span<const Real> instrument_weights() const noexcept { return instrument_weights_; }
    [[nodiscard]] AdditionalBootstrapVariables* additional_variables() const noexcept {
        return additional_variables_.get();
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
    // The penalty count of the last successful joint evaluation.
    [[nodiscard]] std::size_t penalty_count() const noexcept { return penalty_count_; }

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
        if (!state_) global_bootstrap_detail::fail_no_state("set_cost_function_argument");
        set_argument(curve, state_->node_count, x);
    }
    template <GlobalBootstrapCurve C>
    [[nodiscard]] Array evaluate_cost_function(const C& curve) const {
        if (!state_) global_bootstrap_detail::fail_no_state("evaluate_cost_function");
        return evaluate(curve, *state_, penalty_count_);
    }
    template <GlobalBootstrapCurve C>
    void set_to_valid_cost_function(const C& curve, std::span<const Real> x) const {
        if (!state_) global_bootstrap_detail::fail_no_state("set_to_valid");
        set_to_valid(curve, state_->node_count, x);
    }
    void add_cost_function_quote_errors(WorstRepricing<RateHelper>& worst) const {
        if (!state_) global_bootstrap_detail::fail_no_state("add_quote_errors");
        add_quote_errors(*state_, worst);
    }
    template <GlobalBootstrapCurve C>
    void add_cost_function_unexplained_quote_errors(const C& curve, Real accuracy,
                                                    WorstRepricing<RateHelper>& worst) const {
        if (!state_) global_bootstrap_detail::fail_no_state("add_unexplained_quote_errors");
        add_unexplained_quote_errors(curve, *state_, accuracy, worst);
    }
    void append_cost_function_quotes(std::vector<Real>& quotes) const {
        if (!state_) global_bootstrap_detail::fail_no_state("append_quotes");
        const std::vector<Real> own = quotes_of(*state_);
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
    // successful solve, otherwise a flat 5% zero curve.
    template <GlobalBootstrapCurve C>
    [[nodiscard]] std::pair<GlobalBootstrapState, Array> setup(const C& curve) const;
    // Node k+1 := exp(x[k]) for k < node_count, then the extra variables
    // from the rest of x.
    template <GlobalBootstrapCurve C>
    void set_argument(const C& curve, std::size_t node_count, std::span<const Real> x) const {
        apply_nodes(curve, node_count, x);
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
    };

    // One stand-alone solve. A refusal of a fresh solve that is about the
    // quotes is followed by what the wrong-quote search finds
    // (GlobalWrongQuoteSearch); the search never changes the decision.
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
    // Whether `fit` costs more than one of `checkpoints` costs at the current
    // quotes (a checkpoint that cannot be priced counts for nothing). Leaves
    // the nodes at the last checkpoint priced.
    template <GlobalBootstrapCurve C>
    bool worse_than_checkpoints(const C& curve, const GlobalBootstrapState& state, const Fit& fit,
                                const std::vector<std::span<const Real>>& checkpoints) const;

    // Node k+1 := exp(x[k]) for k < node_count.
    template <GlobalBootstrapCurve C>
    void apply_nodes(const C& curve, std::size_t node_count, std::span<const Real> x) const;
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
    GlobalCost(const GlobalBootstrap& bootstrap, const C& curve, const GlobalBootstrapState& state) noexcept
        : bootstrap_(bootstrap), curve_(curve), state_(state) {}

    [[nodiscard]] Array values(const Array& x) const override {
        ++evaluations_;
        try {
            bootstrap_.apply_nodes(curve_, state_.node_count, x.data());
        } catch (const CoreError& e) {
            return failed(e, true);
        }
        std::vector<Real> penalties;
        try {
            bootstrap_.apply_variables(state_.node_count, x.data());
            penalties = bootstrap_.penalties_at(curve_);
        } catch (const CoreError& e) {
            return failed(e, false);
        }
        penalty_count_ = penalties.size();
        try {
            return GlobalBootstrap::residuals(state_, penalties);
        } catch (const CoreError& e) {
            return failed(e, true);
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
    Array failed(const CoreError& e, bool pricing) const {
        if (!failure_) {
            failure_ = e;
            failure_prices_a_helper_ = pricing;
        }
        return Array::filled(state_.helpers.size() + penalty_count_, std::numeric_limits<Real>::quiet_NaN());
    }

    const GlobalBootstrap& bootstrap_;
    const C& curve_;
    const GlobalBootstrapState& state_;
    mutable std::size_t penalty_count_ = 0;
    mutable std::size_t evaluations_ = 0;
    mutable std::optional<CoreError> failure_;
    mutable bool failure_prices_a_helper_ = false;
};

namespace global_bootstrap_detail {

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

// The index of the largest of `misses` (NaN counting as the largest).
inline std::size_t largest(std::span<const Real> misses) {
    std::size_t worst = 0;
    for (std::size_t i = 1; i < misses.size(); ++i)
        if (std::isnan(misses[i]) ? !std::isnan(misses[worst]) : misses[i] > misses[worst]) worst = i;
    return worst;
}

}  // namespace global_bootstrap_detail

// The search for the wrong quote after a fresh solve was refused over its
// quotes. It runs after the decision and never changes it. A helper is named
// where the strip without its quote, refitted from the fresh start, gives a
// curve the decision keeps on the other helpers (a square strip repricing
// them, a least-squares one within FAR_MISS of them) while it misses that
// quote beyond the same bound, and no other helper's removal does so. Where
// none or several do, no helper is named the cause. The refits solve the
// helpers' nodes only (no penalties, extra variables as they stand), each
// within SEARCH_ITERATIONS iterations: at most helpers x (iterations + 1) x
// (nodes + 1) evaluations. The nodes are left as trial values.
template <GlobalBootstrapCurve C>
class GlobalWrongQuoteSearch {
public:
    // `end`: the unknowns where the refused solve stopped. Each refit starts
    // from the fresh start (from a refused point its steps leave the curves
    // that can be priced).
    GlobalWrongQuoteSearch(const C& curve, const GlobalBootstrapState& state, const Array& end, Real accuracy,
                           std::size_t iterations) noexcept
        : curve_(curve), state_(state), end_(end), accuracy_(accuracy),
          iterations_(std::max<std::size_t>(iterations, 3)) {}

    // The refusal followed by the wrong quote, or by "no single wrong quote
    // explains it".
    [[nodiscard]] CoreError explain(const CoreError& refusal) {
        if (std::optional<CoreError> named = with_culprit(refusal)) return *named;
        return global_bootstrap_detail::with_no_wrong_quote(refusal);
    }
    // As explain, adding the helper furthest off where the solve stopped
    // when no quote is named (for a refusal that does not name it).
    [[nodiscard]] CoreError explain_with_furthest(const CoreError& refusal) {
        namespace detail = global_bootstrap_detail;
        using Shared = BootstrapHelperShared<RateHelper>;
        if (std::optional<CoreError> named = with_culprit(refusal)) return *named;
        try {
            if (end_.size() < state_.node_count) return detail::with_no_wrong_quote(refusal);
            set_nodes(end_.data());
            const RateHelper& helper = *state_.helpers[detail::largest(detail::rate_misses(curve_, state_))];
            return detail::with_no_wrong_quote(refusal, Shared::maturity_date(helper), Shared::pillar_date(helper),
                                               Shared::quote_error(helper));
        } catch (const CoreError&) {
            return detail::with_no_wrong_quote(refusal);
        }
    }

private:
    // The refusal followed by the wrong quote, where the search finds one.
    std::optional<CoreError> with_culprit(const CoreError& refusal) {
        using Shared = BootstrapHelperShared<RateHelper>;
        const std::optional<std::size_t> k = culprit();
        if (!k) return std::nullopt;
        const RateHelper& helper = *state_.helpers[*k];
        return global_bootstrap_detail::with_wrong_quote(refusal, Shared::maturity_date(helper),
                                                         Shared::pillar_date(helper), culprit_error_);
    }
    // What the refit without one helper leaves: that helper's quote error
    // and the steepest section forward (in absolute value) of its curve.
    struct Without {
        std::size_t helper;
        Real error;
        Real steepest;
    };

    // The helper whose removal lets the others fit: the only one, or, where
    // several do, the one whose refit is flatter than every other's by more
    // than FAR_MISS in its steepest forward (a wrong quote bends the curve
    // that meets it).
    std::optional<std::size_t> culprit() {
        std::vector<Without> fits;
        for (std::size_t k = 0; k < state_.helpers.size(); ++k)
            if (state_.weights[k] != 0.0)
                if (std::optional<Without> fit = fits_without(k)) fits.push_back(*fit);
        if (fits.empty()) return std::nullopt;
        std::sort(fits.begin(), fits.end(), [](const Without& a, const Without& b) { return a.steepest < b.steepest; });
        if (fits.size() > 1 && !(fits[1].steepest - fits[0].steepest > global_bootstrap_detail::FAR_MISS))
            return std::nullopt;
        culprit_error_ = fits[0].error;
        return fits[0].helper;
    }

    // The refit of the strip without helper k, where it gives a curve the
    // decision keeps on the others and that misses k beyond the same bound.
    std::optional<Without> fits_without(std::size_t k) {
        namespace detail = global_bootstrap_detail;
        const Refit refit(*this, k, own_node(k));
        const NoConstraint constraint;
        Problem problem(refit, constraint, detail::fresh_start(curve_, state_.node_count));
        const EndCriteria criteria(iterations_, std::min<std::size_t>(10, iterations_ - 1), accuracy_, accuracy_,
                                   accuracy_);
        LevenbergMarquardt method(accuracy_, accuracy_, accuracy_, false);
        try {
            if (!is_stationary(method.minimize(problem, criteria))) return std::nullopt;
            set_nodes(problem.current_value().data());
            std::vector<Real> misses = least_squares() ? detail::rate_misses(curve_, state_) : quote_misses();
            const Real bound = least_squares() ? detail::FAR_MISS : REPRICING_TOLERANCE;
            const Real own = misses[k];
            misses[k] = 0.0;
            if (!(own > bound) || !(misses[detail::largest(misses)] <= bound)) return std::nullopt;
            return Without{k, BootstrapHelperShared<RateHelper>::quote_error(*state_.helpers[k]), steepest()};
        } catch (const CoreError&) {
            // a strip that cannot be priced or solved without k does not fit
            return std::nullopt;
        }
    }

    // The largest absolute forward of a node section at the current nodes.
    [[nodiscard]] Real steepest() const {
        const auto store = curve_.node_store().borrow();
        Real steepest = 0.0;
        for (std::size_t j = 1; j <= state_.node_count; ++j)
            steepest = std::fmax(steepest, std::fabs(std::log(store->data[j - 1] / store->data[j]) /
                                                     (store->times[j] - store->times[j - 1])));
        return steepest;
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

    void set_nodes(std::span<const Real> x) const {
        auto store = curve_.node_store().borrow_mut();
        for (std::size_t j = 0; j < state_.node_count; ++j) store->data[j + 1] = std::exp(x[j]);
        store->rebuild(curve_.interpolator(), state_.node_count);
    }

    // The node of helper k when no other helper of non-zero weight reads its
    // pillar (its value is then left to the refit's smoothness residual).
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

    // The weighted quote errors with helper k's replaced by how far its own
    // node (if any) sits off the flat forward between its neighbours (the
    // flat zero rate beyond the last node), so that node stays determined
    // and the refit square where the solve was. The count stays at least the
    // unknowns' for the minimiser.
    class Refit final : public CostFunction {
    public:
        Refit(const GlobalWrongQuoteSearch& search, std::size_t k, std::optional<std::size_t> node) noexcept
            : search_(search), k_(k), node_(node) {}
        [[nodiscard]] Array values(const Array& x) const override {
            poll_interrupt();
            search_.set_nodes(x.data());
            const GlobalBootstrapState& state = search_.state_;
            Array r = Array::with_size(std::max(state.helpers.size(), state.node_count));
            for (std::size_t i = 0; i < r.size(); ++i)
                r[i] = i < state.helpers.size() && i != k_
                           ? state.weights[i] * BootstrapHelperShared<RateHelper>::quote_error(*state.helpers[i])
                           : 0.0;
            if (node_) r[k_] = off_the_line(x.data(), *node_);
            return r;
        }

    private:
        // node j of the log discount factors x (node 0, log 1 = 0, left out of x)
        [[nodiscard]] Real off_the_line(std::span<const Real> x, std::size_t j) const {
            const auto store = search_.curve_.node_store().borrow();
            const std::span<const Real> t = store->times;
            const auto log_df = [&](std::size_t i) { return i == 0 ? 0.0 : x[i - 1]; };
            if (j + 1 >= t.size()) return log_df(j) - log_df(j - 1) * (j == 1 ? t[j] / t[1] : t[j] / t[j - 1]);
            const Real w = (t[j] - t[j - 1]) / (t[j + 1] - t[j - 1]);
            return log_df(j) - (log_df(j - 1) + w * (log_df(j + 1) - log_df(j - 1)));
        }

        const GlobalWrongQuoteSearch& search_;
        std::size_t k_;
        std::optional<std::size_t> node_;
    };

    const C& curve_;
    const GlobalBootstrapState& state_;
    const Array& end_;
    Real accuracy_;
    std::size_t iterations_;
    Real culprit_error_ = 0.0;
};

// ---- implementation ------------------------------------------------------------------

template <GlobalBootstrapCurve C>
std::pair<GlobalBootstrapState, Array> GlobalBootstrap::setup(const C& curve) const {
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
            detail::fail_invalid_quote(Shared::maturity_date(*helper), Shared::pillar_date(*helper));
        }
        // no fit reprices it, and every residual of the solve would be NaN
        if (!std::isfinite(quote))
            detail::fail_nonfinite_quote(Shared::maturity_date(*helper), Shared::pillar_date(*helper), quote);
        Shared::set_term_structure(*helper, shared);
    }
    for (const RateHelper* helper : additional) {
        try {
            (void)Shared::quote_value(*helper);
        } catch (const CoreError&) {
            detail::fail_invalid_additional_quote(Shared::maturity_date(*helper));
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
void GlobalBootstrap::apply_nodes(const C& curve, std::size_t node_count, std::span<const Real> x) const {
    auto store = curve.node_store().borrow_mut();
    for (std::size_t k = 0; k < node_count; ++k) store->data[k + 1] = std::exp(x[k]);
    store->rebuild(curve.interpolator(), node_count);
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
        // the search refits the nodes alone: extra variables would stand still
        if (!refusal.about_quotes || additional_variables_) throw refusal.error;
        const Real accuracy = accuracy_ ? *accuracy_ : curve.accuracy();
        const std::size_t iterations =
            std::min(global_bootstrap_detail::SEARCH_ITERATIONS, end_criteria_ ? end_criteria_->max_iterations()
                                                                               : global_bootstrap_detail::SEARCH_ITERATIONS);
        GlobalWrongQuoteSearch<C> search(curve, refusal.state, refusal.end, accuracy, iterations);
        throw refusal.names_furthest ? search.explain(refusal.error) : search.explain_with_furthest(refusal.error);
    }
}

template <GlobalBootstrapCurve C>
void GlobalBootstrap::read(const C& curve) const {
    auto [state, x0] = setup(curve);
    std::vector<Real> quotes = quotes_of(state);
    if (state.seeded && checkpoints_.jumped(quotes)) {
        // A quote jumped since the last least-squares fit (a typo or its
        // correction): from the nodes it leaves the minimiser can stop on a far
        // plateau, or wander there for long. The read starts where a new curve
        // starts, so it fits as a new curve does and costs as much.
        if (additional_variables_) additional_variables_->restore();
        curve.node_store().borrow_mut()->valid = false;
        std::tie(state, x0) = setup(curve);
    }
    if (!state.seeded) {
        const Fit fit = solve_from(curve, state, std::move(x0), std::nullopt);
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
        if (additional_variables_) additional_variables_->restore();
        curve.node_store().borrow_mut()->valid = false;
        auto [fresh, fresh_x0] = setup(curve);
        fit = solve_from(curve, fresh, std::move(fresh_x0), std::nullopt);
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
                if (additional_variables_) additional_variables_->restore();
                curve.node_store().borrow_mut()->valid = false;
                std::optional<Fit> other;
                try {
                    auto [fresh, fresh_x0] = setup(curve);
                    other = solve_from(curve, fresh, std::move(fresh_x0), std::nullopt);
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
        return Refusal{error, about_quotes, state, problem.current_value(), names_furthest};
    };
    EndCriteriaType type;
    try {
        type = method.minimize(problem, criteria);
    } catch (const CoreError& e) {
        // what went wrong inside an evaluation explains the minimiser's complaint
        if (cost.failure()) throw refused(*cost.failure(), cost.failure_prices_a_helper(), false);
        // the minimiser's own complaint (too few helpers for the nodes) is no quote's
        throw refused(e, false, false);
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
        unexplained.fail("global");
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
    const RateHelper& helper = *state.helpers[worst];
    return detail::far_miss_error(Shared::maturity_date(helper), Shared::pillar_date(helper),
                                  Shared::quote_error(helper));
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
