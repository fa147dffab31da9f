// What the quotes of a forced-positive convex-monotone strip ask of its
// sections: a diagnosis that names the cause of a refusal a bootstrap has
// already decided, and never decides one. It replays the iterative
// bootstrap's first pass (nodes solved one by one in pillar order, each for
// its own helper over the first bracket). A helper whose node meets its quote
// nowhere in that bracket is named, as the iterative bootstrap names it. A
// node the floored shapes cannot meet the quote with, whose quote the shapes
// without the floor (they keep every average) meet only below zero, and by
// more than a node at zero misses, is a section forced-positive forwards
// cannot carry; it is named where shapes of other settings agree, and given a
// figure where they agree on it to the accuracy.
//
// The bracket is the iterative bootstrap's: a local or global solve may reach
// curves outside it, so what the pass finds only explains their failures.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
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

// What the first pass finds.
struct QuotedCause {
    // the first node (1-based, in pillar order; 0 for none) whose helper no
    // node meets in the first bracket, and the failure there; none where
    // that node is `section`
    std::size_t node = 0;
    std::optional<CoreError> unmet;
    // the first section (its node; 0 for none) out of the floor's reach, and
    // its average where the shape settings agree on it
    std::size_t section = 0;
    std::optional<Real> average;
};

// A node's guess moved inside its bracket [min, max], as the iterative
// bootstrap moves it.
inline Real guess_inside(Real guess, Real min, Real max) noexcept {
    if (guess >= max) return max + (max - min) / -5.0;
    if (guess <= min || std::isnan(guess)) return min + (max - min) / 5.0;
    return guess;
}

// Interpolators with a zero floor to lift and shape settings to vary.
template <class I>
concept FlooredShapes = requires(I s) {
    s.force_positive = false;
    s.quadraticity = 0.0;
    s.monotonicity = 0.0;
};

// The diagnosis of nodes 1 to `count` of `curve`'s node store (its grid
// set), `helper_at(i)` being node i's helper, solved to `accuracy`. Its
// passes borrow the store; the destructor puts its nodes and interpolation
// back, whatever ended them.
template <class C, class HelperAt>
class QuotedAverages {
public:
    using I = typename C::interpolator_type;

    QuotedAverages(const C& curve, std::size_t count, const HelperAt& helper_at, Real accuracy)
        : curve_(curve), count_(count), helper_at_(helper_at), accuracy_(accuracy), floored_(curve.interpolator()),
          free_(curve.interpolator()), other_(curve.interpolator()), far_(count + 1, true) {
        free_.force_positive = false;
        other_.quadraticity = floored_.quadraticity > 0.5 ? 0.0 : 1.0;
        other_.monotonicity = floored_.monotonicity > 0.5 ? 0.0 : 1.0;
        other_free_ = other_;
        other_free_.force_positive = false;
        const auto store = curve_.node_store().borrow();
        if (store->data.size() < count + 1 || store->times.size() < count + 1) return;
        usable_ = true;
        kept_ = store->data;
        times_ = store->times;
        if (const auto* built = store->interpolation()) kept_interpolation_ = *built;
    }
    ~QuotedAverages() {
        if (!usable_) return;
        auto store = curve_.node_store().borrow_mut();
        std::copy(kept_.begin(), kept_.end(), store->data.begin());
        if (kept_interpolation_) store->install(std::move(*kept_interpolation_));
    }
    QuotedAverages(const QuotedAverages&) = delete;
    QuotedAverages& operator=(const QuotedAverages&) = delete;

