// PiecewiseDefaultCurve<T, I>: the credit curve bootstrapped from default-
// probability helpers (the CDS spread and upfront helpers): one node at the
// reference date and one per alive helper pillar, each solved by the shared
// iterative bootstrap so that its helper reprices its market quote. T
// (HazardRate, DefaultDensity) fixes what a node value means, I the
// interpolation between nodes; the system builds HazardRate with
// BackwardFlat and DefaultDensity with BackwardFlat or Linear.
//
// Construction only checks that helpers were given and wires the observers;
// the bootstrap runs lazily on the first query and after any helper notifies
// (a quote change, or an evaluation-date change that re-dated a helper). The
// curve always forwards those notifications to its own observers, calculated
// or not, unless frozen. It marks itself calculated before it bootstraps, so
// the helpers' queries during the run (their engines read this curve, the
// ISDA node grid reads its dates) see the trial nodes; a failed run leaves
// the curve uncalculated, and the next query tries again.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/math/interpolations/backward_flat_interpolation.hpp"
#include "core/math/interpolations/linear_interpolation.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/lazy_object.hpp"
#include "core/patterns/observer.hpp"
#include "core/termstructures/credit/credit_bootstrap_traits.hpp"
#include "core/termstructures/credit/default_probability_helper.hpp"
#include "core/termstructures/credit/default_probability_term_structure.hpp"
#include "core/termstructures/curve_data.hpp"
#include "core/termstructures/iterative_bootstrap.hpp"
#include "core/termstructures/kept_refusal.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

namespace piecewise_default_curve_detail {
[[noreturn]] void fail_no_helpers();
[[noreturn]] void fail_dropped();
[[noreturn]] void fail_no_interpolation();
}  // namespace piecewise_default_curve_detail

template <class T, class I>
class PiecewiseDefaultCurve final : public DefaultProbabilityTermStructure {
    struct Key {
        explicit Key() = default;
    };

public:
    using traits_type = T;
    using interpolator_type = I;
    using helper_type = DefaultProbabilityHelper;
    using term_structure_type = DefaultProbabilityTermStructure;
    static_assert(DefaultBootstrapTraits<T, InterpolationOf<I>>);

    // The solver accuracy of every node.
    static constexpr Real DEFAULT_ACCURACY = 1e-12;

    // A lazily bootstrapped curve on a fixed reference date, with the
    // default bootstrap options. Fails with "no bootstrap helpers given" for
    // an empty list, and with "curve and helpers must share settings" for
    // helpers on two Settings objects; otherwise records the curve as owner of every helper and
    // registers its updater with each. Nothing is computed and no helper is
    // linked to the curve yet.
    [[nodiscard]] static std::shared_ptr<PiecewiseDefaultCurve> make(
        Date reference_date, std::vector<std::shared_ptr<DefaultProbabilityHelper>> helpers,
        DayCounter day_counter) {
        if (helpers.empty()) piecewise_default_curve_detail::fail_no_helpers();
        std::shared_ptr<Settings> settings = require_shared_settings(helpers);
        auto curve =
            std::make_shared<PiecewiseDefaultCurve>(Key(), reference_date, std::move(helpers), std::move(day_counter));
        curve->self_ = std::static_pointer_cast<DefaultProbabilityTermStructure>(curve);
        curve->followed_ = std::move(settings);
        for (const auto& helper : curve->helpers_) {
            helper->base().register_curve_owner(curve->self_);
            helper->observable().register_observer(curve->updater_);
        }
        return curve;
    }

    PiecewiseDefaultCurve(Key, Date reference_date, std::vector<std::shared_ptr<DefaultProbabilityHelper>> helpers,
                          DayCounter day_counter)
        : helpers_(std::move(helpers)),
          base_(TermStructureBase::with_reference_date(reference_date, std::nullopt, std::move(day_counter))),
          lazy_(LazyObject::make(true)),
          observable_(lazy_->borrow()->observable()),
          updater_(LazyUpdater::make(lazy_)) {}

    PiecewiseDefaultCurve(const PiecewiseDefaultCurve&) = delete;
    PiecewiseDefaultCurve& operator=(const PiecewiseDefaultCurve&) = delete;

    // ---- queries of its own ----

    // Runs the bootstrap unless the nodes are up to date (or frozen); throws
    // its error, leaving the curve failed, to calculate again on the next
    // query, which answers with the same refusal until an input changes.
    void calculate() const {
        LazyObject::calculate(lazy_, [this] {
            refusal_.run(lazy_->borrow()->changes(), [this] { bootstrap_.calculate(*this); });
        });
    }
    // Copies of the node values, dates and times, the reference node first.
    [[nodiscard]] std::vector<Real> data() const {
        calculate();
        return store_.borrow()->data;
    }
    [[nodiscard]] std::vector<Date> dates() const {
        calculate();
        return store_.borrow()->dates;
    }
    [[nodiscard]] std::vector<Real> times() const {
        calculate();
        return store_.borrow()->times;
    }
    // (date, value) pairs over as many nodes as both lists have.
    [[nodiscard]] std::vector<std::pair<Date, Real>> nodes() const {
        calculate();
        const auto store = store_.borrow();
        const std::size_t n = std::min(store->dates.size(), store->data.size());
        std::vector<std::pair<Date, Real>> result;
        result.reserve(n);
        for (std::size_t k = 0; k < n; ++k) result.emplace_back(store->dates[k], store->data[k]);
        return result;
    }
    [[nodiscard]] const LazyCell& lazy() const noexcept { return lazy_; }
    // Stops bootstrapping and forwarding; unfreeze notifies the observers.
    void freeze() const { LazyObject::freeze(lazy_); }
    void unfreeze() const { LazyObject::unfreeze(lazy_); }
    [[nodiscard]] const IterativeBootstrap& bootstrap() const noexcept { return bootstrap_; }

