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
#include <utility>

#include "core/interrupt.hpp"
#include "core/error.hpp"
#include "core/math/solvers1d/brent.hpp"
#include "core/math/solvers1d/finite_difference_newton_safe.hpp"
#include "core/patterns/cell.hpp"
#include "core/termstructures/bootstrap_helper.hpp"
#include "core/termstructures/bootstrap_traits.hpp"
#include "core/termstructures/curve_data.hpp"
#include "core/termstructures/iterative_bootstrap_options.hpp"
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
[[noreturn]] void fail_no_helpers();
[[noreturn]] void fail_all_expired();
[[noreturn]] void fail_not_enough(std::size_t alive, std::size_t required);
[[noreturn]] void fail_duplicate_pillar(Date pillar);
[[noreturn]] void fail_latest_relevant(Date pillar, Date latest_relevant, Date previous);
[[noreturn]] void fail_accuracy();
[[noreturn]] void fail_bracket(Real min, Real max);
[[noreturn]] void fail_nonfinite_root();
[[noreturn]] void fail_node(Date pillar, Date maturity, const CoreError& cause);
[[noreturn]] void fail_fallback();
[[noreturn]] void fail_convergence(std::size_t passes, Real change, Real accuracy);
[[nodiscard]] CoreError nonfinite_quote_error();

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

    // One run; false asks for a restart from the start values.
    template <PiecewiseCurve C>
    bool run(const C& curve, BootstrapScratch& scratch) const;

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
Real IterativeBootstrap::node_error(const C& curve, std::size_t i, std::size_t last,
                                    const typename C::helper_type& helper, Real x) {
    using Traits = typename C::traits_type;
    {
        auto store = curve.node_store().borrow_mut();
        Traits::store_node(store->data, i, x);
        store->rebuild(curve.interpolator(), last);
    }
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

template <PiecewiseCurve C>
bool IterativeBootstrap::run(const C& curve, BootstrapScratch& ws) const {
    namespace detail = iterative_bootstrap_detail;
    using Traits = typename C::traits_type;
    using I = typename C::interpolator_type;
    using H = typename C::helper_type;
    using Shared = BootstrapHelperShared<H>;
    static_assert(BootstrapTraits<Traits>);

    auto& cell = curve.node_store();
    const I& interpolator = curve.interpolator();
    const std::span<const std::shared_ptr<H>> helpers = curve.helpers();
    const std::size_t n = helpers.size();
    if (n == 0) detail::fail_no_helpers();

    // Set-up: helpers in pillar order (on positions: the curve's list keeps its order).
    ws.pillars.resize(n);
    ws.order.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        ws.pillars[k] = Shared::pillar_date(*helpers[k]);
        ws.order[k] = k;
    }
    detail::sort_by_pillar(ws.order, ws.pillars);
    const Date initial = curve.initial_date();
    if (ws.pillars[ws.order[n - 1]] <= initial) detail::fail_all_expired();
    std::size_t first_alive = 0;
    while (ws.pillars[ws.order[first_alive]] <= initial) ++first_alive;
    const std::size_t alive = n - first_alive;
    constexpr std::size_t required = BootstrapInterpolation<I>::required_points;
    if (alive + 1 < required) detail::fail_not_enough(alive, required - 1);
    auto helper_at = [&](std::size_t node) -> const H& { return *helpers[ws.order[first_alive + node - 1]]; };

    // Node grid.
    ws.dates.clear();
    ws.times.clear();
    ws.dates.push_back(initial);
    ws.times.push_back(curve.time_from_reference(initial));
    Date latest = initial;
    bool loop_required = BootstrapInterpolation<I>::global;
    for (std::size_t j = 1; j <= alive; ++j) {
        const H& helper = helper_at(j);
        const Date pillar = ws.pillars[ws.order[first_alive + j - 1]];
        const Date relevant = Shared::latest_relevant_date(helper);
        if (pillar == ws.dates.back()) detail::fail_duplicate_pillar(pillar);
        if (relevant <= latest) detail::fail_latest_relevant(pillar, relevant, latest);
        ws.dates.push_back(pillar);
        ws.times.push_back(curve.time_from_reference(pillar));
        latest = std::max(relevant, pillar);
        if (pillar < relevant) loop_required = true;
    }

    const Real start = curve.initial_value();
    bool previous_valid;
    {
        auto store = cell.borrow_mut();
        previous_valid = store->valid && store->data.size() == alive + 1;
        store->set_pillars(ws.dates, ws.times);
        if (!previous_valid) store->reset_data(alive + 1, start);
        store->max_date = latest;
        store->valid = false;
        store->reserve_interpolation(interpolator);
    }

    const auto shared = curve.term_structure_shared();
    for (std::size_t j = 1; j <= alive; ++j) {
        const H& helper = helper_at(j);
        (void)Shared::quote_value(helper);
        Shared::set_term_structure(helper, shared);
    }

    const Real accuracy = options_.accuracy ? *options_.accuracy : curve.accuracy();
    if (!(std::isfinite(accuracy) && accuracy > 0.0)) detail::fail_accuracy();

    const std::uint64_t attempts = std::max<std::uint64_t>(options_.max_attempts, 1);
    const auto max_evaluations = static_cast<std::size_t>(options_.max_evaluations);
    bool valid_data = previous_valid;

    for (std::size_t pass = 0;; ++pass) {
        if (loop_required && valid_data) {
            const auto store = cell.borrow();
            ws.previous.assign(store->data.begin(), store->data.end());
        }
        for (std::size_t i = 1; i <= alive; ++i) {
            const H& helper = helper_at(i);
            Real min, max;
            {
                const auto store = cell.borrow();
                min = options_.min_value ? *options_.min_value
                                         : Traits::min_value_after(i, store->times, store->data, valid_data);
                max = options_.max_value ? *options_.max_value
                                         : Traits::max_value_after(i, store->times, store->data, valid_data);
            }
            const std::size_t last = valid_data ? alive : i;

            bool solved = false;
            std::optional<CoreError> failure;
            for (std::uint64_t attempt = 0; attempt < attempts; ++attempt) {
                poll_interrupt();
                if (!(std::isfinite(min) && std::isfinite(max) && min < max && std::isfinite(max - min))) {
                    if (previous_valid) return false;
                    detail::fail_bracket(min, max);
                }
                Real guess;
                {
                    const auto store = cell.borrow();
                    guess = Traits::guess(i, store->times, store->data, valid_data);
                }
                if (guess >= max)
                    guess = max + (max - min) / -5.0;
                else if (guess <= min || std::isnan(guess))
                    guess = min + (max - min) / 5.0;

                // The latest failure of an evaluation, reported instead of the
                // solver's complaint about the NaN it was handed.
                std::optional<CoreError> captured;
                auto objective = [&](Real x) -> Real {
                    Real error;
                    try {
                        error = node_error(curve, i, last, helper, x);
                    } catch (const CoreError& e) {
                        captured = e;
                        return std::numeric_limits<Real>::quiet_NaN();
                    }
                    if (!std::isfinite(error)) {
                        captured = detail::nonfinite_quote_error();
                        return std::numeric_limits<Real>::quiet_NaN();
                    }
                    return error;
                };
                Real root = 0.0;
                try {
                    if (valid_data)
                        root = FiniteDifferenceNewtonSafe(max_evaluations)
                                   .solve_bracketed(objective, accuracy, guess, min, max);
                    else
                        root = Brent(max_evaluations).solve_bracketed(objective, accuracy, guess, min, max);
                } catch (const CoreError& e) {
                    if (!captured) captured = e;
                }
                if (!captured) {
                    if (!std::isfinite(root)) detail::fail_nonfinite_root();
                    auto store = cell.borrow_mut();
                    Traits::store_node(store->data, i, root);
                    store->rebuild(interpolator, last);
                    solved = true;
                    break;
                }
                failure = std::move(captured);
                if (previous_valid) return false;
                if (attempt + 1 < attempts) {
                    const Real wider_min = min >= 0.0 ? min / options_.min_factor : min * options_.min_factor;
                    const Real wider_max = max > 0.0 ? max * options_.max_factor : max / options_.max_factor;
                    // the same bracket would repeat this attempt exactly, failure included
                    if (wider_min == min && wider_max == max) break;
                    min = wider_min;
                    max = wider_max;
                }
            }
            if (!solved) {
                if (!options_.dont_throw)
                    detail::fail_node(Shared::pillar_date(helper), Shared::maturity_date(helper), *failure);
                const Real x = fallback(curve, i, last, helper, min, max, options_.dont_throw_steps);
                auto store = cell.borrow_mut();
                Traits::store_node(store->data, i, x);
                store->rebuild(interpolator, last);
            }
        }

        if (!loop_required) break;
        Real change = 0.0;
        if (valid_data) {
            const auto store = cell.borrow();
            for (std::size_t k = 1; k <= alive; ++k)
                change = std::fmax(change, std::fabs(store->data[k] - ws.previous[k]));
            if (change <= accuracy) break;
        }
        if (pass == Traits::pass_limit - 1) {
            if (options_.dont_throw) break;
            detail::fail_convergence(pass, change, accuracy);
        }
        valid_data = true;
    }

    cell.borrow_mut()->valid = true;
    return true;
}

}  // namespace orvane