    // The first cause, in pillar order; none where the grid is too short or
    // the interpolation refuses it.
    [[nodiscard]] std::optional<QuotedCause> find() {
        if (!usable_) return std::nullopt;
        measure_curve();
        reset_nodes();
        std::copy_n(kept_.begin(), carried_ + 1, curve_.node_store().borrow_mut()->data.begin());
        Stop first;
        near_ = &kept_;
        pass(carried_ + 1, count_, first);
        near_ = nullptr;
        if (first.section != 0 && first.node == 0 && first.root) look_past_section(first);
        QuotedCause found;
        if (first.node != 0 && first.node != first.section) {
            found.node = first.node;
            found.unmet = std::move(first.failure);
        }
        if (first.section != 0) check_other_settings(first, found);
        if (refused_ || (found.node == 0 && found.section == 0)) return std::nullopt;
        return found;
    }
private:
    using Traits = typename C::traits_type;
    using Shared = BootstrapHelperShared<typename C::helper_type>;
    using Interpolation = std::remove_cvref_t<decltype(*std::declval<const C&>().node_store().borrow()->interpolation())>;

    // Where the first pass stops.
    struct Stop {
        // the node no node of the bracket meets, and why
        std::size_t node = 0;
        std::optional<CoreError> failure;
        // the section out of the floor's reach, the average the unfloored shapes give it
        std::size_t section = 0;
        Real need = 0.0;
        // the floored root at the section, where there is one
        std::optional<Real> root;
    };
    // Node i's first bracket and guess inside it, from the nodes before it.
    struct Bracket {
        Real min;
        Real max;
        Real guess;
    };

    // a diagnosis, bounded whatever the options allow a bootstrap's own solve
    static constexpr std::size_t MAX_EVALUATIONS = 100;
    // what a node at zero may miss its quote by and the strip still be carried: ten times the repricing bound
    static constexpr Real REACH = 10.0 * REPRICING_TOLERANCE;
    // what the curve as it stands may miss a helper by and the helper still lie inside the bracket
    static constexpr Real FAR_MISS = 0.05;

    void reset_nodes() {
        auto store = curve_.node_store().borrow_mut();
        std::fill(store->data.begin(), store->data.begin() + static_cast<std::ptrdiff_t>(count_ + 1),
                  curve_.initial_value());
    }
    Bracket bracket(std::size_t i) const {
        const auto store = curve_.node_store().borrow();
        const Real min = Traits::min_value_after(i, store->times, store->data, false);
        const Real max = Traits::max_value_after(i, store->times, store->data, false);
        return {min, max, guess_inside(Traits::guess(i, store->times, store->data, false), min, max)};
    }

    // Which helpers the curve as it stands misses by far, and the nodes it
    // carries (those before the first helper it misses by more than the
    // accuracy, inside the bracket): the first pass starts after them.
    void measure_curve() {
        if (!kept_interpolation_) return;
        bool missed = false;
        for (std::size_t k = 1; k <= count_; ++k) {
            Real e = std::numeric_limits<Real>::quiet_NaN();
            try {
                e = Shared::quote_error(helper_at_(k));
            } catch (const CoreError&) {
                // unpriced: as far as can be
            }
            far_[k] = !(std::fabs(e) <= FAR_MISS);
            // a node out of the bracket does not count as carried: the pass would not have reached it
            const Real v = kept_[k];
            missed = missed || !(std::fabs(e) <= accuracy_) ||
                     !(v >= Traits::min_value_after(k, times_, kept_, false) &&
                       v <= Traits::max_value_after(k, times_, kept_, false));
            if (!missed) carried_ = k;
        }
    }

    // Node i at x on nodes 0 to `last` (i when 0) with `scheme`, then its
    // helper's quote error; NaN when either fails.
    Real error(const I& scheme, std::size_t i, Real x, std::size_t last = 0) {
        try {
            {
                auto store = curve_.node_store().borrow_mut();
                Traits::store_node(store->data, i, x);
                try {
                    store->rebuild(scheme, last == 0 ? i : last);
                } catch (const CoreError&) {
                    refused_ = true;
                    throw;
                }
            }
            const Real e = Shared::quote_error(helper_at_(i));
            if (std::isfinite(e)) return e;
            captured_ = iterative_bootstrap_detail::nonfinite_quote_error();
        } catch (const CoreError& e) {
            captured_ = e;
        }
        return std::numeric_limits<Real>::quiet_NaN();
    }

