// LocalBootstrap: for curves whose interpolation is not local (convex-
// monotone forwards), where a node moves the curve on both sides of it and
// solving one node at a time would disturb the helpers already fitted. It
// walks the helpers in pillar order with a window of `local_size` of them,
// solving the window's nodes together by Levenberg-Marquardt, and grows the
// interpolation window by window from the previous window's interpolation.
//
// Every calculation starts afresh from 5% on every node. A window that stops
// short of its quotes is finished node by node by root searches; a curve that
// still misses is solved again node by node over all its helpers and then as
// a whole, and one that misses after that fails ("local bootstrap does not
// reprice its helpers"). Before the solves only a quote that is not finite,
// and a strip whose deposits and OIS no curve of non-negative forwards
// reprices (pillar_reading_bounds.hpp), are refused. The cause a refusal
// names (a helper no node meets in the iterative bootstrap's first bracket, a
// section the quotes put below zero) is a diagnosis run after the decision;
// it never decides.
//
// Its parts: the solves and what they share (local_bootstrap_solves.hpp), the
// diagnosis of a refusal (local_bootstrap_diagnosis.hpp) and the search it
// runs, leaving out one quote at a time (local_bootstrap_removal_search.hpp).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/math/interpolations/interpolation.hpp"
#include "core/math/optimization/end_criteria.hpp"
#include "core/termstructures/bootstrap_helper.hpp"
#include "core/termstructures/iterative_bootstrap.hpp"
#include "core/termstructures/local_bootstrap_diagnosis.hpp"
#include "core/termstructures/local_bootstrap_solves.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

namespace local_bootstrap_detail {
[[noreturn]] void fail_window_size();
// The helper whose quote no curve of non-negative forwards reprices with the
// quotes before it (the diagnosis adds its name).
[[nodiscard]] CoreError beyond_floor_error(Date pillar, Date maturity);
[[noreturn]] void fail_not_enough(std::size_t provided, std::size_t required);
[[noreturn]] void fail_not_enough_for_window(std::size_t provided, std::size_t required);
// "two instruments have the same pillar date ({})" (the caller adds the two helpers)
[[nodiscard]] CoreError same_pillar_error(Date pillar);
[[nodiscard]] CoreError invalid_quote_error(std::size_t number, Date maturity, Date pillar);
[[noreturn]] void fail_strip(EndCriteriaType type);

// The error `fail` throws.
template <class Fail>
CoreError caught(const Fail& fail) {
    try {
        fail();
    } catch (const CoreError& e) {
        return e;
    }
    return ORV_ERROR("no failure");
}
}  // namespace local_bootstrap_detail

class LocalBootstrap {
public:
    // Windows of two helpers, the curve's accuracy, positive nodes.
    LocalBootstrap() = default;
    // Fails when `local_size` is 0.
    LocalBootstrap(std::optional<Real> accuracy, std::size_t local_size, bool force_positive)
        : accuracy_(accuracy), local_size_(local_size), force_positive_(force_positive) {
        if (local_size == 0) local_bootstrap_detail::fail_window_size();
    }

    [[nodiscard]] const std::optional<Real>& accuracy() const noexcept { return accuracy_; }
    [[nodiscard]] std::size_t local_size() const noexcept { return local_size_; }
    [[nodiscard]] bool force_positive() const noexcept { return force_positive_; }

    template <LocalBootstrapCurve C>
    void calculate(const C& curve) const;

    // Nothing: the curve records itself as its helpers' owner when it is built.
    template <class Owner>
    void register_helper_owner(const Owner& /*owner*/) const noexcept {}

private:
    std::optional<Real> accuracy_;
    std::size_t local_size_ = 2;
    bool force_positive_ = true;
};

namespace local_bootstrap_detail {

// One calculation, in the order it takes its steps: the set-up, the proof
// before any solve, the first windows, and the solves again where they miss.
template <LocalBootstrapCurve C>
class LocalSolve {
public:
    using H = typename C::helper_type;
    using Shared = BootstrapHelperShared<H>;
    using Interpolation = InterpolationOf<typename C::interpolator_type>;

    LocalSolve(const C& curve, Real accuracy, std::size_t window, bool force_positive)
        : curve_(curve), accuracy_(accuracy), window_(window), force_positive_(force_positive),
          sorted_(set_up()), diagnosis_(curve, sorted_, window, accuracy, force_positive, pricings_) {}

