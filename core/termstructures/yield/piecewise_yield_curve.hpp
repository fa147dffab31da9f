// PiecewiseYieldCurve<T, I, B>: the yield curve built from a strip of rate
// helpers: one node per alive helper pillar plus the reference node, each
// valued so that its helper reprices its market quote. T (Discount,
// ZeroYield, ForwardRate) fixes what a node value means, I the interpolation
// between nodes, B how the nodes are found (IterativeBootstrap node by node;
// GlobalBootstrap all at once, for discount factors; LocalBootstrap window
// by window, for convex-monotone forwards).
//
// Construction only checks that helpers were given and wires the observers;
// the bootstrap runs lazily on the first query and after any helper notifies
// (a quote change, or an evaluation-date change that re-dated a helper). The
// curve marks itself calculated before it bootstraps, so the helpers' queries
// during the run read the trial nodes; a failed run leaves the curve
// uncalculated, and the next query tries again. After a calculation a query
// is a node-store lookup and one interpolation.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/math/interpolations/backward_flat_interpolation.hpp"
#include "core/math/interpolations/convex_monotone_interpolation.hpp"
#include "core/math/interpolations/cubic_interpolation.hpp"
#include "core/math/interpolations/linear_interpolation.hpp"
#include "core/math/interpolations/log_linear_interpolation.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/lazy_object.hpp"
#include "core/patterns/observer.hpp"
#include "core/termstructures/curve_data.hpp"
#include "core/termstructures/global_bootstrap.hpp"
#include "core/termstructures/iterative_bootstrap.hpp"
#include "core/termstructures/kept_refusal.hpp"
#include "core/termstructures/local_bootstrap.hpp"
#include "core/termstructures/multi_curve_bootstrap.hpp"
#include "core/termstructures/quoted_averages.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/termstructures/yield/rate_helper.hpp"
#include "core/termstructures/yield/yield_bootstrap_traits.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace piecewise_yield_curve_detail {
[[noreturn]] void fail_no_helpers();
[[noreturn]] void fail_dropped();
[[noreturn]] void fail_no_interpolation();
// The section ending at `end` refused, naming the helper whose pillar ends it where there is one.
[[noreturn]] void fail_section_off_average(Date end, std::optional<Real> average, std::optional<std::string> helper);

// Curves of the other strategies take part in no joint solve.
struct NoContributor {};

// The contributor operations of a globally bootstrapped curve, forwarded to
// its strategy's steps.
template <class Curve>
class GlobalContributor : public MultiCurveBootstrapContributor {
public:
    void set_parent_bootstrapper(std::shared_ptr<MultiCurveBootstrap> parent) const override {
        curve().bootstrap().set_parent_bootstrapper(std::move(parent));
    }
    [[nodiscard]] Array setup_cost_function() const override {
        return curve().bootstrap().setup_cost_function(curve());
    }
    void set_cost_function_argument(std::span<const Real> x) const override {
        curve().bootstrap().set_cost_function_argument(curve(), x);
    }
    [[nodiscard]] Array evaluate_cost_function() const override {
        return curve().bootstrap().evaluate_cost_function(curve());
    }
    void set_to_valid(std::span<const Real> x) const override {
        curve().bootstrap().set_to_valid_cost_function(curve(), x);
    }
    void add_quote_errors(WorstRepricing<RateHelper>& worst) const override {
        curve().bootstrap().add_cost_function_quote_errors(worst);
    }
    void add_unexplained_quote_errors(WorstRepricing<RateHelper>& worst, Real accuracy) const override {
        curve().bootstrap().add_cost_function_unexplained_quote_errors(curve(), accuracy, worst);
    }
    void discard_solution() const override { curve().bootstrap().discard_cost_function_solution(curve()); }
    [[nodiscard]] bool seeded() const override {
        const auto& state = curve().bootstrap().state();
        return state && state->seeded;
    }
    void append_quotes(std::vector<Real>& quotes) const override {
        curve().bootstrap().append_cost_function_quotes(quotes);
    }
    // Clears the calculated and failed marks, notifying nobody.
    void invalidate() const override { LazyObject::mark_stale(curve().lazy()); }
    void link_after_refusal() const override { curve().bootstrap().link_after_refusal(curve()); }
    [[nodiscard]] std::optional<std::uint64_t> changes() const override {
        if (curve().bootstrap().calls_back()) return std::nullopt;
        return curve().lazy()->borrow()->changes();
    }

private:
    [[nodiscard]] const Curve& curve() const noexcept { return static_cast<const Curve&>(*this); }
};