    // A close guess taken where a secant step from it is within the accuracy.
    std::optional<Real> secant_root(const I& scheme, std::size_t i, std::size_t last, Real min, Real max) {
        if (near_ == nullptr || !((*near_)[i] > min && (*near_)[i] < max)) return std::nullopt;
        const Real x0 = (*near_)[i];
        const Real h = 1e-6 * std::fmax(std::fabs(x0), 1e-2);
        const Real e0 = error(scheme, i, x0, last);
        const Real step = e0 / ((error(scheme, i, x0 + h, last) - e0) / h);
        if (!captured_ && std::isfinite(step) && std::fabs(step) <= accuracy_) return x0 - step;
        captured_.reset();
        return std::nullopt;
    }

    // Node i solved for its helper on `scheme` over the first bracket; the
    // failure when no node there meets it.
    std::pair<Real, std::optional<CoreError>> solve(const I& scheme, std::size_t i, std::size_t last = 0) {
        poll_interrupt();
        const auto [min, max, guess] = bracket(i);
        captured_.reset();
        try {
            if (const auto root = secant_root(scheme, i, last, min, max)) {
                Traits::store_node(curve_.node_store().borrow_mut()->data, i, *root);
                return {*root, std::nullopt};
            }
            const auto f = [&](Real x) { return error(scheme, i, x, last); };
            // from a close guess Newton's steps take a few evaluations where a bracketing search takes a dozen
            const bool close = near_ != nullptr && (*near_)[i] > min && (*near_)[i] < max;
            const Real root = close ? FiniteDifferenceNewtonSafe(MAX_EVALUATIONS)
                                          .solve_bracketed(f, accuracy_, (*near_)[i], min, max)
                                    : Brent(MAX_EVALUATIONS).solve_bracketed(f, accuracy_, guess, min, max);
            if (!captured_ && std::isfinite(root)) {
                Traits::store_node(curve_.node_store().borrow_mut()->data, i, root);
                return {root, std::nullopt};
            }
        } catch (const CoreError& e) {
            if (!captured_) captured_ = e;
        }
        return {0.0, captured_ ? captured_ : std::optional<CoreError>(ORV_ERROR("no root"))};
    }

    // The first pass over nodes `from` to `last`, the nodes before them as
    // they stand, up to the first node no node meets or the first section
    // out of the floor's reach.
    void pass(std::size_t from, std::size_t last, Stop& stop) {
        for (std::size_t i = from; i <= last && stop.node == 0 && !refused_; ++i) {
            auto [root, failure] = solve(floored_, i);
            if (refused_) return;
            if (!failure && (root >= 0.0 || !floored_.force_positive)) continue;
            if (stop.section == 0 || !failure) {
                auto [need, unmet] = solve(free_, i);
                // a root the floored shape does not keep, where no average in the bracket meets the quote: the
                // quote is out of reach (the iterative bootstrap goes on, to fail at a later helper)
                if (unmet && !failure) {
                    stop.node = i;
                    stop.failure = std::move(unmet);
                    return;
                }
                if (stop.section == 0 && !unmet && need < 0.0 && !(std::fabs(error(floored_, i, 0.0)) <= REACH)) {
                    stop.section = i;
                    stop.need = need;
                    if (!failure) stop.root = root;
                    return;
                }
            }
            if (failure) {
                stop.node = i;
                stop.failure = std::move(failure);
            } else {
                Traits::store_node(curve_.node_store().borrow_mut()->data, i, root);
            }
        }
    }

