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
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/math/array.hpp"
#include "core/math/interpolations/convex_monotone_interpolation.hpp"
#include "core/math/solvers1d/brent.hpp"
#include "core/math/optimization/constraint.hpp"
#include "core/math/optimization/cost_function.hpp"
#include "core/math/optimization/end_criteria.hpp"
#include "core/math/optimization/levenberg_marquardt.hpp"
#include "core/math/optimization/problem.hpp"
#include "core/termstructures/bootstrap_helper.hpp"
#include "core/termstructures/iterative_bootstrap.hpp"
#include "core/termstructures/quoted_averages.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

// The curves a local bootstrap serves: their interpolation grows window by window.
template <class C>
concept LocalBootstrapCurve = PiecewiseCurve<C> && LocalInterpolator<typename C::interpolator_type>;

class YieldTermStructure;
struct ForwardRate;
template <class TS>
class BootstrapHelper;

namespace pillar_reading_bounds {
// (core/termstructures/yield/pillar_reading_bounds.hpp)
[[nodiscard]] std::optional<std::size_t> first_section_beyond_positive_forwards(
    std::span<const std::shared_ptr<BootstrapHelper<YieldTermStructure>>> sorted, const YieldTermStructure* curve,
    Date reference);
}  // namespace pillar_reading_bounds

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
// "bootstrap failed at pillar {} (maturity {}): {cause}", as the iterative
// bootstrap names the helper of the node it fails at.
[[nodiscard]] CoreError helper_error(Date pillar, Date maturity, const CoreError& cause);
// `failure` with `cause` appended.
[[nodiscard]] CoreError with_cause(const CoreError& failure, const CoreError& cause);
// The start value of every node.
inline constexpr Real START_VALUE = 0.05;
// The steps of a window's minimisation, and of the whole curve's.
inline constexpr std::size_t WINDOW_ITERATIONS = 100;
inline constexpr std::size_t CURVE_ITERATIONS = 20;
// What a search may spend pricing helpers: charge(count), before `count`
// pricings, counts them and throws Spent, pricing nothing, once the total
// would pass `limit`. The bootstrap's own solves run with one that only
// counts (no limit): the search after a refusal is budgeted by their count.
class PricingBudget {
public:
    struct Spent {};
    explicit PricingBudget(std::size_t limit) noexcept : limit_(limit) {}
    void charge(std::size_t count = 1) const {
        if (count > limit_ - std::min(spent_, limit_)) throw Spent{};
        spent_ += count;
    }
    [[nodiscard]] std::size_t spent() const noexcept { return spent_; }
    [[nodiscard]] std::size_t limit() const noexcept { return limit_; }
    void set_limit(std::size_t limit) noexcept { limit_ = limit; }

private:
    std::size_t limit_;
    mutable std::size_t spent_ = 0;
};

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

// A helper that cannot be priced on the curve, or whose quote no node meets:
// helper_error followed by the helper's name.
template <class H>
[[nodiscard]] CoreError named_error(const H& helper, const CoreError& cause) {
    using Shared = BootstrapHelperShared<H>;
    return with_helper_name(helper_error(Shared::pillar_date(helper), Shared::maturity_date(helper), cause), helper);
}

// Whether two node lists hold the same bits (NaN, -0 and 0 told apart).
inline bool same_bits(std::span<const Real> a, std::span<const Real> b) noexcept {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Real)) == 0;
}