template <class Curve, class B>
using ContributorOf = std::conditional_t<std::is_same_v<B, GlobalBootstrap>, GlobalContributor<Curve>, NoContributor>;

}  // namespace piecewise_yield_curve_detail

template <class T, class I, class B = IterativeBootstrap>
class PiecewiseYieldCurve final : public YieldTermStructure,
                                  public piecewise_yield_curve_detail::ContributorOf<PiecewiseYieldCurve<T, I, B>, B> {
    struct Key {
        explicit Key() = default;
    };

public:
    using traits_type = T;
    using interpolator_type = I;
    using bootstrap_type = B;
    using helper_type = RateHelper;
    using term_structure_type = YieldTermStructure;
    static_assert(YieldBootstrapTraits<T, InterpolationOf<I>>);

    // The default solver accuracy, used when the bootstrap has none of its own.
    static constexpr Real DEFAULT_ACCURACY = 1e-12;

    // A lazily bootstrapped curve on a fixed reference date. Fails with "no
    // bootstrap helpers given" for an empty list, and with "curve and helpers
    // must share settings" for helpers (additional ones included) that price
    // on two Settings objects (then nothing else happens); otherwise records the curve as owner of every helper and registers its
    // updater with each (and with every additional helper of a bootstrap that
    // has some). `interpolator` carries the scheme's settings (the
    // convex-monotone coefficients); other selectors take their defaults.
    [[nodiscard]] static std::shared_ptr<PiecewiseYieldCurve> with_bootstrap(
        Date reference_date, std::vector<std::shared_ptr<RateHelper>> helpers, DayCounter day_counter, B bootstrap,
        I interpolator = I()) {
        if (helpers.empty()) piecewise_yield_curve_detail::fail_no_helpers();
        // every helper, additional ones included, on one Settings
        const std::shared_ptr<Settings> settings = require_shared_settings(helpers);
        if constexpr (has_additional_helpers) (void)require_shared_settings(bootstrap.additional_helpers(), settings);
        auto curve = std::make_shared<PiecewiseYieldCurve>(Key(), reference_date, std::move(helpers),
                                                           std::move(day_counter), std::move(bootstrap),
                                                           std::move(interpolator));
        curve->self_ = std::static_pointer_cast<YieldTermStructure>(curve);
        curve->followed_ = settings;
        for (const auto& helper : curve->helpers_) {
            helper->base().register_curve_owner(curve->self_);
            helper->observable().register_observer(curve->updater_);
        }
        curve->bootstrap_.register_helper_owner(curve->self_);
        if constexpr (has_additional_helpers)
            for (const auto& helper : curve->bootstrap_.additional_helpers())
                helper->observable().register_observer(curve->updater_);
        return curve;
    }
    // The same with the bootstrap's defaults.
    [[nodiscard]] static std::shared_ptr<PiecewiseYieldCurve> make(Date reference_date,
                                                                   std::vector<std::shared_ptr<RateHelper>> helpers,
                                                                   DayCounter day_counter, I interpolator = I()) {
        return with_bootstrap(reference_date, std::move(helpers), std::move(day_counter), B(),
                              std::move(interpolator));
    }

    PiecewiseYieldCurve(Key, Date reference_date, std::vector<std::shared_ptr<RateHelper>> helpers,
                        DayCounter day_counter, B bootstrap, I interpolator)
        : bootstrap_(std::move(bootstrap)),
          helpers_(std::move(helpers)),
          base_(TermStructureBase::with_reference_date(reference_date, std::nullopt, std::move(day_counter))),
          lazy_(LazyObject::make(true)),
          observable_(lazy_->borrow()->observable()),
          updater_(LazyUpdater::make(lazy_)),
          interpolator_(std::move(interpolator)) {}

    PiecewiseYieldCurve(const PiecewiseYieldCurve&) = delete;
    PiecewiseYieldCurve& operator=(const PiecewiseYieldCurve&) = delete;

    // ---- queries of its own ----

    // Runs the bootstrap unless the nodes are up to date (or frozen); throws
    // its error, leaving the curve to calculate again on the next query,
    // which answers with the same refusal until an input changes.
    void calculate() const {
        LazyObject::calculate(lazy_, [this] {
            refusal_.run(input_changes(), [this] {
                bootstrap_.calculate(*this);
                require_sections_keep_averages();
            });
        });
    }
    // Copies of the node values and dates, the reference node first.
    [[nodiscard]] std::vector<Real> data() const {
        calculate();
        return store_.borrow()->data;
    }
    [[nodiscard]] std::vector<Date> dates() const {
        calculate();
        return store_.borrow()->dates;
    }
    [[nodiscard]] const LazyCell& lazy() const noexcept { return lazy_; }
    [[nodiscard]] const B& bootstrap() const noexcept { return bootstrap_; }

    // ---- TermStructure ----

    [[nodiscard]] const Observable& observable() const override { return *observable_; }
    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    // The Settings the helpers price on: their dates move with it.
    [[nodiscard]] std::shared_ptr<Settings> followed_settings() const override { return followed_; }
    [[nodiscard]] ObserverPtr updater() const override { return updater_; }
    // Registers `observer` with every helper, then every additional helper
    // (the curve's upstream).
    void register_upstream(const ObserverPtr& observer) const override {
        for (const auto& helper : helpers_) helper->observable().register_observer(observer);
        if constexpr (has_additional_helpers)
            for (const auto& helper : bootstrap_.additional_helpers()) helper->observable().register_observer(observer);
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
    // As the generic one, with the day counter read in place rather than
    // copied: every discount factor asks for a time.
    [[nodiscard]] Real time_from_reference(Date date) const override {
        const std::optional<DayCounter>& day_counter = base_.day_counter();
        if (!day_counter) return YieldTermStructure::time_from_reference(date);
        return day_counter->year_fraction(reference_date(), date);
    }
    // The time of max_date(), computed once per maximum date.
    [[nodiscard]] Real max_time() const override {
        const Date latest = max_date();
        if (max_time_cache_ && max_time_cache_->first == latest) return max_time_cache_->second;
        const Real t = time_from_reference(latest);
        max_time_cache_.emplace(latest, t);
        return t;
    }

    // ---- YieldTermStructure ----

    // Bootstraps if needed, checks the range, then reads the nodes; a
    // non-finite factor is refused as the default refuses it.
    [[nodiscard]] Real discount(Real t, bool extrapolate = false) const override {
        calculate();
        check_range_time(t, extrapolate);
        return require_finite_discount(discount_impl(t), t);
    }
    // The discount factor from the current nodes, without calculation or
    // range check; the last instantaneous forward is held flat past the last node.
    [[nodiscard]] Real discount_impl(Real t) const override {
        const auto store = store_.borrow();
        const auto* interpolation = store->interpolation();
        if (interpolation == nullptr) piecewise_yield_curve_detail::fail_no_interpolation();
        return T::discount_from_nodes(*interpolation, t);
    }
    [[nodiscard]] const YieldTermStructure* as_any() const noexcept override { return this; }

    // ---- what the bootstrap uses ----

    [[nodiscard]] Date initial_date() const { return reference_date(); }
    [[nodiscard]] Real initial_value() const { return T::start_value; }
    // The curve itself; "curve dropped before bootstrap" once it is gone.
    [[nodiscard]] std::shared_ptr<YieldTermStructure> term_structure_shared() const {
        auto curve = self_.lock();
        if (!curve) piecewise_yield_curve_detail::fail_dropped();
        return curve;
    }
    [[nodiscard]] std::span<const std::shared_ptr<RateHelper>> helpers() const noexcept { return helpers_; }
    [[nodiscard]] Real accuracy() const noexcept { return accuracy_; }
    [[nodiscard]] Cell<CurveData<I>>& node_store() const noexcept { return store_; }
    [[nodiscard]] const I& interpolator() const noexcept { return interpolator_; }

private:
    // The notifications a kept refusal holds for: the curve's own, or in a
    // joint solve those of every curve solved with it; none where the solve
    // calls back into user code (KeptRefusal).
    [[nodiscard]] std::optional<std::uint64_t> input_changes() const {
        if constexpr (std::is_same_v<B, GlobalBootstrap>) {
            if (const auto& parent = bootstrap_.parent_bootstrapper()) return parent->input_changes();
            if (bootstrap_.calls_back()) return std::nullopt;
        }
        return lazy_->borrow()->changes();
    }

    // A convex-monotone forward curve means what it says only where every
    // section's shape keeps its node (the section's average forward); the
    // zero floor cannot keep a negative one, and the discount factor would
    // jump at that section's ends. Checked on the finished nodes only, so the
    // bootstrap's searches run as they always have; a refused solution is
    // not kept as the next run's start.
    void require_sections_keep_averages() const {
        if constexpr (std::is_same_v<I, ConvexMonotone>) {
            Date end;
            std::size_t section_node = 0;
            std::vector<const RateHelper*> by_node;
            {
                auto store = store_.borrow_mut();
                const auto* interpolation = store->interpolation();
                if (interpolation == nullptr) return;
                const std::span<const Real> y(store->data.data(), interpolation->x().size());
                const auto section = interpolation->section_off_average(y);
                if (!section) return;
                store->valid = false;
                end = store->dates[*section];
                section_node = *section;
                // the helper of each node, by its pillar
                by_node.assign(store->dates.size(), nullptr);
                for (const auto& helper : helpers_) {
                    const Date pillar = BootstrapHelperShared<RateHelper>::pillar_date(*helper);
                    const auto at = std::lower_bound(store->dates.begin() + 1, store->dates.end(), pillar);
                    if (at != store->dates.end() && *at == pillar)
                        by_node[static_cast<std::size_t>(at - store->dates.begin())] = helper.get();
                }
            }
            // the section the quotes put out of the floor's reach, and its figure where they fix it
            if (std::all_of(by_node.begin() + 1, by_node.end(), [](const RateHelper* h) { return h != nullptr; })) {
                Real accuracy = accuracy_;
                if constexpr (requires { bootstrap_.options().accuracy; }) {
                    if (bootstrap_.options().accuracy) accuracy = *bootstrap_.options().accuracy;
                } else if constexpr (requires { bootstrap_.accuracy(); }) {
                    if (bootstrap_.accuracy()) accuracy = *bootstrap_.accuracy();
                }
                const auto found = quoted_averages_detail::first_cause(
                    *this, by_node.size() - 1, [&by_node](std::size_t i) -> const RateHelper& { return *by_node[i]; },
                    accuracy);
                if (found && found->section != 0) {
                    const Date named = store_.borrow()->dates[found->section];
                    piecewise_yield_curve_detail::fail_section_off_average(named, found->average,
                                                                           label_at(by_node[found->section]));
                }
            }
            piecewise_yield_curve_detail::fail_section_off_average(end, std::nullopt, label_at(by_node[section_node]));
        }
    }

    // The label of `helper` (one of the curve's), told apart from the others;
    // none for no helper.
    [[nodiscard]] std::optional<std::string> label_at(const RateHelper* helper) const {
        for (std::size_t k = 0; k < helpers_.size(); ++k)
            if (helpers_[k].get() == helper) return distinct_label(helpers_, k);
        return std::nullopt;
    }

    // Helpers the bootstrap prices off the curve besides the curve's own.
    static constexpr bool has_additional_helpers = requires(const B& b) { b.additional_helpers(); };

    B bootstrap_;
    std::vector<std::shared_ptr<RateHelper>> helpers_;
    TermStructureBase base_;
    LazyCell lazy_;
    std::shared_ptr<const Observable> observable_;
    std::shared_ptr<Cell<LazyUpdater>> updater_;
    std::weak_ptr<YieldTermStructure> self_;
    // What the helpers price on (require_shared_settings), set when made.
    std::shared_ptr<Settings> followed_;
    mutable Cell<CurveData<I>> store_{CurveData<I>()};
    I interpolator_;
    Real accuracy_ = DEFAULT_ACCURACY;
    mutable std::optional<std::pair<Date, Real>> max_time_cache_;
    KeptRefusal refusal_;
};

extern template class PiecewiseYieldCurve<Discount, Linear, IterativeBootstrap>;
extern template class PiecewiseYieldCurve<Discount, LogLinear, IterativeBootstrap>;
extern template class PiecewiseYieldCurve<Discount, Cubic, IterativeBootstrap>;
extern template class PiecewiseYieldCurve<ZeroYield, Linear, IterativeBootstrap>;
extern template class PiecewiseYieldCurve<ZeroYield, Cubic, IterativeBootstrap>;
extern template class PiecewiseYieldCurve<ForwardRate, Linear, IterativeBootstrap>;
extern template class PiecewiseYieldCurve<ForwardRate, BackwardFlat, IterativeBootstrap>;
extern template class PiecewiseYieldCurve<ForwardRate, ConvexMonotone, IterativeBootstrap>;
extern template class PiecewiseYieldCurve<Discount, Linear, GlobalBootstrap>;
extern template class PiecewiseYieldCurve<Discount, LogLinear, GlobalBootstrap>;
extern template class PiecewiseYieldCurve<ForwardRate, ConvexMonotone, LocalBootstrap>;

}  // namespace orvane
