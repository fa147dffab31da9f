// PiecewiseInflationState: what the two bootstrapped inflation curves
// (PiecewiseZeroInflationCurve, PiecewiseYoYInflationCurve) keep alike: the
// helpers in the caller's order, the shared iterative bootstrap with its
// upward-widening options, the curve's accuracy, the lazy state with its observable
// and updater, the node store and the interpolation selector.
//
// Node 0 of an inflation curve sits on its base date, usually before the
// reference date, so its time is negative. Rates past the last node continue
// the last segment linearly.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/lazy_object.hpp"
#include "core/patterns/observer.hpp"
#include "core/termstructures/curve_data.hpp"
#include "core/termstructures/inflation/inflation_nodes.hpp"
#include "core/termstructures/iterative_bootstrap.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

namespace piecewise_inflation_detail {
// "no bootstrap helpers given"
[[noreturn]] void fail_no_helpers();
// "curve dropped before bootstrap"
[[noreturn]] void fail_dropped();
// "curve not bootstrapped: no interpolation available"
[[noreturn]] void fail_no_interpolation();
// "null lazy base date"
[[noreturn]] void fail_null_lazy_base_date();

// The bootstrap of both curves: a node whose rate lies above the traits'
// first bracket (inflation above 50 % a year) is searched again with the
// upper end doubled, up to 1024 (102,400 % a year). The lower end stays at
// the traits' -50 % a year: deflation beyond that is no market a curve is
// built for, and the bracket must stay above -100 %, where a rate is no
// inflation rate. A bracket that holds the root
// solves on the first attempt exactly as without the retries.
[[nodiscard]] IterativeBootstrap widening_bootstrap();

// A piecewise curve's max date: its last node once bootstrapped (a failed
// bootstrap is reported by the queries that need the nodes), else its
// reference date, else the null date.
template <class Curve, class State>
[[nodiscard]] Date max_date_of(const Curve& curve, const State& state) {
    try {
        curve.calculate();
    } catch (const CoreError&) {
    }
    if (const auto latest = state.max_date()) return *latest;
    try {
        return curve.reference_date();
    } catch (const CoreError&) {
        return Date();
    }
}
}  // namespace piecewise_inflation_detail

template <class H, class I>
class PiecewiseInflationState {
public:
    // Fails with "no bootstrap helpers given" for an empty list. The lazy
    // state does not forward while uncalculated: a curve nobody has read
    // tells nobody of its inputs' changes.
    PiecewiseInflationState(std::vector<std::shared_ptr<H>> helpers, Real accuracy, I interpolator)
        : helpers_(check_helpers(std::move(helpers))),
          bootstrap_(piecewise_inflation_detail::widening_bootstrap()),
          lazy_(LazyObject::make(false)),
          observable_(lazy_->borrow()->observable()),
          updater_(LazyUpdater::make(lazy_)),
          interpolator_(std::move(interpolator)),
          accuracy_(accuracy) {}

    PiecewiseInflationState(const PiecewiseInflationState&) = delete;
    PiecewiseInflationState& operator=(const PiecewiseInflationState&) = delete;

    // The updater listens to every helper, in list order.
    void register_with_helpers() const {
        for (const auto& helper : helpers_) helper->observable().register_observer(updater_);
    }
    void register_upstream(const ObserverPtr& observer) const {
        for (const auto& helper : helpers_) helper->observable().register_observer(observer);
    }

    // Runs `body` unless the nodes are up to date (or frozen); the state is
    // marked calculated while it runs, and left failed and not calculated
    // when it throws.
    template <class F>
    void calculate(F&& body) const {
        LazyObject::calculate(lazy_, std::forward<F>(body));
    }
    // The lazy update rule, as for a helper's notification.
    void update() const {
        if (auto deferred = LazyObject::deferred_update(lazy_)) deferred->notify_observers();
    }

    // Copies of the current nodes.
    [[nodiscard]] std::vector<Date> dates() const { return store_.borrow()->dates; }
    [[nodiscard]] std::vector<Real> times() const { return store_.borrow()->times; }
    [[nodiscard]] std::vector<Real> data() const { return store_.borrow()->data; }
    // (date, value) pairs over the shorter of the two lists.
    [[nodiscard]] std::vector<std::pair<Date, Real>> nodes() const {
        const auto store = store_.borrow();
        const std::size_t n = std::min(store->dates.size(), store->data.size());
        std::vector<std::pair<Date, Real>> result;
        result.reserve(n);
        for (std::size_t k = 0; k < n; ++k) result.emplace_back(store->dates[k], store->data[k]);
        return result;
    }
    // The rate at t from the current interpolation.
    [[nodiscard]] Real rate(Real t) const {
        const auto store = store_.borrow();
        const auto* interpolation = store->interpolation();
        if (interpolation == nullptr) piecewise_inflation_detail::fail_no_interpolation();
        return inflation_rate_from_nodes(*interpolation, t);
    }
    // The latest date of the last node set-up, if one has run.
    [[nodiscard]] std::optional<Date> max_date() const { return store_.borrow()->max_date; }

    [[nodiscard]] std::span<const std::shared_ptr<H>> helpers() const noexcept { return helpers_; }
    [[nodiscard]] const IterativeBootstrap& bootstrap() const noexcept { return bootstrap_; }
    [[nodiscard]] Real accuracy() const noexcept { return accuracy_; }
    [[nodiscard]] Cell<CurveData<I>>& node_store() const noexcept { return store_; }
    [[nodiscard]] const I& interpolator() const noexcept { return interpolator_; }
    [[nodiscard]] const LazyCell& lazy() const noexcept { return lazy_; }
    [[nodiscard]] const Observable& observable() const noexcept { return *observable_; }
    [[nodiscard]] const std::shared_ptr<Cell<LazyUpdater>>& updater() const noexcept { return updater_; }

private:
    static std::vector<std::shared_ptr<H>> check_helpers(std::vector<std::shared_ptr<H>> helpers) {
        if (helpers.empty()) piecewise_inflation_detail::fail_no_helpers();
        return helpers;
    }

    std::vector<std::shared_ptr<H>> helpers_;
    IterativeBootstrap bootstrap_;
    LazyCell lazy_;
    std::shared_ptr<const Observable> observable_;
    std::shared_ptr<Cell<LazyUpdater>> updater_;
    mutable Cell<CurveData<I>> store_{CurveData<I>()};
    I interpolator_;
    Real accuracy_;
};

}  // namespace orvane