    // The decision is the solves': a strip is refused only where all of them
    // miss (or the proof holds), and the diagnosis then names the cause.
    void run() {
        refuse_beyond_floor();
        if (solve_first()) return;
        solve_again();
    }

private:
    // The helpers in pillar order; refuses equal pillars, unreadable and
    // non-finite quotes before any solve, points the helpers at the curve
    // and sets the node grid, every node at the start value. A refusal
    // points them at the curve too (link_after_refusal).
    std::vector<std::shared_ptr<H>> set_up() const;
    // set_up without the links made on a refusal.
    std::vector<std::shared_ptr<H>> place_helpers() const;
    // Refuses, before any solve, a strip whose deposits and OIS in pillar
    // order no curve of non-negative forwards reprices: a proof over every
    // curve this bootstrap can return (pillar_reading_bounds.hpp), made only
    // for forward curves whose nodes are kept positive.
    void refuse_beyond_floor();
    // The windows once, from the start values; true when the curve they
    // built meets every quote. A failure they cannot go past is refused.
    bool solve_first();
    // The windows again, each held to its quotes, then the finished curve
    // node by node and as a whole; refuses the strip when every solve misses.
    void solve_again();
    // The worst miss on the curve in place; a helper it cannot price ends the solves.
    WorstRepricing<H> checked_worst() {
        try {
            pricings_.charge(sorted_.size());
            return worst_miss(std::span<const std::shared_ptr<H>>(sorted_));
        } catch (const CoreError& e) {
            diagnosis_.refuse(e);
        }
    }
    [[nodiscard]] Real lower() const noexcept { return force_positive_ ? std::numeric_limits<Real>::min() : -1.0; }

