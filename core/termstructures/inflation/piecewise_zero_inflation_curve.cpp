/*
 * Bootstraps the curve on demand: the factories check the helpers, build the object, link it
 * weakly to itself and subscribe it to its inputs, without solving for a rate. Queries for nodes
 * or rates go through calculate, which lets the shared state decide whether the nodes are stale
 * and, if so, runs the bootstrap on this curve. A lazy curve also settles its base date in that
 * same step, so its date, its seasonality check and its nodes come from one run. The bootstrap
 * reads the curve back through accessors such as initial_date, so the base date must be stored
 * before it starts.
 */
#include "core/termstructures/inflation/piecewise_zero_inflation_curve.hpp"

#include "core/error.hpp"
#include "core/patterns/handle.hpp"
#include "support/assert.hpp"

namespace orvane {

// The std::nullopt is the base rate: a zero curve holds none, and initial_value takes the traits'
// start value instead. For a lazy curve resolved_base_date_ starts as whatever date was passed,
// which is the null date when coming from with_last_fixing_date.
template <class I>
PiecewiseZeroInflationCurve<I>::PiecewiseZeroInflationCurve(Key, Date reference_date, Date base_date,
                                                            LazyBaseDate lazy_base_date, Frequency frequency,
                                                            DayCounter day_counter,
                                                            std::vector<std::shared_ptr<ZeroInflationHelper>> helpers,
                                                            std::shared_ptr<const Seasonality> seasonality)
    : state_(std::move(helpers), DEFAULT_ACCURACY, I()),
      base_(InflationTermStructureBase::with_reference_date(reference_date, base_date, frequency,
                                                            std::move(day_counter), std::nullopt,
                                                            std::move(seasonality))),
      lazy_base_date_(std::move(lazy_base_date)),
      resolved_base_date_(base_date) {}

template <class I>
std::shared_ptr<PiecewiseZeroInflationCurve<I>> PiecewiseZeroInflationCurve<I>::build(
    Date reference_date, Date base_date, LazyBaseDate lazy_base_date, Frequency frequency, DayCounter day_counter,
    std::vector<std::shared_ptr<ZeroInflationHelper>> helpers, std::shared_ptr<const Seasonality> seasonality) {
    if (helpers.empty()) piecewise_inflation_detail::fail_no_helpers();
    std::shared_ptr<Settings> settings = require_shared_settings(helpers);
    // Read before the move below, because a moved-from std::function may or may not still test as
    // set.
    const bool lazy = static_cast<bool>(lazy_base_date);
    auto curve = std::make_shared<PiecewiseZeroInflationCurve>(Key(), reference_date, base_date,
                                                               std::move(lazy_base_date), frequency,
                                                               std::move(day_counter), std::move(helpers),
                                                               std::move(seasonality));
    // self_ is weak, so the curve does not keep itself alive. It can be set only once a shared_ptr
    // owns the object, hence here and not in the constructor.
    curve->self_ = std::static_pointer_cast<ZeroInflationTermStructure>(curve);
    curve->followed_ = std::move(settings);
    curve->state_.register_with_helpers();
    // A lazy curve has no base date to check against yet.
    if (!lazy) curve->check_seasonality();
    return curve;
}

template <class I>
std::shared_ptr<PiecewiseZeroInflationCurve<I>> PiecewiseZeroInflationCurve<I>::make(
    Date reference_date, Date base_date, Frequency frequency, DayCounter day_counter,
    std::vector<std::shared_ptr<ZeroInflationHelper>> helpers, std::shared_ptr<const Seasonality> seasonality) {
    return build(reference_date, base_date, nullptr, frequency, std::move(day_counter), std::move(helpers),
                 std::move(seasonality));
}

template <class I>
std::shared_ptr<PiecewiseZeroInflationCurve<I>> PiecewiseZeroInflationCurve<I>::with_last_fixing_date(
    Date reference_date, const ZeroInflationIndex& index, Frequency frequency, DayCounter day_counter,
    std::vector<std::shared_ptr<ZeroInflationHelper>> helpers, std::shared_ptr<const Seasonality> seasonality) {
    // The base date comes from the index's fixings while each helper's swap
    // starts on its own evaluation date: one Settings object, or the two
    // would mix.
    (void)require_shared_settings(helpers, index.settings());
    // Same name, history and Settings, but no curve: the base date never
    // comes from a forecast, least of all from this curve.
    std::shared_ptr<const ZeroInflationIndex> source = index.clone_linked_to(Handle<ZeroInflationTermStructure>());
    // The lambda owns the index copy and not the curve, so storing it inside the curve creates no
    // ownership cycle.
    LazyBaseDate last_fixing = [source] { return source->last_fixing_date(); };
    auto curve = build(reference_date, Date(), std::move(last_fixing), frequency, std::move(day_counter),
                       std::move(helpers), std::move(seasonality));
    // The lambda alone would read a new fixing only at the next bootstrap; this registration is
    // what marks the nodes stale when one arrives.
    source->observable().register_observer(curve->state_.updater());
    curve->fixings_source_ = std::move(source);
    // the base date follows the index's fixings too
    curve->followed_ = index.settings();
    return curve;
}

template <class I>
void PiecewiseZeroInflationCurve<I>::calculate() const {
    // The lambda runs only when the state finds the nodes out of date. An exception from any step
    // leaves through calculate, so the bootstrap does not start with a null base date or a
    // seasonality that failed its check.
    state_.calculate([this] {
        if (lazy_base_date_) {
            const Date base = lazy_base_date_();
            if (base == Date()) piecewise_inflation_detail::fail_null_lazy_base_date();
            // Stored first because initial_date hands this member to the bootstrap as the date of
            // node 0.
            resolved_base_date_ = base;
            check_seasonality();
        }
        state_.bootstrap().calculate(*this);
    });
}

template <class I>
std::vector<Date> PiecewiseZeroInflationCurve<I>::dates() const {
    // A failed bootstrap throws here, so the caller gets the error and not nodes left over from an
    // earlier run. The same holds for times, data and nodes.
    calculate();
    return state_.dates();
}

template <class I>
std::vector<Real> PiecewiseZeroInflationCurve<I>::times() const {
    calculate();
    return state_.times();
}

template <class I>
std::vector<Real> PiecewiseZeroInflationCurve<I>::data() const {
    calculate();
    return state_.data();
}

template <class I>
std::vector<std::pair<Date, Real>> PiecewiseZeroInflationCurve<I>::nodes() const {
    calculate();
    return state_.nodes();
}

template <class I>
void PiecewiseZeroInflationCurve<I>::register_upstream(const ObserverPtr& observer) const {
    state_.register_upstream(observer);
    if (fixings_source_) fixings_source_->observable().register_observer(observer);
}

template <class I>
Date PiecewiseZeroInflationCurve<I>::max_date() const {
    return piecewise_inflation_detail::max_date_of(*this, state_);
}

template <class I>
Date PiecewiseZeroInflationCurve<I>::base_date() const {
    // With a fixed base date the answer needs no bootstrap. Only CoreError becomes the null date;
    // any other exception passes through.
    if (lazy_base_date_) {
        try {
            calculate();
        } catch (const CoreError&) {
            return Date();
        }
    }
    return resolved_base_date_;
}

template <class I>
Date PiecewiseZeroInflationCurve<I>::try_base_date() const {
    if (lazy_base_date_) calculate();
    return resolved_base_date_;
}

template <class I>
Real PiecewiseZeroInflationCurve<I>::zero_rate_impl(Real t) const {
    calculate();
    return state_.rate(t);
}

template <class I>
std::shared_ptr<ZeroInflationTermStructure> PiecewiseZeroInflationCurve<I>::term_structure_shared() const {
    // The lock fails once the last owner has let go of the curve, and that is reported as an error
    // instead of returning a null pointer.
    auto curve = self_.lock();
    if (!curve) piecewise_inflation_detail::fail_dropped();
    return curve;
}

// Pairs with the extern template in the header: the member definitions live in this source, so
// another interpolator needs its own instantiation here to link.
template class PiecewiseZeroInflationCurve<Linear>;

}  // namespace orvane