    // The first node after `section`, among those the curve as it stands
    // misses by far, whose quote no node of the bracket meets even with the
    // nodes from the section on moved with it; 0 for none. (Two evaluations
    // a helper, where going on with the pass would take a root search each.)
    std::size_t first_out_of_bracket(std::size_t section) {
        for (std::size_t k = section + 1; k <= count_; ++k) {
            if (!far_[k]) continue;
            const auto [min, max, guess] = bracket(k);
            const auto moved = [&](Real v) {
                {
                    auto store = curve_.node_store().borrow_mut();
                    for (std::size_t j = section + 1; j < k; ++j) Traits::store_node(store->data, j, v);
                }
                return error(floored_, k, v);
            };
            const Real low = moved(min);
            const Real high = moved(max);
            if (std::isfinite(low) && std::isfinite(high) && (low > 0.0) == (high > 0.0)) return k;
        }
        return 0;
    }

    // Past a section with a floored root: the helper the pass would stop at.
    void look_past_section(Stop& first) {
        const std::vector<Real> nodes = curve_.node_store().borrow()->data;
        const std::size_t k = first_out_of_bracket(first.section);
        if (k == 0) return;
        {
            auto store = curve_.node_store().borrow_mut();
            std::copy(nodes.begin(), nodes.end(), store->data.begin());
            Traits::store_node(store->data, first.section, *first.root);
        }
        pass(first.section + 1, k, first);
    }

    // The section again on shapes of other settings; named where they too
    // put it out of the floor's reach, its figure where they agree on it.
    // A node whose helper misses its quote on the other shapes is solved
    // again there, and so is the section's own. (A pass of its own on those
    // shapes would solve every node again.)
    void check_other_settings(const Stop& first, QuotedCause& found) {
        const std::size_t section = first.section;
        const std::vector<Real> first_nodes = curve_.node_store().borrow()->data;
        near_ = &first_nodes;
        Traits::store_node(curve_.node_store().borrow_mut()->data, section, first.need);
        bool held = true;
        bool built = false;
        for (std::size_t j = 1; j < section && held; ++j) {
            Real e;
            try {
                if (!built) curve_.node_store().borrow_mut()->rebuild(other_free_, section);
                built = true;
                e = Shared::quote_error(helper_at_(j));
            } catch (const CoreError&) {
                held = false;
                break;
            }
            if (std::fabs(e) <= 1e-2 * accuracy_) continue;
            held = !solve(other_free_, j, section).second;
            built = false;
        }
        if (held) {
            const auto [need, unmet] = solve(other_free_, section, section);
            if (!unmet && need < 0.0 && !(std::fabs(error(other_, section, 0.0, section)) <= REACH)) {
                found.section = section;
                if (std::fabs(first.need - need) <= 10.0 * accuracy_ + 1e-12 * std::fabs(first.need))
                    found.average = first.need;
            }
        }
        near_ = nullptr;
    }

    const C& curve_;
    std::size_t count_;
    const HelperAt& helper_at_;
    Real accuracy_;
    const I& floored_;
    I free_;
    // other settings, far from the curve's own
    I other_;
    I other_free_;
    std::vector<Real> kept_;
    std::optional<Interpolation> kept_interpolation_;
    std::vector<Real> times_;
    std::vector<bool> far_;
    std::size_t carried_ = 0;
    bool usable_ = false;
    std::optional<CoreError> captured_;
    // the grid itself refused (an expired helper's time): no helper to name
    bool refused_ = false;
    // close guesses for the nodes of a pass: the caller's nodes, or the first pass's for other settings
    const std::vector<Real>* near_ = nullptr;
};

// The first cause among nodes 1 to `count`; nothing for interpolations
// without a zero floor to lift.
template <class C, class HelperAt>
[[nodiscard]] std::optional<QuotedCause> first_cause(const C& curve, std::size_t count, const HelperAt& helper_at,
                                                     Real accuracy) {
    if constexpr (FlooredShapes<typename C::interpolator_type>) {
        return QuotedAverages<C, HelperAt>(curve, count, helper_at, accuracy).find();
    } else {
        return std::nullopt;
    }
}

}  // namespace quoted_averages_detail
}  // namespace orvane
