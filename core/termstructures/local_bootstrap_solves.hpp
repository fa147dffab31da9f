// The solves of the local bootstrap (local_bootstrap.hpp), each on the node
// store of a curve whose interpolation grows window by window: the windows in
// pillar order (WindowWalk), the finished curve node by node (NodeByNode) and
// the finished curve as a whole (solve_whole_curve), every one pricing its
// helpers through a cost (LocalCost) and charging a PricingBudget where one
// is given. Also what the bootstrap, its diagnosis and its removal search
// share: the curves it serves, the start value and the steps of a
// minimisation, the errors that name a helper, the worst miss.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/math/array.hpp"
#include "core/math/interpolations/convex_monotone_interpolation.hpp"
#include "core/math/interpolations/interpolation.hpp"
#include "core/math/solvers1d/brent.hpp"
#include "core/math/optimization/constraint.hpp"
#include "core/math/optimization/cost_function.hpp"
#include "core/math/optimization/end_criteria.hpp"
#include "core/math/optimization/levenberg_marquardt.hpp"
#include "core/math/optimization/problem.hpp"
#include "core/termstructures/bootstrap_helper.hpp"
#include "core/termstructures/iterative_bootstrap.hpp"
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

}  // namespace local_bootstrap_detail

}  // namespace orvane