    // ---- TermStructure ----

    [[nodiscard]] const Observable& observable() const override { return *observable_; }
    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    // The Settings the helpers price on: their dates move with it.
    [[nodiscard]] std::shared_ptr<Settings> followed_settings() const override { return followed_; }
    [[nodiscard]] ObserverPtr updater() const override { return updater_; }
    // The helpers are the curve's upstream.
    void register_upstream(const ObserverPtr& observer) const override {
        for (const auto& helper : helpers_) helper->observable().register_observer(observer);
    }
    // Bootstraps if needed, ignoring a failure; then the latest date of the
    // last node set-up (also of a failed one), or the reference date when no
    // set-up has run (the null date if that fails too). Never throws.
    [[nodiscard]] Date max_date() const override {
        try {
            calculate();
        } catch (const CoreError&) {
            // reported by the queries that need the nodes
        }
        if (const auto latest = store_.borrow()->max_date) return *latest;
        try {
            return reference_date();
        } catch (const CoreError&) {
            return Date();
        }
    }
    // The time of max_date(), computed once per maximum date.
    [[nodiscard]] Real max_time() const override {
        const Date latest = max_date();
        if (max_time_cache_ && max_time_cache_->first == latest) return max_time_cache_->second;
        const Real t = time_from_reference(latest);
        max_time_cache_.emplace(latest, t);
        return t;
    }

    // ---- DefaultProbabilityTermStructure: bootstrap if needed, then the nodes ----

    [[nodiscard]] Real survival_probability_impl(Real t) const override {
        calculate();
        return T::survival_from_nodes(interpolation(store_.borrow()), t);
    }
    [[nodiscard]] Real default_density_impl(Real t) const override {
        calculate();
        return T::density_from_nodes(interpolation(store_.borrow()), t);
    }
    [[nodiscard]] Real hazard_rate_impl(Real t) const override {
        calculate();
        return T::hazard_from_nodes(interpolation(store_.borrow()), t);
    }
    [[nodiscard]] const DefaultProbabilityTermStructure* as_any() const noexcept override { return this; }

    // ---- what the bootstrap uses ----

    [[nodiscard]] Date initial_date() const { return reference_date(); }
    [[nodiscard]] Real initial_value() const { return T::start_value; }
    // The curve itself; "curve dropped before bootstrap" once it is gone.
    [[nodiscard]] std::shared_ptr<DefaultProbabilityTermStructure> term_structure_shared() const {
        auto curve = self_.lock();
        if (!curve) piecewise_default_curve_detail::fail_dropped();
        return curve;
    }
    [[nodiscard]] std::span<const std::shared_ptr<DefaultProbabilityHelper>> helpers() const noexcept {
        return helpers_;
    }
    [[nodiscard]] Real accuracy() const noexcept { return accuracy_; }
    [[nodiscard]] Cell<CurveData<I>>& node_store() const noexcept { return store_; }
    [[nodiscard]] const I& interpolator() const noexcept { return interpolator_; }

private:
    // The node interpolation of a borrowed store; "curve not bootstrapped:
    // no interpolation available" while none is built.
    template <class Borrowed>
    [[nodiscard]] static const InterpolationOf<I>& interpolation(const Borrowed& store) {
        const auto* built = store->interpolation();
        if (built == nullptr) piecewise_default_curve_detail::fail_no_interpolation();
        return *built;
    }

    IterativeBootstrap bootstrap_;
    std::vector<std::shared_ptr<DefaultProbabilityHelper>> helpers_;
    TermStructureBase base_;
    LazyCell lazy_;
    std::shared_ptr<const Observable> observable_;
    std::shared_ptr<Cell<LazyUpdater>> updater_;
    std::weak_ptr<DefaultProbabilityTermStructure> self_;
    // What the helpers price on (require_shared_settings), set when made.
    std::shared_ptr<Settings> followed_;
    mutable Cell<CurveData<I>> store_{CurveData<I>()};
    I interpolator_;
    Real accuracy_ = DEFAULT_ACCURACY;
    mutable std::optional<std::pair<Date, Real>> max_time_cache_;
    KeptRefusal refusal_;
};

extern template class PiecewiseDefaultCurve<HazardRate, BackwardFlat>;
extern template class PiecewiseDefaultCurve<DefaultDensity, BackwardFlat>;
extern template class PiecewiseDefaultCurve<DefaultDensity, Linear>;

}  // namespace orvane