// Every helper's quote error on the curve in place: the worst miss; a helper
// that cannot be priced fails, named.
template <class H>
WorstRepricing<H> worst_miss(std::span<const std::shared_ptr<H>> sorted) {
    using Shared = BootstrapHelperShared<H>;
    WorstRepricing<H> w;
    for (const auto& helper : sorted) {
        Real error;
        try {
            error = Shared::quote_error(*helper);
        } catch (const CoreError& e) {
            throw named_error(*helper, e);
        }
        w.add(*helper, error);
    }
    return w;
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

// The cost of nodes `first` to `first + helpers.size() - 1`, each helper's
// own: writes them, regrows the interpolation over nodes 0 to the last of
// them (in windows of `window` from `previous`), and answers the helpers'
// quote errors. It never fails: the first error is kept, with the helper
// that raised it (none when the interpolation did), and the evaluation
// answers NaN.
template <LocalBootstrapCurve C>
class LocalCost final : public CostFunction {
public:
    using H = typename C::helper_type;
    using Interpolation = InterpolationOf<typename C::interpolator_type>;

    // `final_count`: the node count of the finished curve; `budget`, where
    // given, is charged each pricing.
    LocalCost(const C& curve, std::span<const std::shared_ptr<H>> helpers, std::size_t first, std::size_t window,
              const Interpolation* previous, std::size_t final_count, const PricingBudget* budget = nullptr) noexcept
        : curve_(curve), helpers_(helpers), first_(first), window_(window), previous_(previous),
          final_count_(final_count), budget_(budget) {}

    [[nodiscard]] Array values(const Array& x) const override {
        using Shared = BootstrapHelperShared<H>;
        poll_interrupt();  // a long minimisation can be stopped between evaluations
        const std::size_t size = helpers_.size();
        if (budget_ != nullptr) budget_->charge(size);
        const std::size_t end = first_ + size;
        try {
            {
                auto store = curve_.node_store().borrow_mut();
                for (std::size_t i = 0; i < size; ++i) C::traits_type::store_node(store->data, first_ + i, x[i]);
                store->install(curve_.interpolator().local_interpolate(
                    std::span<const Real>(store->times.data(), end), std::span<const Real>(store->data.data(), end),
                    window_, previous_, final_count_));
            }
            Array residuals = Array::with_size(size);
            for (std::size_t i = 0; i < size; ++i) {
                try {
                    residuals[i] = Shared::quote_error(*helpers_[i]);
                } catch (const CoreError& e) {
                    if (!failure_) {
                        failure_ = e;
                        failed_helper_ = helpers_[i].get();
                    }
                    return Array::filled(size, std::numeric_limits<Real>::quiet_NaN());
                }
            }
            return residuals;
        } catch (const CoreError& e) {
            if (!failure_) failure_ = e;
            return Array::filled(size, std::numeric_limits<Real>::quiet_NaN());
        }
    }

    [[nodiscard]] const std::optional<CoreError>& failure() const noexcept { return failure_; }
    // The helper whose error is kept (none when the interpolation failed).
    [[nodiscard]] const H* failed_helper() const noexcept { return failed_helper_; }
    // Throws the first error, naming its helper.
    [[noreturn]] void fail() const {
        if (failed_helper_ != nullptr) throw named_error(*failed_helper_, *failure_);
        throw *failure_;
    }

private:
    const C& curve_;
    std::span<const std::shared_ptr<H>> helpers_;
    std::size_t first_;
    std::size_t window_;
    const Interpolation* previous_;
    std::size_t final_count_;
    mutable std::optional<CoreError> failure_;
    mutable const H* failed_helper_ = nullptr;
    const PricingBudget* budget_;
};

template <LocalBootstrapCurve C>
class LocalRemovalSearch;

// Why a refused strip failed, told after the refusal is decided: the cause
// the quotes show (a helper no node of the first bracket meets, or a section
// they put below zero out of the floor's reach), found once on the curve the
// first windows built (the start values, for a refusal proved before them),
// and what leaving out, one at a time, each quote near it finds
// (LocalRemovalSearch). A cause naming the helper no node meets replaces a
// failure that names a helper; any other follows the failure; none leaves it
// as the solves met it.
template <LocalBootstrapCurve C>
class LocalDiagnosis {
public:
    using H = typename C::helper_type;

    // `solves`: counts the pricings of the solves that refuse the strip.
    LocalDiagnosis(const C& curve, std::span<const std::shared_ptr<H>> sorted, std::size_t window, Real accuracy,
                   bool force_positive, const PricingBudget& solves)
        : curve_(curve), sorted_(sorted), window_(window), accuracy_(accuracy), force_positive_(force_positive),
          solves_(solves) {}

    // Keeps the curve the first windows built and how they failed: by
    // missing quotes (`failure` names a helper), or stopping short (none).
    void keep_first_miss(const CoreError& failure) {
        const auto store = curve_.node_store().borrow();
        first_nodes_ = store->data;
        if (const auto* built = store->interpolation()) first_interpolation_ = *built;
        first_failure_ = failure;
    }
    void keep_first_stall(const CoreError& failure) {
        keep_first_miss(failure);
        first_stalled_ = true;
    }

    // A failure that names a helper: one the curve misses most, or cannot price.
    [[noreturn]] void refuse(const CoreError& failure) {
        const auto& found = cause();
        if (!found) throw failure;
        throw_named(*found, found->unmet ? cause_error(*found) : with_cause(failure, cause_error(*found)));
    }
    // The strip refused as the first windows failed (a stall names no helper: the cause follows it).
    [[noreturn]] void refuse_first() {
        if (!first_stalled_) refuse(*first_failure_);
        const auto& found = cause();
        if (!found) throw *first_failure_;
        throw_named(*found, with_cause(*first_failure_, cause_error(*found)));
    }
    // The strip refused after every solve missed, the last by `miss`.
    [[noreturn]] void refuse_last(const CoreError& miss) {
        if (first_stalled_) refuse_first();
        refuse(miss);
    }
    // A helper the windows could not price, `unpriced`: left as it stands
    // where the cause names that helper.
    [[noreturn]] void refuse_unpriced(const CoreError& failure, const H* unpriced) {
        const auto& found = cause();
        if (!found || &named(*found) == unpriced) throw failure;
        refuse(failure);
    }
    // A refusal proved before any solve, `failure` naming the helper at
    // `section` (its position in pillar order): a helper no node meets is
    // named as the solves' refusal names it; the section's average is given
    // where the diagnosis finds the quotes fix it.
    [[noreturn]] void refuse_proved(const CoreError& failure, std::size_t section) {
        const auto& found = cause();
        if (found && found->unmet) throw_named(*found, cause_error(*found));
        const bool fixed = found && found->section == section + 1;
        const CoreError proved = with_cause(
            with_helper_name(failure, *sorted_[section]),
            iterative_bootstrap_detail::floored_section(Shared::pillar_date(*sorted_[section]),
                                                        fixed ? found->average : std::nullopt));
        if (!found) throw proved;
        throw_named(*found, proved);
    }

private:
    using Cause = quoted_averages_detail::QuotedCause;
    using Shared = BootstrapHelperShared<H>;

    // The cause, found once, on the first windows' curve where it was kept.
    const std::optional<Cause>& cause() {
        if (cause_) return *cause_;
        if (first_nodes_) {
            auto store = curve_.node_store().borrow_mut();
            std::copy(first_nodes_->begin(), first_nodes_->end(), store->data.begin());
            if (first_interpolation_) store->install(std::move(*first_interpolation_));
        }
        std::optional<Cause> found = quoted_averages_detail::first_cause(
            curve_, sorted_.size(), [this](std::size_t i) -> const H& { return *sorted_[i - 1]; }, accuracy_);
        // unconstrained nodes go below zero: the section check of the finished curve tells
        if (found && !force_positive_) {
            found->section = 0;
            if (found->node == 0) found.reset();
        }
        cause_ = std::move(found);
        return *cause_;
    }
    [[nodiscard]] const H& named(const Cause& cause) const {
        return *sorted_[(cause.unmet ? cause.node : cause.section) - 1];
    }
    // The cause as an error: the helper no node meets, followed by the section where there is one.
    [[nodiscard]] CoreError cause_error(const Cause& cause) const {
        std::optional<CoreError> section;
        if (cause.section != 0)
            section = iterative_bootstrap_detail::floored_section(Shared::pillar_date(*sorted_[cause.section - 1]),
                                                                  cause.average);
        if (!cause.unmet) return *section;
        const CoreError error = named_error(*sorted_[cause.node - 1], *cause.unmet);
        return section ? with_cause(error, *section) : error;
    }
    // Throws `refusal` followed by what leaving out each quote from five
    // helpers before the cause's to the one after it finds: a wrong quote
    // shows at its own node or, through the nodes the windows moved with it,
    // a few nodes on. The search is budgeted in pricings (LocalRemovalSearch).
    [[noreturn]] void throw_named(const Cause& cause, const CoreError& refusal) const {
        constexpr std::size_t reach_back = 5;
        // 1-based node of the cause, so 0-based helpers node - 1 - reach_back to node
        const std::size_t node = cause.unmet ? cause.node : cause.section;
        LocalRemovalSearch<C> search(curve_, sorted_, window_, accuracy_, force_positive_, solves_.spent());
        throw search.explain(refusal, node > reach_back + 1 ? node - 1 - reach_back : 0,
                             std::min(node, sorted_.size() - 1), node - 1);
    }

    const C& curve_;
    std::span<const std::shared_ptr<H>> sorted_;
    std::size_t window_;
    Real accuracy_;
    bool force_positive_;
    std::optional<std::vector<Real>> first_nodes_;
    std::optional<InterpolationOf<typename C::interpolator_type>> first_interpolation_;
    std::optional<std::optional<Cause>> cause_;
    std::optional<CoreError> first_failure_;
    bool first_stalled_ = false;
    const PricingBudget& solves_;
};

// The windows in pillar order: each window's nodes solved together by
// Levenberg-Marquardt from the nodes in place, the interpolation grown
// window by window from the previous window's.
template <LocalBootstrapCurve C>
class WindowWalk {
public:
    using H = typename C::helper_type;
    using Interpolation = InterpolationOf<typename C::interpolator_type>;

    // Each window's minimisation takes at most `iterations` steps; `budget`,
    // where given, is charged each pricing.
    WindowWalk(const C& curve, std::span<const std::shared_ptr<H>> sorted, std::size_t size, Real accuracy,
               bool force_positive, std::size_t iterations = WINDOW_ITERATIONS,
               const PricingBudget* budget = nullptr)
        : curve_(curve), sorted_(sorted), size_(size), accuracy_(accuracy), force_positive_(force_positive),
          budget_(budget),
          criteria_(iterations, 10, 0.0, accuracy, 0.0), method_(accuracy, accuracy, accuracy, false),
          constraint_(force_positive ? static_cast<const Constraint&>(positive_)
                                     : static_cast<const Constraint&>(unconstrained_)) {}

    // Minimises window j (helpers j+1-size to j, nodes j+2-size to j+1):
    // how the minimisation ended. A helper it cannot price fails, named, and
    // is recorded in `unpriced` when given.
    EndCriteriaType minimise(std::size_t j, const H** unpriced) {
        const std::size_t n = sorted_.size();
        const std::size_t first = j + 2 - size_;
        const Interpolation* previous = previous_ ? &*previous_ : nullptr;
        Array x = Array::with_size(size_);
        {
            auto store = curve_.node_store().borrow_mut();
            for (std::size_t i = 0; i + 1 < size_; ++i) x[i] = store->data[first + i];
            x[size_ - 1] = j < size_ ? store->data[0] : C::traits_type::guess(j, store->times, store->data, false);
            store->install(curve_.interpolator().local_interpolate(
                std::span<const Real>(store->times.data(), j + 2), std::span<const Real>(store->data.data(), j + 2),
                size_, previous, n + 1));
        }
        cost_.emplace(curve_, sorted_.subspan(j + 1 - size_, size_), first, size_, previous, n + 1, budget_);
        Problem problem(*cost_, constraint_, std::move(x));
        const auto fail = [&] {
            if (unpriced != nullptr) *unpriced = cost_->failed_helper();
            cost_->fail();
        };
        EndCriteriaType type;
        try {
            type = method_.minimize(problem, criteria_);
        } catch (const CoreError&) {
            // what went wrong inside an evaluation explains the minimiser's complaint
            if (cost_->failure()) fail();
            throw;
        }
        if (cost_->failure()) fail();
        solution_ = problem.current_value();
        return type;
    }
    // Solves each node of the window for its own helper in turn (bracketing
    // root searches, which a kink of the forced-positive shapes does not
    // stall) until the window's quotes are met; the solution keeps the last
    // nodes every solve accepted, and a solve that fails ends the attempt.
    void hold() {
        constexpr std::size_t max_sweeps = 100;
        constexpr std::size_t max_evaluations = 100;
        // a tenth of what the finished curve may miss by, so that the windows' misses stay apart from it
        constexpr Real target = REPRICING_TOLERANCE / 10.0;
        // the traits' first bracket of a forward node; forced-positive nodes stay above zero
        const Real lower = force_positive_ ? std::numeric_limits<Real>::min() : -1.0;
        const Real upper = 1.0;
        const auto misses = [](const Array& r) {
            return std::any_of(r.begin(), r.end(), [](Real e) { return !(std::fabs(e) <= target); });
        };
        Array& x = solution_;
        Array trial = x;
        Array start = x;
        for (std::size_t sweep = 0; sweep < max_sweeps && misses(cost_->values(x)); ++sweep) {
            poll_interrupt();
            std::copy(x.begin(), x.end(), start.begin());
            for (std::size_t k = 0; k < x.size(); ++k) {
                const auto error = [&](Real v) {
                    trial[k] = v;
                    return cost_->values(trial)[k];
                };
                const Real guess = x[k] > lower && x[k] < upper ? x[k] : 0.5 * (lower + upper);
                try {
                    x[k] = Brent(max_evaluations).solve_bracketed(error, accuracy_, guess, lower, upper);
                } catch (const CoreError&) {
                    (void)cost_->values(x);  // the nodes every solve accepted
                    return;
                }
                trial[k] = x[k];
            }
            // a sweep depends only on the nodes it starts from: one that leaves them as it found them repeats itself
            if (same_bits(x.data(), start.data())) break;
        }
        (void)cost_->values(x);
    }
    // Stores the window's nodes and grows the interpolation over them.
    void grow(std::size_t j) {
        const std::size_t n = sorted_.size();
        const std::size_t first = j + 2 - size_;
        auto store = curve_.node_store().borrow_mut();
        for (std::size_t i = 0; i < size_; ++i) C::traits_type::store_node(store->data, first + i, solution_[i]);
        Interpolation grown = curve_.interpolator().local_interpolate(
            std::span<const Real>(store->times.data(), j + 2), std::span<const Real>(store->data.data(), j + 2), size_,
            previous_ ? &*previous_ : nullptr, n + 1);
        if (j + 1 == n) grown_from_ = std::move(previous_);
        previous_ = grown;
        store->install(std::move(grown));
    }
    // The interpolation the last window grew from (none for one window).
    [[nodiscard]] std::optional<Interpolation>& grown_from() { return grown_from_; }
    // The interpolation the last window walked grew (none before the first).
    [[nodiscard]] const std::optional<Interpolation>& grown() const noexcept { return previous_; }
    // Continues a walk whose windows before the next were walked elsewhere,
    // `grown` being what the last of them grew; their nodes are in place.
    void resume(std::optional<Interpolation> grown) { previous_ = std::move(grown); }

private:
    const C& curve_;
    std::span<const std::shared_ptr<H>> sorted_;
    std::size_t size_;
    Real accuracy_;
    bool force_positive_;
    const PricingBudget* budget_;
    EndCriteria criteria_;
    LevenbergMarquardt method_;
    NoConstraint unconstrained_;
    PositiveConstraint positive_;
    const Constraint& constraint_;
    std::optional<LocalCost<C>> cost_;
    Array solution_;
    std::optional<Interpolation> previous_;
    std::optional<Interpolation> grown_from_;
};

// The finished curve solved node by node on its final interpolation: each
// node i for helper i-1, in pillar order, with repeated passes.
template <LocalBootstrapCurve C>
class NodeByNode {
public:
    using H = typename C::helper_type;
    using Interpolation = InterpolationOf<typename C::interpolator_type>;

    // `budget`, where given, is charged each pricing.
    NodeByNode(const C& curve, std::span<const std::shared_ptr<H>> sorted, std::size_t window,
               const Interpolation* grown_from, Real accuracy, Real lower, const PricingBudget* budget = nullptr)
        : curve_(curve), sorted_(sorted), window_(window), grown_from_(grown_from), accuracy_(accuracy),
          lower_(lower), budget_(budget) {}

    // Passes until the helpers meet their quotes or five passes gain
    // nothing, keeping the best nodes: a pass may move a node onto the other
    // floored shape and lose ground. True when the best nodes reprice every
    // helper; they are left in place.
    bool run(std::size_t max_passes) {
        std::vector<Real> best_nodes = curve_.node_store().borrow()->data;
        std::vector<Real> start(best_nodes.size());
        Real best_miss = worst_miss();
        for (std::size_t pass = 0, idle = 0; pass < max_passes && best_miss > accuracy_ && idle < MAX_IDLE_PASSES;
             ++pass) {
            poll_interrupt();
            start = curve_.node_store().borrow()->data;
            for (std::size_t i = 1; i <= sorted_.size(); ++i) solve(i);
            const Real miss = worst_miss();
            if (miss < best_miss) {
                best_miss = miss;
                idle = 0;
                best_nodes = curve_.node_store().borrow()->data;
            } else {
                ++idle;
            }
            // a pass depends only on the nodes it starts from: one that leaves them as it found them repeats
            // itself, and gains nothing again
            if (same_bits(curve_.node_store().borrow()->data, start)) break;
        }
        std::copy(best_nodes.begin(), best_nodes.end(), curve_.node_store().borrow_mut()->data.begin());
        (void)error(1, best_nodes[1]);  // reinstalls the interpolation over the best nodes
        return best_miss <= REPRICING_TOLERANCE;
    }

private:
    static constexpr std::size_t MAX_EVALUATIONS = 100;
    static constexpr std::size_t MAX_IDLE_PASSES = 5;
    static constexpr Real UPPER = 1.0;

    // Node i as v on the final interpolation, then helper i-1's quote error;
    // an error the curve or helper raises answers NaN.
    Real error(std::size_t i, Real v) const {
        const std::size_t n = sorted_.size();
        if (budget_ != nullptr) budget_->charge();
        try {
            {
                auto store = curve_.node_store().borrow_mut();
                C::traits_type::store_node(store->data, i, v);
                store->install(curve_.interpolator().local_interpolate(
                    std::span<const Real>(store->times.data(), n + 1),
                    std::span<const Real>(store->data.data(), n + 1), window_, grown_from_, n + 1));
            }
            return BootstrapHelperShared<H>::quote_error(*sorted_[i - 1]);
        } catch (const CoreError&) {
            return std::numeric_limits<Real>::quiet_NaN();
        }
    }
    // The largest quote error on the curve; NaN when a helper fails to price.
    Real worst_miss() const {
        Real miss = 0.0;
        if (budget_ != nullptr) budget_->charge(sorted_.size());
        for (const auto& helper : sorted_) {
            Real e;
            try {
                e = std::fabs(BootstrapHelperShared<H>::quote_error(*helper));
            } catch (const CoreError&) {
                return std::numeric_limits<Real>::quiet_NaN();
            }
            if (!(e <= miss)) miss = e;
        }
        return miss;
    }
    // The slope of helper i-1's quote error in node i near v: two differences
    // over steps of h must agree, so that neither straddles a jump between
    // the two floored shapes or a kink; the base moves a little between tries.
    Real slope(std::size_t i, Real v) const {
        const Real h = 1e-6 * std::fmax(std::fabs(v), 1e-2);
        for (int attempt = 0; attempt < 32; ++attempt) {
            poll_interrupt();
            const Real base = v + static_cast<Real>(attempt) * (h / 32.0);
            if (!(base > lower_ && base + 2.0 * h < UPPER)) break;
            const Real e0 = error(i, base);
            const Real e1 = error(i, base + h);
            const Real e2 = error(i, base + 2.0 * h);
            const Real d1 = e1 - e0;
            const Real d2 = e2 - e1;
            if (std::isfinite(d1) && std::isfinite(d2) && d1 != 0.0 && std::fabs(d2 - d1) <= 0.01 * std::fabs(d1))
                return 0.5 * (d1 + d2) / h;
        }
        return std::numeric_limits<Real>::quiet_NaN();
    }
    // Node i for helper i-1: a bracketing root search, then, where it ends on
    // a jump, steps along the slope from the best point reached (from either
    // shape a step lands near that shape's root); the smallest error wins.
    void solve(std::size_t i) const {
        const Real start = curve_.node_store().borrow()->data[i];
        Real best = start;
        Real best_error = std::fabs(error(i, start));
        if (!(best_error > accuracy_)) return;
        const Real guess = start > lower_ && start < UPPER ? start : 0.5 * (lower_ + UPPER);
        try {
            const Real root = Brent(MAX_EVALUATIONS).solve_bracketed([&](Real v) { return error(i, v); }, accuracy_,
                                                                     guess, lower_, UPPER);
            if (const Real e = std::fabs(error(i, root)); e < best_error) {
                best = root;
                best_error = e;
            }
        } catch (const CoreError&) {
            // no bracket or no convergence: the steps below start from the node
        }
        if (best_error > accuracy_) step_along_slope(i, best, best_error);
        (void)error(i, best);
    }
    // Newton steps on node i from `best` along the slope there, keeping the best point met.
    void step_along_slope(std::size_t i, Real& best, Real& best_error) const {
        const Real s = slope(i, best);
        if (!std::isfinite(s) || s == 0.0) return;
        Real v = best;
        Real e = error(i, v);
        for (std::size_t k = 0; k < MAX_EVALUATIONS && std::isfinite(e) && std::fabs(e) > accuracy_; ++k) {
            poll_interrupt();
            Real t = v - e / s;
            if (!(t > lower_)) t = 0.5 * (v + lower_);
            if (!(t < UPPER)) t = 0.5 * (v + UPPER);
            v = t;
            e = error(i, v);
            if (std::fabs(e) < best_error) {
                best = v;
                best_error = std::fabs(e);
            }
        }
    }

    const C& curve_;
    std::span<const std::shared_ptr<H>> sorted_;
    std::size_t window_;
    const Interpolation* grown_from_;
    Real accuracy_;
    Real lower_;
    const PricingBudget* budget_;
};

// Solves the nodes of `helpers` (in pillar order, on the node grid in place)
// together, every helper's quote error a residual, from the nodes in place
// over the interpolation grown from `grown_from`, in at most
// CURVE_ITERATIONS steps; true when every helper then meets its quote.
// `budget`, where given, is charged each pricing.
template <LocalBootstrapCurve C>
bool solve_whole_curve(const C& curve, std::span<const std::shared_ptr<typename C::helper_type>> helpers,
                             std::size_t window, const InterpolationOf<typename C::interpolator_type>* grown_from,
                             Real accuracy, bool force_positive, const PricingBudget* budget = nullptr) {
    const std::size_t n = helpers.size();
    Array x = Array::with_size(n);
    {
        const auto store = curve.node_store().borrow();
        for (std::size_t i = 0; i < n; ++i) x[i] = store->data[i + 1];
    }
    const LocalCost<C> cost(curve, helpers, 1, window, grown_from, n + 1, budget);
    const NoConstraint unconstrained;
    const PositiveConstraint positive;
    const Constraint& constraint = force_positive ? static_cast<const Constraint&>(positive) : unconstrained;
    LevenbergMarquardt method(accuracy, accuracy, accuracy, false);
    // A curve with a root nearby reaches it in a few steps; a strip the
    // curve cannot carry (one that needs a negative forward) must not keep
    // the minimiser long before it fails.
    const EndCriteria criteria(CURVE_ITERATIONS, 10, 0.0, accuracy, 0.0);
    Problem problem(cost, constraint, std::move(x));
    try {
        (void)method.minimize(problem, criteria);
    } catch (const CoreError&) {
        return false;
    }
    const Array r = cost.values(problem.current_value());
    return std::all_of(r.begin(), r.end(), [](Real e) { return std::fabs(e) <= REPRICING_TOLERANCE; });
}

// What leaving out one quote at a time finds on a refused strip: evidence
// told after the refusal is decided, never a decision nor a verdict. For each
// helper of a range the strip without it is solved as a new curve starts:
// the windows from the start values (each minimised once, in at most
// SEARCH_WINDOW_ITERATIONS steps), then where they miss the curve node by
// node, then as a whole. Where every other helper then meets its quote, the
// helper is named with how far that curve misses its own quote. Where the
// windows alone reprice the others, each ending stationary within its steps,
// the strip without it builds to that very curve. A strip without it that
// the proof before any solve refuses is decided so, unsolved.
//
// Leaving out helper c changes no window before c's: those windows hold the
// same helpers, read the same node times and grow the same interpolations,
// so every strip without a helper of the range walks them alike. They are
// walked once, on the strip without the last helper of the range solved,
// and each strip resumes from the nodes and interpolation they left before
// its own window: it takes the very steps its walk from the start values
// would. Each strip's windows are walked first (from the cause outwards:
// one before it, then one after), each up to the first that misses its
// quotes by more than a fitting curve may; how far the windows walked (the
// shared ones included) missed orders the strips for what follows. In that
// order, nearest first, each strip not yet decided is walked on to the end,
// then solved node by node and as a whole: a strip that still holds a quote
// no curve near the others meets misses early and by much, and is solved
// last. The order decides only which strips are solved before the budget
// runs out: a removal is reported only where its strip was solved and the
// others fit. The search prices helpers at most a given number of times in
// all (PricingBudget): the solve that would pass it is given up and the
// search ends there. The node store is put back afterwards, whatever ended
// the search.
template <LocalBootstrapCurve C>
class LocalRemovalSearch {
public:
    using H = typename C::helper_type;
    using Shared = BootstrapHelperShared<H>;
    using Interpolation = InterpolationOf<typename C::interpolator_type>;

    // The steps of each window's minimisation: a window that ends within
    // them ends as the bootstrap's own (WINDOW_ITERATIONS) would.
    static constexpr std::size_t SEARCH_WINDOW_ITERATIONS = 20;

    // About what one walk of the windows over `helpers` helpers prices: a
    // window's minimisation takes about five steps, each evaluating its
    // cost one more time than it has nodes, each evaluation pricing every
    // helper of the window. A build prices about as much.
    [[nodiscard]] static constexpr std::size_t walk_pricings(std::size_t helpers, std::size_t window) noexcept {
        return helpers < window ? 0 : (helpers - window + 1) * 5 * (window + 1) * window;
    }
    // The search's budgets, in walks (walk_pricings), or where more, in what
    // the solves that refused the strip priced (`refused`). The windows of
    // every strip, walked past those they share and each up to the first
    // that misses: a walk for each strip (at least two), or a quarter of
    // the refused solves (the strips not walked within it are walked when
    // their turn comes). The strips
    // then solved on in order: two walks, or sixteen shared among the strips
    // left where they are fewer than eight, or what the refused solves
    // priced, and at least SOLVE_FLOOR pricings until a removal is found.
    // After a refusal proved before any solve, the proof itself rules out
    // every removal that leaves it refused, at one read a quote.
    static constexpr std::size_t WINDOW_WALKS = 2;
    static constexpr std::size_t SOLVE_WALKS = 2;
    static constexpr std::size_t SOLVE_WALKS_IN_ALL = 16;
    // Once a removal is found, the strips whose windows missed a quote by
    // more than this (a thousand times what a fitting curve may miss) still
    // hold a quote no curve near the others meets: those left are solved on
    // with one walk more in all.
    static constexpr Real FAR_MISS = 1000.0 * REPRICING_TOLERANCE;
    // The least the strips solved on may spend while no removal is found:
    // on a short strip a walk prices only a few dozen times, too few to
    // solve even one strip node by node. Once one is found, the budget is
    // the walks' again.
    static constexpr std::size_t SOLVE_FLOOR = 6000;
    // Every pricing the search may make (a strip of `helpers` helpers after
    // the one left out, `refused` priced by the solves that refused it,
    // `strips` strips to try).
    [[nodiscard]] static constexpr std::size_t most_pricings(std::size_t helpers, std::size_t window,
                                                             std::size_t refused, std::size_t strips) noexcept {
        const std::size_t walk = walk_pricings(helpers, window);
        return std::max({WINDOW_WALKS * walk, refused / 4, strips * walk}) +
               std::max({SOLVE_WALKS_IN_ALL * walk, refused, SOLVE_FLOOR});
    }

    // `refused`: the pricings of the solves that refused the strip (none
    // for a refusal proved before any solve).
    LocalRemovalSearch(const C& curve, std::span<const std::shared_ptr<H>> sorted, std::size_t window, Real accuracy,
                       bool force_positive, std::size_t refused)
        : curve_(curve), sorted_(sorted), window_(window), accuracy_(accuracy), force_positive_(force_positive),
          refused_(refused), budget_(0) {
        const auto store = curve_.node_store().borrow();
        dates_ = store->dates;
        times_ = store->times;
        data_ = store->data;
        valid_ = store->valid;
        if (const auto* built = store->interpolation()) interpolation_ = *built;
    }
    ~LocalRemovalSearch() {
        auto store = curve_.node_store().borrow_mut();
        store->set_pillars(dates_, times_);
        store->data = data_;
        store->valid = valid_;
        if (interpolation_) store->install(std::move(*interpolation_));
    }
    LocalRemovalSearch(const LocalRemovalSearch&) = delete;
    LocalRemovalSearch& operator=(const LocalRemovalSearch&) = delete;

    // `refusal` followed by what leaving out each of the helpers `first` to
    // `last` (in pillar order) finds (bootstrap_helper_detail::with_removals):
    // the removals found, else those whose strips were decided (solved to the
    // end, or refused by the proof).
    [[nodiscard]] CoreError explain(const CoreError& refusal, std::size_t first, std::size_t last,
                                    std::size_t centre) {
        const std::size_t n = sorted_.size() - 1;
        // too few helpers for a curve of this bootstrap: nothing to try
        if (n < window_ || n < 2) return bootstrap_helper_detail::with_removals(refusal, {}, "");
        const std::vector<std::size_t> order = outwards(first, last, centre);
        trials_.clear();
        trials_.resize(sorted_.size());
        // what the proof refuses no solve carries: decided at one read of each quote
        std::vector<std::size_t> open;
        for (std::size_t c = first; c <= last; ++c) {
            if (proved_unfit(without_helper(c))) trials_[c].state = State::solved;
            else open.push_back(c);
        }
        const std::size_t walk = walk_pricings(n, window_);
        walk_every_strip(order, open, walk);
        solve_in_order(order, first, last, walk);
        return report(refusal, first, last);
    }

private:
    // The windows of every strip not yet decided, walked past those they
    // share (in `order`), each up to the first window that misses.
    void walk_every_strip(const std::vector<std::size_t>& order, const std::vector<std::size_t>& open,
                          std::size_t walk) {
        try {
            budget_.set_limit(std::max({WINDOW_WALKS * walk, refused_ / 4, open.size() * walk}));
            if (!open.empty()) walk_shared_windows(open);
            for (const std::size_t c : order)
                if (!trials_[c].decided()) walk_without(c);
        } catch (const PricingBudget::Spent&) {
            // the strips whose windows were not walked are solved on last, as they are
        }
    }
    // The strips not yet decided solved to the end, those whose windows
    // missed least first, while the budget allows.
    void solve_in_order(const std::vector<std::size_t>& order, std::size_t first, std::size_t last,
                        std::size_t walk) {
        try {
            std::vector<std::size_t> ranked;
            for (const std::size_t c : order)
                if (!trials_[c].decided()) ranked.push_back(c);
            if (ranked.empty()) return;
            const std::size_t walks = std::max({SOLVE_WALKS * walk, SOLVE_WALKS_IN_ALL * walk / ranked.size(), refused_});
            const std::size_t start = budget_.spent();
            budget_.set_limit(start + std::max(walks, SOLVE_FLOOR));
            std::stable_sort(ranked.begin(), ranked.end(),
                             [this](std::size_t a, std::size_t b) { return trials_[a].score < trials_[b].score; });
            bool found = false;
            for (std::size_t c = first; c <= last; ++c) found = found || trials_[c].miss.has_value();
            bool capped = false;
            bool floored = !found;
            for (const std::size_t c : ranked) {
                if (found && floored) {
                    // the floor is spent only on finding a first removal
                    budget_.set_limit(std::min(budget_.limit(), std::max(start + walks, budget_.spent())));
                    floored = false;
                }
                if (found && !capped && trials_[c].score > FAR_MISS) {
                    budget_.set_limit(std::min(budget_.limit(), budget_.spent() + walk));
                    capped = true;
                }
                if (trials_[c].state == State::open) walk_without(c);
                walk_on(c);
                if (!trials_[c].decided()) pass_node_by_node(c);
                if (!trials_[c].decided()) solve_as_a_whole(c);
                found = found || trials_[c].miss.has_value();
            }
        } catch (const PricingBudget::Spent&) {
            // the budget ends the search: the strip it was solving is left undecided
        }
    }
    // `refusal` followed by the removals found among helpers `first` to
    // `last`, else those decided.
    [[nodiscard]] CoreError report(const CoreError& refusal, std::size_t first, std::size_t last) {
        std::vector<bootstrap_helper_detail::Removal> fits;
        std::vector<std::size_t> decided;
        for (std::size_t c = first; c <= last; ++c) {
            if (!trials_[c].decided()) continue;
            decided.push_back(c);
            if (trials_[c].miss) fits.push_back(removal_of(*sorted_[c], *trials_[c].miss));
        }
        trials_.clear();
        return bootstrap_helper_detail::with_removals(refusal, fits, tried(decided, first, last));
    }
    // How the strip without a helper stands: open; its windows walked up to
    // the first that misses its quotes (paused, to go on from `next`) or to
    // the end, the curve missing (walked); or decided (solved to the end or
    // refused by the proof), with how far the curve that fits the others
    // misses the helper where they fit.
    enum class State { open, paused, walked, solved };
    struct Trial {
        State state = State::open;
        std::optional<Real> miss;
        // the worst quote error the windows walked met (infinite where one could not be priced)
        Real score = std::numeric_limits<Real>::infinity();
        std::vector<std::shared_ptr<H>> others;
        std::unique_ptr<WindowWalk<C>> walk;
        std::size_t next = 0;
        std::vector<Real> nodes;
        std::optional<Interpolation> installed;
        std::optional<Interpolation> grown_from;
        [[nodiscard]] bool decided() const noexcept { return state == State::solved; }
    };
    // What the windows shared by the strips left before a strip's own: the
    // nodes, the interpolation the last grew, and the worst quote error met.
    struct SharedWindows {
        std::vector<Real> nodes;
        std::optional<Interpolation> grown;
        Real worst;
    };

    // `first` to `last` from `centre` outwards: one before, then one after,
    // in turn; the other side where one has run out.
    static std::vector<std::size_t> outwards(std::size_t first, std::size_t last, std::size_t centre) {
        std::vector<std::size_t> order{centre};
        std::size_t low = centre;
        std::size_t high = centre;
        bool before = true;
        while (low > first || high < last) {
            if (low > first && (before || high == last)) {
                order.push_back(--low);
                before = false;
            } else {
                order.push_back(++high);
                before = true;
            }
        }
        return order;
    }
    // The helpers decided, as a report names them: one, a run of
    // neighbours, or some of the helpers from `first` to `last`.
    [[nodiscard]] std::string tried(const std::vector<std::size_t>& decided, std::size_t first,
                                    std::size_t last) const {
        if (decided.empty()) return {};
        const std::size_t low = decided.front();
        const std::size_t high = decided.back();
        if (low == high) return helper_label(*sorted_[low]);
        if (high - low + 1 == decided.size())
            return fmt("each of the {} helpers from {} to {}", decided.size(), helper_label(*sorted_[low]),
                       helper_label(*sorted_[high]));
        std::string labels;
        for (std::size_t k = 0; k < decided.size(); ++k) {
            if (k != 0) labels += k + 1 == decided.size() ? " and " : ", ";
            labels += helper_label(*sorted_[decided[k]]);
        }
        return fmt("{} of the {} helpers from {} to {}: {}", decided.size(), last - first + 1,
                   helper_label(*sorted_[first]), helper_label(*sorted_[last]), labels);
    }
    // The helpers but c, in pillar order.
    [[nodiscard]] std::vector<std::shared_ptr<H>> without_helper(std::size_t c) const {
        std::vector<std::shared_ptr<H>> others;
        others.reserve(sorted_.size() - 1);
        for (std::size_t k = 0; k < sorted_.size(); ++k)
            if (k != c) others.push_back(sorted_[k]);
        return others;
    }
    // The grid without c's pillar (node c + 1), every node at the start value.
    void set_grid_without(std::size_t c) const {
        std::vector<Date> dates = dates_;
        std::vector<Real> times = times_;
        dates.erase(dates.begin() + static_cast<std::ptrdiff_t>(c + 1));
        times.erase(times.begin() + static_cast<std::ptrdiff_t>(c + 1));
        auto store = curve_.node_store().borrow_mut();
        store->set_pillars(dates, times);
        store->reset_data(sorted_.size(), START_VALUE);
    }
    // The worst quote error of helpers `from` to `to` of `strip` on the curve
    // in place (infinite where one cannot be priced). It only reads the
    // curve: a walk goes on as it would.
    Real worst_error(std::span<const std::shared_ptr<H>> strip, std::size_t from, std::size_t to) const {
        budget_.charge(to - from + 1);
        Real worst = 0.0;
        for (std::size_t k = from; k <= to; ++k) {
            Real e;
            try {
                e = std::fabs(Shared::quote_error(*strip[k]));
            } catch (const CoreError&) {
                return std::numeric_limits<Real>::infinity();
            }
            if (!(e <= worst)) worst = std::isnan(e) ? std::numeric_limits<Real>::infinity() : e;
        }
        return worst;
    }
    // The window the walk of the strip without helper c resumes at: its own
    // (window c, the first that holds the helper after c), or the last
    // window where c is the last helper, so that at least one window is
    // walked; 0 where no window before it is shared (the walk starts afresh).
    [[nodiscard]] std::size_t resumed_at(std::size_t c) const noexcept {
        const std::size_t j = std::min(c, sorted_.size() - 2);
        return j >= window_ ? j : 0;
    }
    // Walks the windows before the last open helper's on the strip without
    // it, keeping what they leave before each window a strip without an open
    // helper resumes at. A window that fails ends the walk: the strips that
    // resume past it fail there too.
    void walk_shared_windows(const std::vector<std::size_t>& open) {
        shared_.assign(sorted_.size(), std::nullopt);
        shared_failed_ = false;
        const std::size_t last = open.back();
        const std::size_t to = resumed_at(last);
        if (to == 0) return;
        std::vector<bool> kept(sorted_.size(), false);
        for (const std::size_t c : open) kept[resumed_at(c)] = true;
        const std::vector<std::shared_ptr<H>> others = without_helper(last);
        const std::span<const std::shared_ptr<H>> strip(others);
        set_grid_without(last);
        WindowWalk<C> walk(curve_, strip, window_, accuracy_, force_positive_, SEARCH_WINDOW_ITERATIONS, &budget_);
        Real worst = 0.0;
        try {
            for (std::size_t j = window_ - 1; j < to; ++j) {
                (void)walk.minimise(j, nullptr);
                walk.grow(j);
                worst = std::fmax(worst, worst_error(strip, j + 1 - window_, j));
                if (kept[j + 1]) shared_[j + 1] = SharedWindows{curve_.node_store().borrow()->data, walk.grown(), worst};
            }
        } catch (const CoreError&) {
            // the strips that resume past it are left without a start: they fail as this walk did
            shared_failed_ = true;
        }
    }
    // The strip without helper c, its windows walked (resumed past the shared
    // ones) up to the first that misses its quotes: where none does, and the
    // curve meets every quote, solved; else kept to go on from there.
    void walk_without(std::size_t c) {
        Trial& trial = trials_[c];
        trial.others = without_helper(c);
        const std::span<const std::shared_ptr<H>> strip(trial.others);
        std::size_t resume = resumed_at(c);
        if (resume != 0 && !shared_[resume]) {
            // a shared window failed before this strip's own: so does its walk
            if (shared_failed_) {
                trial.state = State::solved;
                return;
            }
            // the budget ended the shared walk before it: this strip walks from the start
            resume = 0;
        }
        set_grid_without(c);
        trial.walk = std::make_unique<WindowWalk<C>>(curve_, strip, window_, accuracy_, force_positive_,
                                                     SEARCH_WINDOW_ITERATIONS, &budget_);
        trial.next = window_ - 1;
        Real worst = 0.0;
        if (resume != 0) {
            auto store = curve_.node_store().borrow_mut();
            const std::vector<Real>& nodes = shared_[resume]->nodes;
            std::copy(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(resume + 1), store->data.begin());
            trial.walk->resume(shared_[resume]->grown);
            trial.next = resume;
            worst = shared_[resume]->worst;
        }
        try {
            while (worst <= REPRICING_TOLERANCE && trial.next < strip.size()) {
                (void)trial.walk->minimise(trial.next, nullptr);
                trial.walk->grow(trial.next);
                worst = std::fmax(worst, worst_error(strip, trial.next + 1 - window_, trial.next));
                ++trial.next;
            }
            trial.score = worst;
            if (trial.next < strip.size()) {
                trial.state = State::paused;
                trial.nodes = curve_.node_store().borrow()->data;
                return;
            }
            walked(c);
        } catch (const CoreError&) {
            // a strip the curve cannot price without c does not fit
            trial.state = State::solved;
        }
    }
    // The windows of the strip without c all walked: solved where the curve
    // meets every quote, else kept for the solves that follow.
    void walked(std::size_t c) {
        Trial& trial = trials_[c];
        const Real worst = worst_error(trial.others, 0, trial.others.size() - 1);
        if (worst <= REPRICING_TOLERANCE) {
            fitted(c);
            return;
        }
        trial.score = std::fmax(trial.score, worst);
        trial.state = State::walked;
        const auto store = curve_.node_store().borrow();
        trial.nodes = store->data;
        if (const auto* built = store->interpolation()) trial.installed = *built;
        trial.grown_from = std::move(trial.walk->grown_from());
        trial.walk.reset();
    }
    // The strip without helper c, its windows paused at one that missed its
    // quotes, walked on to the end: solved where the curve then meets every
    // quote, else kept for the solves that follow.
    void walk_on(std::size_t c) {
        Trial& trial = trials_[c];
        if (trial.state != State::paused) return;
        const std::span<const std::shared_ptr<H>> strip(trial.others);
        try {
            set_grid_without(c);
            curve_.node_store().borrow_mut()->data = trial.nodes;
            for (; trial.next < strip.size(); ++trial.next) {
                (void)trial.walk->minimise(trial.next, nullptr);
                trial.walk->grow(trial.next);
            }
            walked(c);
        } catch (const CoreError&) {
            trial.state = State::solved;
            release(trial);
        }
    }
    // Puts back the curve the strip without helper c left.
    void restore(std::size_t c) {
        Trial& trial = trials_[c];
        set_grid_without(c);
        auto store = curve_.node_store().borrow_mut();
        store->data = trial.nodes;
        if (trial.installed) store->install(std::move(*trial.installed));
        trial.installed.reset();
    }
    // Keeps the curve in place for the strip without helper c.
    void keep(std::size_t c) {
        Trial& trial = trials_[c];
        const auto store = curve_.node_store().borrow();
        trial.nodes = store->data;
        trial.installed.reset();
        if (const auto* built = store->interpolation()) trial.installed = *built;
    }
    // The strip without helper c, its windows all walked and the curve
    // missing, solved node by node from their curve: solved where the others
    // then fit, else kept for the solve as a whole.
    void pass_node_by_node(std::size_t c) {
        Trial& trial = trials_[c];
        const std::span<const std::shared_ptr<H>> strip(trial.others);
        restore(c);
        const Interpolation* from = trial.grown_from ? &*trial.grown_from : nullptr;
        const Real lower = force_positive_ ? std::numeric_limits<Real>::min() : -1.0;
        try {
            // solved to a tenth of what a fitting curve may miss by, not to the bootstrap's accuracy: fewer passes
            NodeByNode<C> passes(curve_, strip, window_, from, REPRICING_TOLERANCE / 10.0, lower, &budget_);
            if (passes.run(C::traits_type::pass_limit) && !misses(strip)) fitted(c);
            else keep(c);
        } catch (const CoreError&) {
            trial.state = State::solved;
            release(trial);
        }
    }
    // The strip without helper c, missing after the passes node by node,
    // solved as a whole from the curve they left.
    void solve_as_a_whole(std::size_t c) {
        Trial& trial = trials_[c];
        const std::span<const std::shared_ptr<H>> strip(trial.others);
        restore(c);
        const Interpolation* from = trial.grown_from ? &*trial.grown_from : nullptr;
        try {
            if (solve_whole_curve(curve_, strip, window_, from, accuracy_, force_positive_, &budget_) &&
                !misses(strip)) {
                fitted(c);
                return;
            }
        } catch (const CoreError&) {
            // a strip the curve cannot price does not fit
        }
        trial.state = State::solved;
        release(trial);
    }
    // The others fit on the curve in place: how far it misses helper c (a
    // miss that is not finite backs nothing).
    void fitted(std::size_t c) {
        Trial& trial = trials_[c];
        budget_.charge();
        const Real miss = Shared::quote_error(*sorted_[c]);
        trial.state = State::solved;
        if (std::isfinite(miss)) trial.miss = miss;
        release(trial);
    }
    // What a decided strip no longer needs.
    static void release(Trial& trial) {
        trial.walk.reset();
        trial.nodes = {};
        trial.installed.reset();
        trial.grown_from.reset();
    }
    // Whether the proof before any solve (pillar_reading_bounds.hpp) refuses
    // `strip`, where it applies.
    [[nodiscard]] bool proved_unfit(std::span<const std::shared_ptr<H>> strip) const {
        if constexpr (std::is_same_v<H, BootstrapHelper<YieldTermStructure>> &&
                      std::is_same_v<typename C::traits_type, ForwardRate> &&
                      requires { bool(curve_.interpolator().force_positive); }) {
            if (!force_positive_ || !curve_.interpolator().force_positive) return false;
            return pillar_reading_bounds::first_section_beyond_positive_forwards(
                       strip, curve_.term_structure_shared().get(), curve_.initial_date())
                .has_value();
        } else {
            return false;
        }
    }
    // Whether the curve in place misses a helper of `strip` (each priced once).
    bool misses(std::span<const std::shared_ptr<H>> strip) const {
        budget_.charge(strip.size());
        return worst_miss(strip).misses();
    }

    const C& curve_;
    std::span<const std::shared_ptr<H>> sorted_;
    std::size_t window_;
    Real accuracy_;
    bool force_positive_;
    std::size_t refused_;
    PricingBudget budget_;
    std::vector<Trial> trials_;
    // what the windows before each helper's own left, where a strip without it resumes
    std::vector<std::optional<SharedWindows>> shared_;
    // whether a shared window failed (the strips resuming past it fail too)
    bool shared_failed_ = false;
    // the node store as the search found it
    std::vector<Date> dates_;
    std::vector<Real> times_;
    std::vector<Real> data_;
    bool valid_ = false;
    std::optional<Interpolation> interpolation_;
};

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
    try {
        WindowWalk<C> walk(curve_, sorted_, window_, accuracy_, force_positive_, WINDOW_ITERATIONS, &pricings_);
        for (std::size_t j = window_ - 1; j < n; ++j) {
            const EndCriteriaType type = walk.minimise(j, nullptr);
            if (!is_stationary(type) && !stalled) stalled = type;
            walk.hold();
            walk.grow(j);
        }
        grown_from = std::move(walk.grown_from());
    } catch (const CoreError&) {
        // a window held to quotes it cannot meet may run out of steps
        diagnosis_.refuse_first();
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
    if (stalled) diagnosis_.refuse_first();
    diagnosis_.refuse_last(caught([&] { second.fail("local"); }));
}

}  // namespace local_bootstrap_detail

template <LocalBootstrapCurve C>
void LocalBootstrap::calculate(const C& curve) const {
    local_bootstrap_detail::LocalSolve<C> solve(curve, accuracy_ ? *accuracy_ : curve.accuracy(), local_size_,
                                                force_positive_);
    solve.run();
}

}  // namespace orvane
