// What a global fit's solve and its refusals share: the curves it serves,
// the state one solve fixes, how far a fit misses its quotes in units of
// rate (the ten-point rule of a least-squares fit), and the search for the
// wrong quote that follows a refusal (GlobalWrongQuoteSearch).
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
#include <vector>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/math/array.hpp"
#include "core/math/interpolations/linear_interpolation.hpp"
#include "core/math/interpolations/log_linear_interpolation.hpp"
#include "core/math/optimization/constraint.hpp"
#include "core/math/optimization/cost_function.hpp"
#include "core/math/optimization/end_criteria.hpp"
#include "core/math/optimization/levenberg_marquardt.hpp"
#include "core/math/optimization/problem.hpp"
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
// The best-ranked helpers the wrong-quote search refits.
inline constexpr std::size_t SEARCH_REFITS = 2;
// The quasi-Newton steps of each linearised refit of the ranking.
inline constexpr std::size_t SEARCH_STEPS = 2;
// The halvings of a quasi-Newton step that cannot be priced.
inline constexpr std::size_t SEARCH_HALVINGS = 2;
// The move of a log discount factor over which the search's linearisation
// differences the weighted quote errors.
inline constexpr Real NODE_STEP = 1e-6;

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
// quote beyond the same bound, and no other refitted helper does so. Where
// none or several do, no helper is named the cause. Only the SEARCH_REFITS
// helpers ranked best are refitted, and where one of them fits, the helpers
// next to it (culprit): the ranking (ranked) differences the
// weighted quote errors at the refused point and at the fresh start, takes
// from each for each helper SEARCH_STEPS Gauss-Newton steps of the others,
// the Jacobian updated by Broyden's rule, and ranks by the least worst miss
// of the others they reach. It picks whom to refit; the refits decide. The
// refits solve the helpers' nodes only (no penalties, extra variables as
// they stand), each within SEARCH_ITERATIONS iterations: at most
// 2 x (nodes + 1 + helpers x SEARCH_STEPS x (SEARCH_HALVINGS + 1)) +
// (SEARCH_REFITS + 2) x (iterations + 1) x (nodes + 1) evaluations, and a
// few pricings to judge each refit. The nodes are left as trial values.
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

    // The helper whose removal lets the others fit, of those refitted: the
    // only one, or, where several do, the one whose refit is flatter than
    // every other's by more than FAR_MISS in its steepest forward (a wrong
    // quote bends the curve that meets it). The best-ranked helpers are
    // refitted, and where one of them fits, the helpers of the pillars next
    // to the first that does (a quote the curve cannot carry lets its
    // neighbours' removals fit as well).
    std::optional<std::size_t> culprit() {
        std::vector<Without> fits;
        std::vector<std::size_t> tried = ranked();
        for (const std::size_t k : tried)
            if (std::optional<Without> fit = fits_without(k)) fits.push_back(*fit);
        if (fits.empty()) return std::nullopt;
        for (const std::optional<std::size_t> k : neighbours(fits.front().helper))
            if (k && std::find(tried.begin(), tried.end(), *k) == tried.end())
                if (std::optional<Without> fit = fits_without(*k)) fits.push_back(*fit);
        std::sort(fits.begin(), fits.end(), [](const Without& a, const Without& b) { return a.steepest < b.steepest; });
        if (fits.size() > 1 && !(fits[1].steepest - fits[0].steepest > global_bootstrap_detail::FAR_MISS))
            return std::nullopt;
        culprit_error_ = fits[0].error;
        return fits[0].helper;
    }

    // The helpers of non-zero weight whose pillars come last before and
    // first after helper k's.
    [[nodiscard]] std::array<std::optional<std::size_t>, 2> neighbours(std::size_t k) const {
        using Shared = BootstrapHelperShared<RateHelper>;
        const Date pillar = Shared::pillar_date(*state_.helpers[k]);
        std::array<std::optional<std::size_t>, 2> next;
        for (std::size_t i = 0; i < state_.helpers.size(); ++i) {
            if (state_.weights[i] == 0.0) continue;
            const Date p = Shared::pillar_date(*state_.helpers[i]);
            if (p < pillar && (!next[0] || Shared::pillar_date(*state_.helpers[*next[0]]) < p)) next[0] = i;
            if (pillar < p && (!next[1] || p < Shared::pillar_date(*state_.helpers[*next[1]]))) next[1] = i;
        }
        return next;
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

    // The work arrays of the ranking, allocated once per search.
    struct Linearisation {
        Linearisation(std::size_t helpers, std::size_t nodes)
            : at(nodes), errors_at(helpers), jacobian_at(helpers * nodes), base(nodes), trial(nodes),
              residuals(helpers), moved(helpers), jacobian(helpers * nodes), normal(nodes * nodes), rhs(nodes),
              line(nodes) {}
        // the point differenced, its weighted errors and their Jacobian (row-major)
        std::vector<Real> at, errors_at, jacobian_at;
        // the current point of one helper's steps, its errors and updated Jacobian
        std::vector<Real> base, trial, residuals, moved, jacobian;
        // the normal equations of a step
        std::vector<Real> normal, rhs, line;
    };

    // The helpers of non-zero weight to refit, best-ranked first: all of
    // them where they are no more than SEARCH_REFITS, else the
    // SEARCH_REFITS whose linearised refits miss the other helpers least.
    std::vector<std::size_t> ranked() {
        std::vector<std::size_t> helpers;
        for (std::size_t k = 0; k < state_.helpers.size(); ++k)
            if (state_.weights[k] != 0.0) helpers.push_back(k);
        if (helpers.size() <= global_bootstrap_detail::SEARCH_REFITS) return helpers;
        Linearisation work(state_.helpers.size(), state_.node_count);
        std::vector<Real> misses(state_.helpers.size(), std::numeric_limits<Real>::infinity());
        if (end_.size() >= state_.node_count && differences_at(end_.data().first(state_.node_count), work))
            for (const std::size_t k : helpers) misses[k] = linearised_miss(k, work);
        const Array fresh = global_bootstrap_detail::fresh_start(curve_, state_.node_count);
        if (differences_at(fresh.data(), work))
            for (const std::size_t k : helpers) misses[k] = std::fmin(misses[k], linearised_miss(k, work));
        std::stable_sort(helpers.begin(), helpers.end(),
                         [&](std::size_t a, std::size_t b) { return misses[a] < misses[b]; });
        helpers.resize(global_bootstrap_detail::SEARCH_REFITS);
        return helpers;
    }

    // The least, over SEARCH_STEPS Gauss-Newton steps from the differenced
    // point of the weighted quote errors without helper k's (its own node
    // held as the refit holds it), of the worst quote error of the others
    // (infinity where no step can be priced). A step that cannot be priced
    // is halved, up to SEARCH_HALVINGS times.
    Real linearised_miss(std::size_t k, Linearisation& work) const {
        poll_interrupt();
        std::copy(work.at.begin(), work.at.end(), work.base.begin());
        std::copy(work.errors_at.begin(), work.errors_at.end(), work.residuals.begin());
        std::copy(work.jacobian_at.begin(), work.jacobian_at.end(), work.jacobian.begin());
        Real least = std::numeric_limits<Real>::infinity();
        for (std::size_t step = 0; step < global_bootstrap_detail::SEARCH_STEPS; ++step) {
            if (!gauss_newton_step(k, work) || !priced_step(work)) break;
            Real worst = 0.0;
            for (std::size_t i = 0; i < state_.helpers.size(); ++i)
                if (i != k && state_.weights[i] != 0.0)
                    worst = std::fmax(worst, std::fabs(work.moved[i] / state_.weights[i]));
            least = std::fmin(least, worst);
            broyden_update(work);
        }
        return least;
    }

    // Whether the step in rhs from base, halved up to SEARCH_HALVINGS times,
    // can be priced: trial its end, moved its weighted errors.
    bool priced_step(Linearisation& work) const {
        for (std::size_t halving = 0;; ++halving) {
            if (weighted_errors(work.trial, work.moved)) return true;
            if (halving == global_bootstrap_detail::SEARCH_HALVINGS) return false;
            for (std::size_t j = 0; j < work.rhs.size(); ++j) {
                work.rhs[j] *= 0.5;
                work.trial[j] = work.base[j] + work.rhs[j];
            }
        }
    }

    // Broyden's update of the Jacobian along the last step (in rhs), then
    // its end made the current point.
    static void broyden_update(Linearisation& work) {
        const std::size_t nodes = work.base.size();
        Real length = 0.0;
        for (std::size_t j = 0; j < nodes; ++j) length += work.rhs[j] * work.rhs[j];
        if (length > 0.0) {
            for (std::size_t i = 0; i < work.residuals.size(); ++i) {
                Real predicted = 0.0;
                for (std::size_t j = 0; j < nodes; ++j) predicted += work.jacobian[i * nodes + j] * work.rhs[j];
                const Real c = (work.moved[i] - work.residuals[i] - predicted) / length;
                for (std::size_t j = 0; j < nodes; ++j) work.jacobian[i * nodes + j] += c * work.rhs[j];
            }
        }
        std::copy(work.trial.begin(), work.trial.end(), work.base.begin());
        std::copy(work.moved.begin(), work.moved.end(), work.residuals.begin());
    }

    // The weighted quote errors at x and their forward differences over
    // NODE_STEP in each node; false where any is not finite.
    bool differences_at(std::span<const Real> x, Linearisation& work) const {
        const std::size_t n = state_.helpers.size();
        const std::size_t nodes = state_.node_count;
        std::copy(x.begin(), x.end(), work.at.begin());
        std::copy(x.begin(), x.end(), work.trial.begin());
        if (!weighted_errors(work.trial, work.errors_at)) return false;
        for (std::size_t j = 0; j < nodes; ++j) {
            poll_interrupt();
            work.trial[j] = x[j] + global_bootstrap_detail::NODE_STEP;
            if (!weighted_errors(work.trial, work.moved)) return false;
            work.trial[j] = x[j];
            for (std::size_t i = 0; i < n; ++i)
                work.jacobian_at[i * nodes + j] =
                    (work.moved[i] - work.errors_at[i]) / global_bootstrap_detail::NODE_STEP;
        }
        return true;
    }

    // The weighted quote errors at the nodes x; false where one is not
    // finite or cannot be priced.
    bool weighted_errors(std::span<const Real> x, std::span<Real> errors) const {
        try {
            set_nodes(x);
            for (std::size_t i = 0; i < errors.size(); ++i) {
                errors[i] = state_.weights[i] == 0.0
                                ? 0.0
                                : state_.weights[i] * BootstrapHelperShared<RateHelper>::quote_error(*state_.helpers[i]);
                if (!std::isfinite(errors[i])) return false;
            }
            return true;
        } catch (const CoreError&) {
            return false;
        }
    }

    // trial := base + the Gauss-Newton step of the weighted errors without
    // helper k's, with the row that holds k's own node (Refit) in its place:
    // the normal equations, solved by Cholesky with a ridge of 1e-12 of the
    // largest diagonal term; false where they are singular.
    bool gauss_newton_step(std::size_t k, Linearisation& work) const {
        const std::size_t nodes = state_.node_count;
        std::fill(work.normal.begin(), work.normal.end(), 0.0);
        std::fill(work.rhs.begin(), work.rhs.end(), 0.0);
        for (std::size_t i = 0; i < state_.helpers.size(); ++i)
            if (i != k) add_row(std::span<const Real>(work.jacobian).subspan(i * nodes, nodes), work.residuals[i], work);
        if (const std::optional<std::size_t> node = own_node(k)) {
            // the row is linear in the log discount factors: its gradient is its value at each unit vector
            std::fill(work.trial.begin(), work.trial.end(), 0.0);
            for (std::size_t j = 0; j < nodes; ++j) {
                work.trial[j] = 1.0;
                work.line[j] = off_the_line(work.trial, *node);
                work.trial[j] = 0.0;
            }
            add_row(work.line, off_the_line(work.base, *node), work);
        }
        if (!cholesky_solve(work.normal, work.rhs)) return false;
        for (std::size_t j = 0; j < nodes; ++j) work.trial[j] = work.base[j] + work.rhs[j];
        return true;
    }

    // Adds the row g with residual r to the normal equations of the step
    // (normal += g g', rhs -= g r).
    static void add_row(std::span<const Real> g, Real r, Linearisation& work) {
        const std::size_t nodes = g.size();
        for (std::size_t a = 0; a < nodes; ++a) {
            if (g[a] == 0.0) continue;
            for (std::size_t b = 0; b < nodes; ++b) work.normal[a * nodes + b] += g[a] * g[b];
            work.rhs[a] -= g[a] * r;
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
        for (std::size_t a = 0; a < n; ++a) {
            for (std::size_t b = 0; b <= a; ++b) {
                Real sum = m[a * n + b];
                for (std::size_t c = 0; c < b; ++c) sum -= m[a * n + c] * m[b * n + c];
                if (a == b) {
                    if (!(sum > 0.0)) return false;
                    m[a * n + a] = std::sqrt(sum);
                } else {
                    m[a * n + b] = sum / m[b * n + b];
                }
            }
        }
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
            if (node_) r[k_] = search_.off_the_line(x.data(), *node_);
            return r;
        }

    private:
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

}  // namespace orvane