    const C& curve_;
    Real accuracy_;
    std::size_t window_;
    bool force_positive_;
    // the pricings of the solves, counted (never limited): the search after a refusal is budgeted by them
    PricingBudget pricings_{std::numeric_limits<std::size_t>::max()};
    std::vector<std::shared_ptr<H>> sorted_;
    LocalDiagnosis<C> diagnosis_;
};

template <LocalBootstrapCurve C>
std::vector<std::shared_ptr<typename C::helper_type>> LocalSolve<C>::set_up() const {
    try {
        return place_helpers();
    } catch (const CoreError&) {
        link_after_refusal(curve_.helpers(), curve_);
        throw;
    }
}

template <LocalBootstrapCurve C>
std::vector<std::shared_ptr<typename C::helper_type>> LocalSolve<C>::place_helpers() const {
    const std::span<const std::shared_ptr<H>> helpers = curve_.helpers();
    const std::size_t n = helpers.size();
    if (n < 2) fail_not_enough(n, 2);
    if (n < window_) fail_not_enough_for_window(n, window_);

    // Pillar order on a copy: the curve's list keeps its order. Expired
    // helpers stay; the interpolation refuses the times they give.
    std::vector<Date> keys(n);
    std::vector<std::size_t> order(n);
    for (std::size_t k = 0; k < n; ++k) {
        keys[k] = Shared::pillar_date(*helpers[k]);
        order[k] = k;
    }
    iterative_bootstrap_detail::sort_by_pillar(order, keys);
    std::vector<std::shared_ptr<H>> sorted;
    std::vector<Date> pillars;
    sorted.reserve(n);
    pillars.reserve(n);
    for (const std::size_t k : order) {
        sorted.push_back(helpers[k]);
        pillars.push_back(keys[k]);
    }
    for (std::size_t k = 1; k < n; ++k)
        if (pillars[k] == pillars[k - 1])
            throw with_helper_labels(same_pillar_error(pillars[k]), *sorted[k - 1], *sorted[k]);
    for (std::size_t k = 0; k < n; ++k) {
        Real quote;
        try {
            quote = Shared::quote_value(*sorted[k]);
        } catch (const CoreError&) {
            throw with_helper_name(invalid_quote_error(k + 1, Shared::maturity_date(*sorted[k]), pillars[k]), *sorted[k]);
        }
        // no node meets a quote that is not finite: refused before any solve, as the iterative bootstrap names it
        if (!std::isfinite(quote)) throw named_error(*sorted[k], iterative_bootstrap_detail::nonfinite_quote_error());
    }
    const auto shared = curve_.term_structure_shared();
    for (const auto& helper : sorted) Shared::set_term_structure(*helper, shared);

    const Date reference = curve_.initial_date();
    std::vector<Date> dates{reference};
    std::vector<Real> times{curve_.time_from_reference(reference)};
    Date latest = reference;
    for (std::size_t k = 0; k < n; ++k) {
        dates.push_back(pillars[k]);
        times.push_back(curve_.time_from_reference(pillars[k]));
        latest = std::max({latest, pillars[k], Shared::latest_relevant_date(*sorted[k])});
    }
    auto store = curve_.node_store().borrow_mut();
    store->set_pillars(dates, times);
    store->reset_data(n + 1, START_VALUE);
    store->max_date = latest;
    return sorted;
}

template <LocalBootstrapCurve C>
void LocalSolve<C>::refuse_beyond_floor() {
    if constexpr (std::is_same_v<H, BootstrapHelper<YieldTermStructure>> &&
                  std::is_same_v<typename C::traits_type, ForwardRate> &&
                  requires { bool(curve_.interpolator().force_positive); }) {
        if (!force_positive_ || !curve_.interpolator().force_positive) return;
        const auto term_structure = curve_.term_structure_shared();
        const std::optional<std::size_t> section = pillar_reading_bounds::first_section_beyond_positive_forwards(
            sorted_, term_structure.get(), curve_.initial_date());
        if (!section) return;
        const H& helper = *sorted_[*section];
        diagnosis_.refuse_proved(beyond_floor_error(helper.pillar_date(), helper.maturity_date()), *section);
    }
}

template <LocalBootstrapCurve C>
bool LocalSolve<C>::solve_first() {
    // The windows in pillar order from the start values, once: the first
    // window whose minimisation ends otherwise than stationary ends them.
    std::optional<EndCriteriaType> stalled;
    const H* unpriced = nullptr;
    try {
        WindowWalk<C> walk(curve_, sorted_, window_, accuracy_, force_positive_, WINDOW_ITERATIONS, &pricings_);
        for (std::size_t j = window_ - 1; j < sorted_.size() && !stalled; ++j) {
            const EndCriteriaType type = walk.minimise(j, &unpriced);
            if (!is_stationary(type)) stalled = type;
            else walk.grow(j);
        }
    } catch (const CoreError& e) {
        diagnosis_.refuse_unpriced(e, unpriced);
    }
    if (stalled) {
        diagnosis_.keep_first_stall(caught([&] { fail_strip(*stalled); }));
        return false;
    }
    // the first helper, in pillar order, that fails to price: the strip cannot be carried past it
    const WorstRepricing<H> first = checked_worst();
    if (!first.misses()) return true;
    diagnosis_.keep_first_miss(caught([&] { first.fail("local"); }));
    return false;
}

template <LocalBootstrapCurve C>
void LocalSolve<C>::solve_again() {
    // The finished curve must meet every quote. A window's minimisation may
    // stop short of its quotes: MINPACK ends with its x tolerance once its
    // step bound has shrunk below 1e-12 of the nodes, after steps that a kink
    // of the forced-positive shapes keeps rejecting. Such a curve is solved
    // again with every window held to its quotes (the first that stops short
    // recorded); a strip that needs a negative forward still misses, as the
    // forced-positive interpolation cannot carry it.
    const std::size_t n = sorted_.size();
    curve_.node_store().borrow_mut()->reset_data(n + 1, START_VALUE);
    std::optional<Interpolation> grown_from;
    std::optional<EndCriteriaType> stalled;
    const H* unpriced = nullptr;
    try {
        WindowWalk<C> walk(curve_, sorted_, window_, accuracy_, force_positive_, WINDOW_ITERATIONS, &pricings_);
        for (std::size_t j = window_ - 1; j < n; ++j) {
            const EndCriteriaType type = walk.minimise(j, &unpriced);
            if (!is_stationary(type) && !stalled) stalled = type;
            walk.hold();
            walk.grow(j);
        }
        grown_from = std::move(walk.grown_from());
    } catch (const CoreError& e) {
        // a window held to quotes it cannot meet may run out of steps; a helper it cannot price is named
        diagnosis_.refuse_first(&e, unpriced);
    }
    const WorstRepricing<H> second = checked_worst();
    if (!second.misses()) return;
    // Every window may meet its quotes and the curve still miss: a later
    // window re-estimates the forward at the start of the section before it
    // from its re-solved node, so the sections fitted earlier move. And where
    // the forced-positive end forward is held at zero, the floored shape of
    // the last section is chosen by a test that rounding decides, so the last
    // helper's quote error jumps between two shapes as its node moves and a
    // window's search stalls on a jump. The finished curve is then solved
    // node by node, each node solved well below what the curve may miss by
    // so that the passes settle (a later node moves the helpers before it).
    const Interpolation* from = grown_from ? &*grown_from : nullptr;
    NodeByNode<C> passes(curve_, sorted_, window_, from, accuracy_, lower(), &pricings_);
    if (passes.run(C::traits_type::pass_limit) && !checked_worst().misses()) return;
    // A helper that covers only the tail of the section before its pillar
    // (an FRA starting well after the previous pillar, with the next pillar
    // close behind) reads that section's shape near its end. A window can
    // bend it only through the next node, from a start value the window
    // before fixed, and within the shapes' limits, so it may stop short of
    // the quote; and such a helper barely depends on its own node, so the
    // node-by-node passes swing instead of settling. The nodes are then
    // solved together on the final interpolation, every quote a residual.
    if (solve_whole_curve(curve_, std::span<const std::shared_ptr<H>>(sorted_), window_, from, accuracy_,
                          force_positive_, &pricings_) &&
        !checked_worst().misses())
        return;
    // The helper named is the one furthest off its quote on the curve the
    // windows held to their quotes built (`second`, already priced), stalled
    // or not, so that a stall changes only what the message starts with. The
    // later solves start from that curve, and where they fail they leave none
    // better defined: the passes their best nodes, the whole-curve solve
    // wherever its 20 steps stopped.
    const CoreError miss = caught([&] { second.fail("local"); });
    if (stalled) diagnosis_.refuse_first(&miss, second.helper());
    diagnosis_.refuse_last(miss, *second.helper());
}

}  // namespace local_bootstrap_detail

template <LocalBootstrapCurve C>
void LocalBootstrap::calculate(const C& curve) const {
    local_bootstrap_detail::LocalSolve<C> solve(curve, accuracy_ ? *accuracy_ : curve.accuracy(), local_size_,
                                                force_positive_);
    solve.run();
}

}  // namespace orvane
